#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidJourney.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// 1 red, 2 orange, 3 yellow, 4 lime, 5 green; grey for any other value.
quint32 journeyScoreColor(int score);

// A user journey on its panel (radius 16): the title, then per section a full-width header bar
// and one row per task with its name, a score bar of score / 5 × 120 with the digit, and the
// task's actors. It takes the width offered; its height follows its content.
class ChatMermaidJourneyView final : public DiagramScene {
public:
  static constexpr double sideInset = 16.0;
  static constexpr double scoreBoxWidth = 152.0;
  static constexpr double gap = 8.0;
  // Names narrower than this widen the panel rather than squeeze further.
  static constexpr double minFreeWidth = 96.0;

  struct TaskRow {
    QRectF row; // inside its insets
    DiagramTextLayout name;
    QPointF nameAt;
    QRectF bar;
    quint32 color = 0;
    DiagramTextLayout digit;
    QPointF digitAt;
    std::optional<DiagramTextLayout> actors;
    QPointF actorsAt;
  };
  struct Section {
    std::optional<QRectF> header;
    DiagramTextLayout name;
    QList<TaskRow> rows;
  };

  ChatMermaidJourneyView(std::shared_ptr<const ChatMermaidJourney> diagram,
                         DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  // score / 5 × 120.
  static double barLength(int score);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;
  QString accessibleDescription() const override;

  const std::optional<DiagramTextLayout>& title() const { return title_; }
  const QList<Section>& sections() const { return sections_; }

private:
  std::shared_ptr<const ChatMermaidJourney> diagram_;
  DiagramTextStyle textStyle_;
  std::optional<DiagramTextLayout> title_;
  QList<Section> sections_;
  QSizeF size_{0, 0};
};

} // namespace yorb::diagrams
