/*
 * Splits each bit field of a packet into row segments and draws them as tinted, numbered boxes
 * under an optional title. The view fixes the title, canvas and panel rectangles for one width on
 * construction; painting then moves the origin to the canvas and hands over to the painter. The
 * painter works out the segments afresh on each paint, limited to the rows that meet the exposed
 * area, so a tall diagram costs only what is visible.
 */
#include "diagrams/paint/ChatMermaidPacketView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr std::array<quint32, 8> kFieldPalette = {
    0xFF1D4ED8, 0xFF0F766E, 0xFFB45309, 0xFF7C3AED, 0xFF166534, 0xFFDB2777, 0xFF9A3412, 0xFF0891B2,
};
constexpr double kTitleGap = 10.0;

} // namespace

quint32 ChatMermaidPacketPainter::fieldColor(int order) {
  const int n = int(kFieldPalette.size());
  // The remainder keeps the sign of its left operand, so n is added to bring a negative order into
  // range: -1 gives -1 + 8 = 7, the last colour, and 8 gives 0.
  return kFieldPalette[std::size_t(((order % n) + n) % n)];
}

qint64 ChatMermaidPacketPainter::rowCount(const ChatMermaidPacketDiagram& diagram) {
  qint64 largest = 0;
  for (const ChatMermaidPacketField& f : diagram.fields)
    largest = std::max(largest, f.end);
  if (diagram.bitsPerRow <= 0) return 1;
  // The sum is done in double because adding 1 to the largest qint64 would overflow. With 32 bits
  // per row, a largest end of 63 gives 64 / 32 = 2 rows, and 64 gives 3. A diagram without fields
  // still gets one row.
  const double rows = std::ceil((double(largest) + 1.0) / double(diagram.bitsPerRow));
  return qint64(std::clamp(rows, 1.0, double(maxRows)));
}

QList<ChatMermaidPacketPainter::Segment>
ChatMermaidPacketPainter::segments(double width, qint64 firstRow, qint64 lastRow) const {
  QList<Segment> out;
  const qint64 w = diagram_ ? diagram_->bitsPerRow : 0;
  if (w <= 0) return out;
  firstRow = std::max<qint64>(0, firstRow);
  lastRow = std::min(lastRow, maxRows - 1);
  const double unit = width / double(w);
  for (int i = 0; i < diagram_->fields.size(); ++i) {
    const ChatMermaidPacketField& f = diagram_->fields[i];
    // Negative starts and reversed ranges produce no segment; the row arithmetic below relies on s
    // being at least 0.
    if (f.start < 0 || f.start > f.end) continue;
    // Start at the first row asked for when the field began above it.
    qint64 s = f.start;
    // Jumps straight to the first wanted row instead of walking there: with 32 bits per row and
    // firstRow 10, a field 0..1000 starts at bit 320. A field that ends before that bit, or a row
    // start beyond qint64, gives nothing.
    if (s / w < firstRow) {
      qint64 rowStart = 0;
      if (__builtin_mul_overflow(firstRow, w, &rowStart)) continue;
      if (rowStart > f.end) continue;
      s = rowStart;
    }
    while (s <= f.end) {
      const qint64 r = s / w;
      if (r > lastRow) break;
      qint64 rowLast = 0;
      if (__builtin_mul_overflow(r + 1, w, &rowLast)) break;
      rowLast -= 1;
      // The segment ends with the field or with the row, whichever comes first. At 32 bits per
      // row, a field 0..39 becomes 0..31 in row 0 and 32..39 in row 1.
      const qint64 e = std::min(f.end, rowLast);
      Segment seg;
      seg.field = i;
      seg.row = r;
      seg.first = s;
      seg.last = e;
      const double x0 = double(s - r * w) * unit;
      const double y0 = double(r) * rowPitch + numberBand;
      seg.box = QRectF(x0, y0, double(e - s + 1) * unit, boxHeight);
      // A one-bit segment is excluded because its first number, which is printed anyway, is the
      // same as its last.
      seg.showsLast = e == f.end && s != e;
      out.push_back(seg);
      if (e == std::numeric_limits<qint64>::max()) break;
      s = e + 1;
    }
  }
  return out;
}

void ChatMermaidPacketPainter::drawTextInBox(QPainter* painter, const QString& text,
                                             const QRectF& box, const DiagramTextStyle& style,
                                             quint32 color, bool centred, bool endAligned) {
  // The negated comparisons also turn away a NaN size, which a plain "<= 0" test would let
  // through.
  if (!(box.width() > 0) || !(box.height() > 0) || text.isEmpty()) return;
  const DiagramTextLayout laid = mermaidOneLine(text, style, box.width());
  const double tw = laid.width(), th = laid.height();
  const double x = centred      ? box.left() + (box.width() - tw) / 2
                   : endAligned ? box.right() - tw
                                : box.left();
  const double y = centred ? box.top() + (box.height() - th) / 2 : box.top();
  painter->save();
  // Intersecting keeps the caller's clip in force, so text in a box that sticks out of the canvas
  // stays inside both.
  painter->setClipRect(box, Qt::IntersectClip);
  laid.paint(painter, QPointF(x, y), color, tw);
  painter->restore();
}

void ChatMermaidPacketPainter::paint(QPainter* painter, QSizeF size, const QRectF& exposed) const {
  if (!painter || !diagram_ || diagram_->bitsPerRow <= 0) return;
  qint64 firstRow = 0, lastRow = maxRows - 1;
  // A null rectangle means that the whole canvas is wanted. Otherwise an exposed span of 50 to 130
  // selects rows 1 to 3. Clamping comes before the conversion, since a double outside qint64's
  // range must not be converted. The lower limit of -1 for the last row lets an area wholly above
  // the canvas select no row at all.
  if (!exposed.isNull()) {
    firstRow = qint64(std::clamp(std::floor(exposed.top() / rowPitch), 0.0, double(maxRows)));
    lastRow = qint64(std::clamp(std::floor(exposed.bottom() / rowPitch), -1.0, double(maxRows)));
  }
  const double unit = size.width() / diagram_->bitsPerRow;
  const double base = mermaidBaseFontSize(textStyle_);
  DiagramTextStyle numberStyle = textStyle_.withFontSize(base - 5);
  const quint32 numberColor =
      textStyle_.color ? mermaidWithAlpha(*textStyle_.color, 0.6) : mermaidInkColor;
  const DiagramTextStyle labelStyle = textStyle_.withWeight(600).withFontSize(base - 3);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const Segment& seg : segments(size.width(), firstRow, lastRow)) {
    const ChatMermaidPacketField& f = diagram_->fields[seg.field];
    const quint32 k = fieldColor(f.order);
    painter->fillRect(seg.box, QColor::fromRgba(mermaidWithAlpha(k, 0.18)));
    painter->setPen(QPen(QColor::fromRgba(mermaidWithAlpha(k, 0.7)), 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(seg.box);
    drawTextInBox(painter, f.label, seg.box.adjusted(3, 3, -3, -3), labelStyle, k, true);
    const double top = double(seg.row) * rowPitch;
    // A number gets the width of two bits, whatever the segment's own width; at 360 wide and 32
    // bits per row that is 22.5.
    drawTextInBox(painter, QString::number(seg.first),
                  QRectF(seg.box.left() + 1, top, 2 * unit, numberBand), numberStyle, numberColor);
    if (seg.showsLast)
      drawTextInBox(painter, QString::number(seg.last),
                    QRectF(seg.box.right() - 2 * unit - 1, top, 2 * unit, numberBand), numberStyle,
                    numberColor, false, true);
  }
  painter->restore();
}

// The diagram must not be null, as it is read at once. Every rectangle is stacked from y
// downwards, and an empty title takes neither height nor gap.
ChatMermaidPacketView::ChatMermaidPacketView(
    std::shared_ptr<const ChatMermaidPacketDiagram> diagram, DiagramTextStyle textStyle,
    std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double base = mermaidBaseFontSize(textStyle_);
  const double panelWidth = mermaidOfferedWidth(width, naturalCanvasWidth + 2 * inset);
  const double inner = std::max(0.0, panelWidth - 2 * inset);
  double y = inset;
  if (!diagram_->title.isEmpty()) {
    DiagramTextOptions options;
    options.maxWidth = inner;
    title_ = DiagramText::layout(diagram_->title, textStyle_.withFontSize(base + 1).withWeight(700),
                                 options);
    titleAt_ = QPointF(inset, y);
    y += title_->height() + kTitleGap;
  }
  const double rows = double(ChatMermaidPacketPainter::rowCount(*diagram_));
  // The last box ends exactly at rows * 42, so the extra 2 keep its lower outline inside the clip
  // set by paint(). Two rows give a height of 86.
  canvas_ = QRectF(inset, y, inner, rows * ChatMermaidPacketPainter::rowPitch + 2);
  y += canvas_.height() + inset;
  panel_ = QRectF(0, 0, panelWidth, y);
}

// Shares the model and builds a new scene, leaving this one as it was.
DiagramScenePtr ChatMermaidPacketView::atWidth(double width) const {
  return std::make_shared<ChatMermaidPacketView>(diagram_, textStyle_, width);
}

ChatMermaidPacketPainter ChatMermaidPacketView::painter(const DiagramPaintContext& context) const {
  return ChatMermaidPacketPainter(diagram_, textStyle_.withColor(context.textColor));
}

void ChatMermaidPacketView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  paintMermaidChartPanel(painter, panel_, context);
  if (title_) title_->paint(painter, titleAt_, mermaidStyleTextColor(context));
  QRectF exposed;
  // The painter counts rows from the canvas's top, so the area is moved into canvas coordinates. A
  // null area is passed on as null and still means every row.
  if (!context.exposed.isNull()) exposed = context.exposed.translated(-canvas_.topLeft());
  painter->save();
  painter->translate(canvas_.topLeft());
  painter->setClipRect(QRectF(QPointF(), canvas_.size()), Qt::IntersectClip);
  this->painter(context).paint(painter, canvas_.size(), exposed);
  painter->restore();
}

} // namespace yorb::diagrams
