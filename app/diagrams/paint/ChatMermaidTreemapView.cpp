/*
 * Divides a canvas among the nodes of a value tree so that area follows value, using the
 * squarified treemap method to keep tiles close to square. layoutLevel() filters and sorts the
 * siblings, squarify() groups them into rows and layoutRow() hands out rectangles through the
 * place callback. That callback is placeItem(), which records or paints a tile and calls
 * layoutLevel() again for its children. tiles() and paint() run this same walk with different
 * outputs, so the recorded tiles match the painted ones. The view adds the panel and centres the
 * canvas on it.
 */
#include "diagrams/paint/ChatMermaidTreemapView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace yorb::diagrams {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

QString formatTreemapValue(double value) {
  // Whole numbers go through qint64 so that large ones show no exponent. The finite and size
  // checks come first in effect: they keep the conversion in range, and other values use the
  // branch below.
  if (std::isfinite(value) && value == std::round(value) && std::abs(value) < 1e15)
    return QString::number(qint64(std::round(value)));
  // Qt's shortest round-trip form.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Returns the worst side ratio of a row laid along a side of length w, where 1 is a square. A row
// of total area s is s / w thick and an item of area a is a * w / s long, so the ratio is w² * a /
// s² or its inverse; only the largest and smallest items can be worst. With w = 4, areas {6} give
// 2.67, {6, 6} give 1.5 and {6, 6, 4} give 4.
double ChatMermaidTreemapPainter::worstRatio(const QList<double>& areas, double w) {
  if (areas.isEmpty()) return kInfinity;
  double s = 0, largest = -kInfinity, smallest = kInfinity;
  for (double a : areas) {
    s += a;
    largest = std::max(largest, a);
    smallest = std::min(smallest, a);
  }
  if (!(s > 0) || !(smallest > 0)) return kInfinity;
  const double w2 = w * w, s2 = s * s;
  return std::max(w2 * largest / s2, s2 / (w2 * smallest));
}

void ChatMermaidTreemapPainter::layoutLevel(QList<Item> items, QRectF rect, int depth,
                                            const Place& place) const {
  // Drops zero, negative and NaN values, which have no area and would make worstRatio() infinite.
  // Their subtrees go with them.
  items.removeIf([](const Item& item) { return !(item.node->value > 0); });
  // squarify() builds rows greedily and expects the largest first. The stable sort keeps equal
  // values in model order, so the layout does not vary between calls.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.node->value > b.node->value; });
  if (items.isEmpty() || !(rect.width() > 1) || !(rect.height() > 1)) return;
  squarify(items, rect, depth, place);
}

// Adds items to the current row while its worst ratio does not get worse, then places the row and
// continues in the rectangle that is left. In a 6 by 4 rectangle with areas 6, 6, 4, 3, 2, 2, 1,
// the third item would raise the ratio from 1.5 to 4, so the first row closes with two items.
void ChatMermaidTreemapPainter::squarify(const QList<Item>& items, QRectF rect, int depth,
                                         const Place& place) const {
  double total = 0;
  for (const Item& item : items)
    total += item.node->value;
  if (!(total > 0)) return;
  // Scales values to areas so that the items together fill the rectangle exactly.
  const double k = rect.width() * rect.height() / total;
  QList<Item> row;
  QList<double> areas;
  qsizetype next = 0;
  while (next < items.size()) {
    // Taken afresh on each pass, because placing a row shrinks rect and may change which side is
    // shorter.
    const double w = std::min(rect.width(), rect.height());
    const double area = items[next].node->value * k;
    if (!row.isEmpty()) {
      QList<double> grown = areas;
      grown.push_back(area);
      if (worstRatio(grown, w) > worstRatio(areas, w)) {
        rect = layoutRow(row, areas, rect, depth, place);
        row.clear();
        areas.clear();
        // next is not advanced: the same item is tried again with an empty row, which accepts it
        // without a test, so the loop still ends.
        continue;
      }
    }
    row.push_back(items[next]);
    areas.push_back(area);
    ++next;
  }
  // The loop places a row only when a following item is refused, so the last row is still waiting
  // here.
  if (!row.isEmpty()) layoutRow(row, areas, rect, depth, place);
}

QRectF ChatMermaidTreemapPainter::layoutRow(const QList<Item>& row, const QList<double>& areas,
                                            QRectF rect, int depth, const Place& place) {
  double a = 0;
  for (double area : areas)
    a += area;
  if (!(a > 0)) return rect;
  // The row runs along the shorter side, matching the w used by squarify(). Areas {6, 6} in a 6 by
  // 4 rectangle give a column t = 12 / 4 = 3 wide, two tiles of 3 by 2, and a remaining rectangle
  // of 3 by 4.
  if (rect.width() >= rect.height()) {
    const double t = a / rect.height();
    double y = rect.top();
    for (qsizetype i = 0; i < row.size(); ++i) {
      const double h = areas[i] / t;
      place(row[i], QRectF(rect.left(), y, t, h), depth);
      y += h;
    }
    return QRectF(QPointF(rect.left() + t, rect.top()), rect.bottomRight());
  }
  const double t = a / rect.width();
  double x = rect.left();
  for (qsizetype i = 0; i < row.size(); ++i) {
    const double w = areas[i] / t;
    place(row[i], QRectF(x, rect.top(), w, t), depth);
    x += w;
  }
  return QRectF(QPointF(rect.left(), rect.top() + t), rect.bottomRight());
}

void ChatMermaidTreemapPainter::placeItem(const Item& item, const QRectF& rect, int depth,
                                          QList<Tile>* out, QPainter* painter) const {
  const Tile tile{item.node, item.color, rect, depth};
  if (out) out->push_back(tile);
  // The parent is recorded and painted before its children, which are then drawn on top of its
  // fill.
  if (painter) paintNode(painter, tile);
  // Smaller parents stay as one tile without children. The limits leave an inner area of more than
  // 24 by 12 after the insets below.
  if (item.node->isLeaf || !(rect.width() > 28) || !(rect.height() > 30)) return;
  QList<Item> children;
  children.reserve(item.node->children.size());
  // Children take the colour of their root, so a whole branch shares one hue.
  for (const ChatMermaidTreemapNode& child : item.node->children)
    children.push_back({&child, item.color});
  // The top 16 is the strip where paintNode() writes the parent's title; changing one means
  // changing the other.
  const QRectF inner(QPointF(rect.left() + 2, rect.top() + 16),
                     QPointF(rect.right() - 2, rect.bottom() - 2));
  layoutLevel(children, inner, depth + 1,
              [&](const Item& i, const QRectF& r, int d) { placeItem(i, r, d, out, painter); });
}

// The tiles hold raw pointers to nodes of the diagram, so they must not outlive it.
QList<ChatMermaidTreemapPainter::Tile> ChatMermaidTreemapPainter::tiles(QSizeF size) const {
  QList<Tile> out;
  if (!diagram_) return out;
  QList<Item> roots;
  // The colour comes from the root's position in the model, before sorting, so a change of values
  // alone does not recolour it.
  for (qsizetype i = 0; i < diagram_->roots.size(); ++i)
    roots.push_back({&diagram_->roots[i], mermaidChartPalette[std::size_t(i % 8)]});
  layoutLevel(roots, QRectF(QPointF(0, 0), size), 0,
              [&](const Item& i, const QRectF& r, int d) { placeItem(i, r, d, &out, nullptr); });
  return out;
}

DiagramTextStyle ChatMermaidTreemapPainter::leafLabelStyle() const {
  return textStyle_.withFontSize(mermaidBaseFontSize(textStyle_) - 3)
      .withWeight(600)
      .withColor(mermaidWhiteColor)
      .withLineHeight(1.15);
}

DiagramTextStyle ChatMermaidTreemapPainter::parentTitleStyle(quint32 color) const {
  return textStyle_.withFontSize(mermaidBaseFontSize(textStyle_) - 3)
      .withWeight(700)
      .withColor(color);
}

void ChatMermaidTreemapPainter::paintNode(QPainter* painter, const Tile& tile) const {
  const QRectF& r = tile.rect;
  if (!(r.width() > 0) || !(r.height() > 0)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (tile.node->isLeaf) {
    painter->fillRect(r, QColor::fromRgba(mermaidWithAlpha(tile.color, 0.55)));
    painter->setPen(QPen(QColor::fromRgba(mermaidWithAlpha(mermaidWhiteColor, 0.8)), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
    // The text box is 6 smaller each way, so a label is tried only with more than 24 by 12 to hold
    // it.
    if (r.width() > 30 && r.height() > 18)
      drawClippedText(painter, tile.node->label + u'\n' + formatTreemapValue(tile.node->value),
                      r.adjusted(3, 3, -3, -3), leafLabelStyle(), DiagramTextAlign::center, 3);
  } else {
    painter->fillRect(r, QColor::fromRgba(mermaidWithAlpha(tile.color, 0.08)));
    painter->setPen(QPen(QColor::fromRgba(mermaidWithAlpha(tile.color, 0.55)), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
    if (r.width() > 24 && r.height() > 16)
      drawClippedText(
          painter, tile.node->label,
          QRectF(QPointF(r.left() + 4, r.top() + 1), QPointF(r.right() - 4, r.top() + 16)),
          parentTitleStyle(tile.color), DiagramTextAlign::left);
  }
  painter->restore();
}

void ChatMermaidTreemapPainter::drawClippedText(QPainter* painter, const QString& text,
                                                const QRectF& rect, const DiagramTextStyle& style,
                                                DiagramTextAlign align, int maxLines) {
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  DiagramTextOptions options;
  options.maxWidth = rect.width();
  options.maxLines = maxLines;
  options.ellipsis = QStringLiteral("…");
  options.align = align;
  const DiagramTextLayout layout = DiagramText::layout(text, style, options);
  const bool centred = align == DiagramTextAlign::center;
  // Text taller than the rectangle starts at its top rather than above it, so the clip cuts the
  // end and keeps the first line.
  const double y = centred
                       ? std::max(rect.top(), rect.top() + (rect.height() - layout.height()) / 2)
                       : rect.top();
  const double x = centred ? rect.left() + (rect.width() - layout.width()) / 2 : rect.left();
  painter->save();
  // Intersecting keeps a clip the caller has already set; the save and restore around it undo this
  // one.
  painter->setClipRect(rect, Qt::IntersectClip);
  layout.paint(painter, QPointF(x, y), style.color.value_or(mermaidInkColor));
  painter->restore();
}

void ChatMermaidTreemapPainter::paint(QPainter* painter, QSizeF size) const {
  if (!painter || !diagram_) return;
  QList<Item> roots;
  for (qsizetype i = 0; i < diagram_->roots.size(); ++i)
    roots.push_back({&diagram_->roots[i], mermaidChartPalette[std::size_t(i % 8)]});
  layoutLevel(roots, QRectF(QPointF(0, 0), size), 0,
              [&](const Item& i, const QRectF& r, int d) { placeItem(i, r, d, nullptr, painter); });
}

// Compares the diagram by pointer, so an equal model in another object also counts as a change.
bool ChatMermaidTreemapPainter::shouldRepaint(const ChatMermaidTreemapPainter& old) const {
  return diagram_ != old.diagram_ || !(textStyle_ == old.textStyle_);
}

ChatMermaidTreemapView::ChatMermaidTreemapView(std::shared_ptr<const ChatMermaidTreemap> diagram,
                                               DiagramTextStyle textStyle,
                                               std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double natural = canvasSize.width() + 2 * inset;
  // The canvas keeps its size: a narrower block scrolls it.
  const double panelWidth = std::max(natural, mermaidOfferedWidth(width, natural));
  panel_ = QRectF(0, 0, panelWidth, canvasSize.height() + 2 * inset);
  // Extra panel width is split evenly: 100 more than needed moves the canvas 50 to the right.
  canvas_ =
      QRectF((panelWidth - canvasSize.width()) / 2, inset, canvasSize.width(), canvasSize.height());
}

DiagramScenePtr ChatMermaidTreemapView::atWidth(double width) const {
  return std::make_shared<ChatMermaidTreemapView>(diagram_, textStyle_, width);
}

void ChatMermaidTreemapView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  paintMermaidChartPanel(painter, panel_, context);
  painter->save();
  // The treemap painter lays out from (0, 0), so the origin is moved to the canvas corner first.
  painter->translate(canvas_.topLeft());
  ChatMermaidTreemapPainter(diagram_, textStyle_).paint(painter, canvas_.size());
  painter->restore();
}

} // namespace yorb::diagrams
