/*
 * Lays out and paints a requirement diagram as a column of cards: requirements first, then
 * elements, then one card listing the relations. The constructor finds a panel width from the
 * measured texts, then runs down the column with y at the bottom of the last card, storing each
 * text with its position. paint() only draws those stored cards, taking colours from the context.
 * The layout is tied to its width, so atWidth() builds a new view over the same shared diagram.
 */
#include "diagrams/paint/ChatMermaidRequirementView.h"

#include "core/i18n/Translations.h"
#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace yorb::diagrams {

namespace {

constexpr double kBadgePadX = 6.0, kBadgePadY = 2.0;
constexpr double kBadgeGap = 8.0;
constexpr double kFieldGap = 4.0;
constexpr double kLineGap = 3.0;
constexpr double kBorder = 1.0;

} // namespace

QString ChatMermaidRequirementView::badgeText(ChatMermaidRequirementKind kind) {
  using K = ChatMermaidRequirementKind;
  // There is no default case, so a compiler with switch warnings on can point out a kind added
  // later. The return after the switch covers values outside the enum.
  switch (kind) {
  case K::requirement:
    return QStringLiteral("Requirement");
  case K::functionalRequirement:
    return QStringLiteral("Functional");
  case K::interfaceRequirement:
    return QStringLiteral("Interface");
  case K::performanceRequirement:
    return QStringLiteral("Performance");
  case K::physicalRequirement:
    return QStringLiteral("Physical");
  case K::designConstraint:
    return QStringLiteral("Constraint");
  }
  return QStringLiteral("Requirement");
}

QString ChatMermaidRequirementView::relationText(const ChatMermaidRequirementRelation& relation) {
  // The constructor uses this text both to measure and to lay out a relation, and
  // accessibleDescription() reads it out, so a change here reaches all three. Source A, type
  // satisfies and target B give "A  ─satisfies→  B".
  return relation.source + QStringLiteral("  \u2500") + relation.type + QStringLiteral("\u2192  ") +
         relation.target;
}

ChatMermaidRequirementView::ChatMermaidRequirementView(
    std::shared_ptr<const ChatMermaidRequirementDiagram> diagram, DiagramTextStyle textStyle,
    std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double b = mermaidBaseFontSize(textStyle_);
  const DiagramTextStyle badgeStyle = textStyle_.withFontSize(b - 4).withWeight(700);
  const DiagramTextStyle labelStyle = textStyle_.withFontSize(b - 2).withWeight(600);
  const DiagramTextStyle valueStyle = textStyle_.withFontSize(b - 2);
  const DiagramTextStyle headingStyle = textStyle_.withFontSize(b - 1).withWeight(700);

  // Unbounded, a card is as wide as its widest line.
  const double chrome = 2 * (cardInset + cardPadding + kBorder);
  // Starts at the minimum and only grows, as want() keeps the larger width.
  double natural = minCardWidth;
  const auto want = [&](double w) { natural = std::max(natural, w); };
  for (const ChatMermaidRequirement& r : diagram_->requirements) {
    want(DiagramText::layout(badgeText(r.kind), badgeStyle).naturalWidth() + 2 * kBadgePadX +
         kBadgeGap +
         DiagramText::layout(r.name, textStyle_.withFontSize(b).withWeight(700)).naturalWidth());
    // Each value is measured behind "Verify: ", the longest of a requirement's four labels. An
    // unset risk or verifyMethod counts as an empty string.
    for (const QString& v :
         {r.id, r.text, r.risk.value_or(QString()), r.verifyMethod.value_or(QString())})
      want(DiagramText::layout(QStringLiteral("Verify: ") + v, valueStyle).naturalWidth());
  }
  for (const ChatMermaidRequirementElement& e : diagram_->elements)
    want(DiagramText::layout(e.name, textStyle_.withWeight(700)).naturalWidth() + 80);
  for (const ChatMermaidRequirementRelation& r : diagram_->relations)
    want(DiagramText::layout(relationText(r), valueStyle).naturalWidth());
  const double panelWidth =
      std::max(mermaidOfferedWidth(width, natural + chrome), minCardWidth + chrome);
  // The room for text within a card. The lower bound on panelWidth keeps it at minCardWidth or
  // more, however narrow the offer; texts that do not fit wrap and make their card taller.
  const double inner = panelWidth - chrome;
  const double left = cardInset + kBorder + cardPadding;

  double y = 0;
  // Appends the rows below cy and leaves cy at the bottom of the last one. The gap comes before
  // each row, so it also parts the first row from the header, and a card without rows gets none.
  const auto fieldsOf = [&](Card& card, double& cy,
                            const QList<std::pair<QString, QString>>& rows) {
    for (const auto& [label, value] : rows) {
      Field f;
      f.label = DiagramText::layout(label + QStringLiteral(": "), labelStyle);
      DiagramTextOptions wrap;
      // The value wraps in the room right of its label, so its further lines stay clear of the
      // label. paint() relies on this when it shifts the value by the label's width.
      wrap.maxWidth = std::max(1.0, inner - f.label.width());
      f.value = DiagramText::layout(value, valueStyle, wrap);
      cy += kFieldGap;
      f.at = QPointF(left, cy);
      cy += std::max(f.label.height(), f.value.height());
      card.fields.push_back(std::move(f));
    }
  };
  const auto headerOf = [&](Card& card, double& cy, const QString& badge, const QString& name,
                            const DiagramTextStyle& nameStyle) {
    card.badge = DiagramText::layout(badge, badgeStyle);
    const QSizeF badgeSize(card.badge->width() + 2 * kBadgePadX,
                           card.badge->height() + 2 * kBadgePadY);
    DiagramTextOptions wrap;
    wrap.maxWidth = std::max(1.0, inner - badgeSize.width() - kBadgeGap);
    card.title = DiagramText::layout(name, nameStyle, wrap);
    // Badge and title are each centred in the taller of the two: a badge 18 high beside a title 40
    // high starts 11 down.
    const double h = std::max(badgeSize.height(), card.title.height());
    card.badgeBox = QRectF(QPointF(left, cy + (h - badgeSize.height()) / 2), badgeSize);
    card.titleAt =
        QPointF(left + badgeSize.width() + kBadgeGap, cy + (h - card.title.height()) / 2);
    cy += h;
  };
  // Ends a card whose content stops at cy and moves y to its bottom edge, from which the next
  // card's top is taken. The card is moved into cards_, so callers must be done with it, and the
  // call order sets the painting order.
  const auto close = [&](Card& card, double top, double cy) {
    card.box = QRectF(cardInset, top, panelWidth - 2 * cardInset, cy + cardPadding + kBorder - top);
    y = card.box.bottom();
    cards_.push_back(std::move(card));
  };

  for (const ChatMermaidRequirement& r : diagram_->requirements) {
    Card card;
    card.color = requirementColor;
    const double top = y + cardInset;
    double cy = top + kBorder + cardPadding;
    headerOf(card, cy, badgeText(r.kind), r.name, textStyle_.withFontSize(b).withWeight(700));
    QList<std::pair<QString, QString>> rows;
    // An empty id or text gets no row. Risk and verifyMethod are tested for being set, so one that
    // is set but empty still shows its label.
    if (!r.id.isEmpty()) rows.push_back({QStringLiteral("ID"), r.id});
    if (!r.text.isEmpty()) rows.push_back({QStringLiteral("Text"), r.text});
    if (r.risk) rows.push_back({QStringLiteral("Risk"), *r.risk});
    if (r.verifyMethod) rows.push_back({QStringLiteral("Verify"), *r.verifyMethod});
    fieldsOf(card, cy, rows);
    close(card, top, cy);
  }
  for (const ChatMermaidRequirementElement& e : diagram_->elements) {
    Card card;
    card.color = elementColor;
    const double top = y + cardInset;
    double cy = top + kBorder + cardPadding;
    headerOf(card, cy, QStringLiteral("Element"), e.name, textStyle_.withWeight(700));
    QList<std::pair<QString, QString>> rows;
    if (e.type) rows.push_back({QStringLiteral("Type"), *e.type});
    if (e.docRef) rows.push_back({QStringLiteral("DocRef"), *e.docRef});
    fieldsOf(card, cy, rows);
    close(card, top, cy);
  }
  if (!diagram_->relations.isEmpty()) {
    // No accent colour or badge is given to this card: paint() takes colour 0 as the mark of the
    // relations card and draws it in the ink colour.
    Card card;
    const double top = y + cardInset;
    double cy = top + kBorder + cardPadding;
    DiagramTextOptions wrap;
    wrap.maxWidth = std::max(1.0, inner);
    // Looked up and laid out here, so a later change of language shows only in a newly built view.
    card.title = DiagramText::layout(i18n::tr(u"chat_diagram_relations"), headingStyle, wrap);
    card.titleAt = QPointF(left, cy);
    cy += card.title.height() + kFieldGap;
    for (int i = 0; i < diagram_->relations.size(); ++i) {
      // The gap goes between lines only, since the heading has already added its own. lines and
      // lineAt grow together and paint() reads them by one index.
      if (i > 0) cy += kLineGap;
      card.lines.push_back(
          DiagramText::layout(relationText(diagram_->relations[i]), valueStyle, wrap));
      card.lineAt.push_back(QPointF(left, cy));
      cy += card.lines.back().height();
    }
    close(card, top, cy);
  }
  // With nothing in the diagram y is still 0 and the scene is 8 high.
  size_ = QSizeF(panelWidth, y + 8);
}

DiagramScenePtr ChatMermaidRequirementView::atWidth(double width) const {
  return std::make_shared<ChatMermaidRequirementView>(diagram_, textStyle_, width);
}

QString ChatMermaidRequirementView::accessibleDescription() const {
  // Follows the order of the cards but gives only kinds, names and relations, without ids, texts
  // or the other fields, for example "Functional Login; Element Server". An empty diagram gives an
  // empty string.
  QStringList parts;
  for (const ChatMermaidRequirement& r : diagram_->requirements)
    parts << badgeText(r.kind) + QStringLiteral(" ") + r.name;
  for (const ChatMermaidRequirementElement& e : diagram_->elements)
    parts << QStringLiteral("Element ") + e.name;
  for (const ChatMermaidRequirementRelation& r : diagram_->relations)
    parts << relationText(r);
  return parts.join(QStringLiteral("; "));
}

void ChatMermaidRequirementView::paint(QPainter* painter,
                                       const DiagramPaintContext& context) const {
  if (!painter || size_.isEmpty()) return;
  paintMermaidChartPanel(painter, QRectF(QPointF(0, 0), size_), context);
  const quint32 ink = mermaidTextColor(context.textColor);
  const quint32 text = mermaidStyleTextColor(context);
  const quint32 label = mermaidStyleTextColor(context, 0.6);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const Card& c : cards_) {
    // A null exposed rectangle means the whole scene is drawn; otherwise cards that it does not
    // touch are skipped.
    if (!context.exposed.isNull() && !context.exposed.intersects(c.box)) continue;
    const bool relations = c.color == 0;
    QPainterPath frame;
    // Moved in by half the pen width, so the one-unit stroke stays inside the card's box.
    frame.addRoundedRect(c.box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(frame, QColor::fromRgba(mermaidWithAlpha(relations ? ink : c.color,
                                                               relations ? 0.04 : 0.06)));
    painter->strokePath(frame, QPen(QColor::fromRgba(mermaidWithAlpha(relations ? ink : c.color,
                                                                      relations ? 0.12 : 0.3)),
                                    1));
    if (c.badge) {
      QPainterPath badge;
      badge.addRoundedRect(c.badgeBox, 4, 4);
      painter->fillPath(badge, QColor::fromRgba(mermaidWithAlpha(c.color, 0.14)));
      // The same padding that headerOf added around the text when it sized the badge box, so the
      // two must change together.
      c.badge->paint(painter, c.badgeBox.topLeft() + QPointF(kBadgePadX, kBadgePadY), c.color);
    }
    c.title.paint(painter, c.titleAt, text);
    for (const Field& f : c.fields) {
      f.label.paint(painter, f.at, label);
      f.value.paint(painter, f.at + QPointF(f.label.width(), 0), text);
    }
    for (int i = 0; i < c.lines.size(); ++i)
      c.lines[i].paint(painter, c.lineAt[i], text);
  }
  painter->restore();
}

} // namespace yorb::diagrams
