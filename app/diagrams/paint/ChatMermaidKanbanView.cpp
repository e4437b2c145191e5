/*
 * Lays out a kanban board in its constructor and draws it from the stored boxes. Each column is
 * built top to bottom: the header around title and count, then the tiles, whose heights follow
 * their wrapped titles and flowing chips, and last the body that encloses them. The tallest column
 * sets the panel's height, while the others keep their own. Colours that depend on the background
 * are resolved in paint(), so the layout does not depend on it. atWidth() makes a new scene from
 * the same shared diagram.
 */
#include "diagrams/paint/ChatMermaidKanbanView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr double kHeaderPadX = 10.0, kHeaderPadY = 7.0;
constexpr double kBodyPad = 6.0;
constexpr double kTilePadX = 8.0, kTilePadY = 7.0;
constexpr double kChipPadX = 6.0, kChipPadY = 2.0;
constexpr double kChipGap = 4.0;
constexpr double kChipsGap = 5.0;
constexpr double kCountGap = 6.0;
// Counted in the layout as well as drawn, so text and tiles start inside the border.
constexpr double kBorder = 1.0;

// A rectangle with its own radius at each corner (top-left, top-right, bottom-right,
// bottom-left).
QPainterPath cornerPath(const QRectF& r, double tl, double tr, double br, double bl) {
  // Runs clockwise from the top edge. Qt measures arc angles counterclockwise from three o'clock,
  // hence the negative sweeps: the top-right arc goes from 90 to 0. A zero radius skips its arc,
  // as the lines already meet in a square corner.
  QPainterPath p;
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  p.lineTo(r.right(), r.bottom() - br);
  if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(r.left(), r.top() + tl);
  if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return p;
}

// The pen is 1 wide and centred on the path, so callers inset outer edges by 0.5 to keep the
// stroke inside the box.
void fillAndStroke(QPainter* p, const QPainterPath& path, quint32 fill, quint32 border) {
  p->fillPath(path, QColor::fromRgba(fill));
  p->strokePath(path, QPen(QColor::fromRgba(border), 1));
}

} // namespace

quint32 kanbanPriorityColor(const QString& priority) {
  // Only case is ignored: "High" matches "high", but extra spaces would lead to the default
  // colour.
  const QString p = priority.toLower();
  if (p == QStringLiteral("very high")) return 0xFFB91C1C;
  if (p == QStringLiteral("high")) return 0xFFEA580C;
  if (p == QStringLiteral("low")) return 0xFF2563EB;
  if (p == QStringLiteral("very low")) return 0xFF6B7280;
  return 0xFF7C3AED;
}

quint32 kanbanTileFillColor(quint32 backgroundColor) {
  // The plain luminance against 0.5, not the diagrams' dark test.
  return mermaidRelativeLuminance(backgroundColor) > 0.5 ? 0xFFFFFFFF : 0x14FFFFFF;
}

// Decided at paint time from the chip's kind. Priority chips fall through and keep their stored
// colours on dark backgrounds too.
std::pair<quint32, quint32> ChatMermaidKanbanView::chipColors(const Chip& chip,
                                                              quint32 backgroundColor) {
  if (isDarkDiagramBackground(backgroundColor)) {
    if (chip.kind == ChipKind::assignee) return {0xFFD1D5DB, 0x1FFFFFFF};
    if (chip.kind == ChipKind::ticket) return {0xFF93C5FD, 0x2493C5FD};
  }
  return {chip.textColor, chip.fillColor};
}

quint32 ChatMermaidKanbanView::columnColor(int index) {
  // The second modulo keeps negative indices in range: -1 gives 7, and 9 gives 1.
  return mermaidChartColor(((index % 8) + 8) % 8);
}

ChatMermaidKanbanView::ChatMermaidKanbanView(std::shared_ptr<const ChatMermaidKanban> diagram,
                                             DiagramTextStyle textStyle,
                                             std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double b = mermaidBaseFontSize(textStyle_);
  const int n = int(diagram_->columns.size());
  // Three columns take 504 + 20 = 524, so the panel needs 548. The max keeps an empty board from
  // counting a negative gap.
  const double rowWidth = n * columnWidth + std::max(0, n - 1) * columnGap;
  const double natural = rowWidth + 2 * inset;
  // Columns are placed from the left inset at fixed widths, so any extra width stays empty on the
  // right.
  const double panelWidth = std::max(mermaidOfferedWidth(width, natural), natural);

  const DiagramTextStyle titleStyle = textStyle_.withFontSize(b - 1).withWeight(700);
  const DiagramTextStyle countStyle = textStyle_.withFontSize(b - 2).withWeight(700);
  const DiagramTextStyle cardStyle = textStyle_.withFontSize(b - 1);
  const DiagramTextStyle chipStyle = textStyle_.withFontSize(b - 4).withWeight(600);
  // 168 - 14 = 154 for the tile and 154 - 18 = 136 for its text; both the title wrapping and the
  // chip flow use the 136.
  const double tileWidth = columnWidth - 2 * (kBorder + kBodyPad);
  const double tileText = tileWidth - 2 * (kBorder + kTilePadX);

  double tallest = 0;
  for (int i = 0; i < n; ++i) {
    const ChatMermaidKanbanColumn& source = diagram_->columns[i];
    Column c;
    c.color = columnColor(i);
    const double x = inset + i * (columnWidth + columnGap);
    double y = inset;
    // The count is measured first because the title gets what it leaves: 140 less its width, so a
    // count 12 wide leaves 128.
    c.count = DiagramText::layout(QString::number(source.cards.size()), countStyle);
    DiagramTextOptions two;
    two.maxWidth =
        std::max(1.0, columnWidth - 2 * (kBorder + kHeaderPadX) - c.count.width() - kCountGap);
    two.maxLines = 2;
    two.ellipsis = QStringLiteral("…");
    c.title = DiagramText::layout(source.title, titleStyle, two);
    const double headerInner = std::max(c.title.height(), c.count.height());
    c.header = QRectF(x, y, columnWidth, headerInner + 2 * (kBorder + kHeaderPadY));
    const double midY = c.header.center().y();
    c.titleAt = QPointF(x + kBorder + kHeaderPadX, midY - c.title.height() / 2);
    c.countAt = QPointF(c.header.right() - kBorder - kHeaderPadX - c.count.width(),
                        midY - c.count.height() / 2);
    y = c.header.bottom();

    // The top of the next tile; it moves down by each tile's height and gap.
    double by = y + kBorder + kBodyPad;
    const double bx = x + kBorder + kBodyPad;
    for (const ChatMermaidKanbanCard& card : source.cards) {
      Tile t;
      DiagramTextOptions wrap;
      wrap.maxWidth = std::max(1.0, tileText);
      t.title = DiagramText::layout(card.title, cardStyle, wrap);
      // Tracks the bottom of the tile's content so far; the box is closed around it once the chips
      // are placed.
      double ty = by + kBorder + kTilePadY + t.title.height();
      struct Spec {
        ChipKind kind;
        QString text;
        quint32 color, fill;
      };
      // The order here is the order in which the chips appear on the tile.
      QList<Spec> specs;
      if (card.priority) {
        const quint32 p = kanbanPriorityColor(*card.priority);
        specs.push_back({ChipKind::priority, *card.priority, p, mermaidWithAlpha(p, 0.12)});
      }
      if (card.assigned)
        specs.push_back({ChipKind::assignee, u'@' + *card.assigned, 0xFF374151, 0x11000000});
      if (card.ticket)
        specs.push_back({ChipKind::ticket, u'#' + *card.ticket, 0xFF1D4ED8, 0x111D4ED8});
      if (!specs.isEmpty()) {
        ty += kChipsGap;
        const double left = bx + kBorder + kTilePadX;
        double cx = left, lineHeight = 0;
        for (const Spec& s : specs) {
          Chip chip;
          chip.kind = s.kind;
          chip.textColor = s.color;
          chip.fillColor = s.fill;
          chip.text = mermaidOneLine(s.text, chipStyle, tileText - 2 * kChipPadX);
          const QSizeF size(chip.text.width() + 2 * kChipPadX, chip.text.height() + 2 * kChipPadY);
          // Chips flow like words. With 136 available, chips of 60, 50 and 40 start at 0 and 64,
          // and the third, which would end at 158, opens a new line. The first test keeps a chip
          // that already starts a line from adding an empty one above it.
          if (cx > left && cx + size.width() > left + tileText) {
            cx = left;
            ty += lineHeight + kChipGap;
            lineHeight = 0;
          }
          chip.box = QRectF(QPointF(cx, ty), size);
          cx += size.width() + kChipGap;
          lineHeight = std::max(lineHeight, size.height());
          t.chips.push_back(std::move(chip));
        }
        // The loop adds a line's height only when it breaks, so the last line is added here.
        ty += lineHeight;
      }
      t.box = QRectF(bx, by, tileWidth, ty + kTilePadY + kBorder - by);
      by = t.box.bottom() + tileGap;
      c.tiles.push_back(std::move(t));
    }
    if (source.cards.isEmpty()) {
      // Only a column without cards gets this, centred across the column with a tile gap above and
      // below.
      c.placeholder = DiagramText::layout(QStringLiteral("—"), textStyle_);
      by += tileGap;
      c.placeholderAt = QPointF(x + (columnWidth - c.placeholder->width()) / 2, by);
      by += c.placeholder->height() + tileGap;
    }
    // After the last tile the position already includes a tile gap, so the body ends 6 + 6 + 1 =
    // 13 below that tile.
    c.body = QRectF(x, y, columnWidth, by + kBodyPad + kBorder - y);
    // The top inset is taken off here because the panel's height adds both insets back.
    tallest = std::max(tallest, c.body.bottom() - inset);
    columns_.push_back(std::move(c));
  }
  panel_ = QRectF(0, 0, panelWidth, tallest + 2 * inset);
  size_ = panel_.size();
}

DiagramScenePtr ChatMermaidKanbanView::atWidth(double width) const {
  return std::make_shared<ChatMermaidKanbanView>(diagram_, textStyle_, width);
}

QString ChatMermaidKanbanView::accessibleDescription() const {
  QStringList parts;
  for (const ChatMermaidKanbanColumn& c : diagram_->columns)
    parts << c.title + QStringLiteral(" (") + QString::number(c.cards.size()) + QStringLiteral(")");
  return parts.join(QStringLiteral(", "));
}

void ChatMermaidKanbanView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter || size_.isEmpty()) return;
  paintMermaidChartPanel(painter, panel_, context);
  const quint32 ink = mermaidTextColor(context.textColor);
  const quint32 text = mermaidStyleTextColor(context);
  const quint32 tileFill = kanbanTileFillColor(context.backgroundColor);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const Column& c : columns_) {
    // Skipping works on whole columns: if any part of one is exposed, all its tiles are drawn.
    if (!context.exposed.isNull() && !context.exposed.intersects(c.header.united(c.body))) continue;
    // Header and body are not inset where they meet, so no gap shows between them. Only the outer
    // corners are rounded.
    fillAndStroke(painter, cornerPath(c.header.adjusted(0.5, 0.5, -0.5, 0), 8, 8, 0, 0),
                  mermaidWithAlpha(c.color, 0.14), mermaidWithAlpha(c.color, 0.4));
    fillAndStroke(painter, cornerPath(c.body.adjusted(0.5, 0, -0.5, -0.5), 0, 0, 8, 8),
                  mermaidWithAlpha(c.color, 0.04), mermaidWithAlpha(ink, 0.12));
    c.title.paint(painter, c.titleAt, c.color);
    c.count.paint(painter, c.countAt, mermaidWithAlpha(c.color, 0.8));
    if (c.placeholder)
      c.placeholder->paint(painter, c.placeholderAt, mermaidStyleTextColor(context, 0.4));
    for (const Tile& t : c.tiles) {
      // A faint shadow one pixel below, about as soft as a 3-pixel blur.
      QPainterPath shadow;
      // Drawn before the tile so that it lies beneath it. The shadow is grown by 1 on each side,
      // and its radius of 7 is the tile's 6 plus that 1.
      shadow.addRoundedRect(t.box.translated(0, 1).adjusted(-1, -1, 1, 1), 7, 7);
      painter->fillPath(shadow, QColor::fromRgba(0x0A000000));
      QPainterPath tile;
      tile.addRoundedRect(t.box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      fillAndStroke(painter, tile, tileFill, 0x14000000);
      t.title.paint(painter, t.box.topLeft() + QPointF(kBorder + kTilePadX, kBorder + kTilePadY),
                    text);
      for (const Chip& chip : t.chips) {
        const auto [chipInk, chipFill] = chipColors(chip, context.backgroundColor);
        QPainterPath pill;
        pill.addRoundedRect(chip.box, 4, 4);
        painter->fillPath(pill, QColor::fromRgba(chipFill));
        chip.text.paint(painter, chip.box.topLeft() + QPointF(kChipPadX, kChipPadY), chipInk);
      }
    }
  }
  painter->restore();
}

} // namespace yorb::diagrams
