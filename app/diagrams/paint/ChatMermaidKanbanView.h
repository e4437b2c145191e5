#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidKanban.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// The colour of a card's priority, by its text in lower case: "very high", "high", "low" and
// "very low" have their own, anything else is violet.
quint32 kanbanPriorityColor(const QString& priority);
// The tile fill on a background: opaque white on one of luminance above 0.5, else white at 0.08.
quint32 kanbanTileFillColor(quint32 backgroundColor);

// A kanban board on its panel (inset 12, radius 16): a row of 168-wide columns, each a tinted
// header with its title and card count over a body of card tiles. The panel takes the width
// offered; columns are never squeezed, so a board wider than that is wider than the panel
// offered and scrolls sideways.
class ChatMermaidKanbanView final : public DiagramScene {
public:
  static constexpr double inset = 12.0;
  static constexpr double columnWidth = 168.0;
  static constexpr double columnGap = 10.0;
  static constexpr double tileGap = 6.0;

  enum class ChipKind { priority, assignee, ticket };
  struct Chip {
    ChipKind kind = ChipKind::priority;
    QRectF box;            // scene coordinates
    quint32 textColor = 0; // on a light background
    quint32 fillColor = 0;
    DiagramTextLayout text;
  };
  struct Tile {
    QRectF box;
    DiagramTextLayout title;
    QList<Chip> chips;
  };
  struct Column {
    quint32 color = 0;
    QRectF header;
    QRectF body;
    DiagramTextLayout title;
    QPointF titleAt;
    DiagramTextLayout count;
    QPointF countAt;
    QList<Tile> tiles;
    std::optional<DiagramTextLayout> placeholder; // "—" for a column without cards
    QPointF placeholderAt;
  };

  ChatMermaidKanbanView(std::shared_ptr<const ChatMermaidKanban> diagram,
                        DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  // The column colour of list index i: entry i mod 8 of the chart palette.
  static quint32 columnColor(int index);
  // The chip's colours on a background: the assignee's slate and the ticket's blue are lightened
  // on a dark one, where they would not read.
  static std::pair<quint32, quint32> chipColors(const Chip& chip, quint32 backgroundColor);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;
  QString accessibleDescription() const override;

  QRectF panel() const { return panel_; }
  const QList<Column>& columns() const { return columns_; }

private:
  std::shared_ptr<const ChatMermaidKanban> diagram_;
  DiagramTextStyle textStyle_;
  QRectF panel_;
  QList<Column> columns_;
  QSizeF size_{0, 0};
};

} // namespace yorb::diagrams
