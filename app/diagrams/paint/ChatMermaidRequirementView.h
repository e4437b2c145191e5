#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidRequirement.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// A requirement diagram as a list of cards on its panel (radius 16): a blue card per
// requirement with its kind badge and field lines, a green card per element, and the panel of
// relations, one per line. It takes the width offered; its height follows its content.
class ChatMermaidRequirementView final : public DiagramScene {
public:
  static constexpr quint32 requirementColor = 0xFF1D4ED8;
  static constexpr quint32 elementColor = 0xFF166534;
  static constexpr double cardInset = 12.0;
  static constexpr double cardPadding = 10.0;
  // Cards narrower than this widen the panel rather than squeeze further.
  static constexpr double minCardWidth = 200.0;

  struct Field {
    DiagramTextLayout label; // "ID: "
    DiagramTextLayout value;
    QPointF at;
  };
  struct Card {
    QRectF box;        // scene coordinates
    quint32 color = 0; // 0 for the relations panel
    std::optional<DiagramTextLayout> badge;
    QRectF badgeBox;
    DiagramTextLayout title; // the name, or the relations heading
    QPointF titleAt;
    QList<Field> fields;
    QList<DiagramTextLayout> lines; // relations only
    QList<QPointF> lineAt;
  };

  ChatMermaidRequirementView(std::shared_ptr<const ChatMermaidRequirementDiagram> diagram,
                             DiagramTextStyle textStyle,
                             std::optional<double> width = std::nullopt);

  static QString badgeText(ChatMermaidRequirementKind kind);
  // "a  ─satisfies→  b".
  static QString relationText(const ChatMermaidRequirementRelation& relation);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;
  QString accessibleDescription() const override;

  const QList<Card>& cards() const { return cards_; }
  bool hasRelationsPanel() const { return !diagram_->relations.isEmpty(); }

private:
  std::shared_ptr<const ChatMermaidRequirementDiagram> diagram_;
  DiagramTextStyle textStyle_;
  QList<Card> cards_;
  QSizeF size_{0, 0};
};

} // namespace yorb::diagrams
