#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidTimeline.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// A timeline on its panel (radius 16): the title, then per section a tinted header and one row
// per period: the 88-wide label chip, the marker column with its dot and the connector to the
// next period, and the period's events as stacked boxes. It takes the width offered; its height
// follows its content.
class ChatMermaidTimelineView final : public DiagramScene {
public:
  static constexpr double chipWidth = 88.0;
  static constexpr double markerWidth = 14.0;
  static constexpr double sideInset = 16.0;
  // Events narrower than this widen the panel rather than squeeze further.
  static constexpr double minEventsWidth = 96.0;

  struct Event {
    QRectF box; // scene coordinates
    DiagramTextLayout text;
  };
  struct PeriodRow {
    QRectF row; // the row without its outer spacing
    QRectF chip;
    DiagramTextLayout label;
    QPointF dotCentre;
    std::optional<QRectF> connector; // none for a section's last period
    QList<Event> events;
  };
  struct Section {
    quint32 color = 0;
    std::optional<QRectF> header; // none for a section without a name
    DiagramTextLayout name;
    QList<PeriodRow> rows;
  };

  ChatMermaidTimelineView(std::shared_ptr<const ChatMermaidTimeline> diagram,
                          DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  // Entry index mod 8 of the chart palette.
  static quint32 sectionColor(int index);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;
  QString accessibleDescription() const override;

  const std::optional<DiagramTextLayout>& title() const { return title_; }
  QPointF titleAt() const { return titleAt_; }
  const QList<Section>& sections() const { return sections_; }

private:
  std::shared_ptr<const ChatMermaidTimeline> diagram_;
  DiagramTextStyle textStyle_;
  std::optional<DiagramTextLayout> title_;
  QPointF titleAt_;
  QList<Section> sections_;
  QSizeF size_{0, 0};
};

} // namespace yorb::diagrams
