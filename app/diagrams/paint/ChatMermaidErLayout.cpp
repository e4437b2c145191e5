/*
 * Places entities on a fixed grid and works out the cardinality marks for the ends of relation
 * lines. compute records corners and widths by entity name, and centre combines the two into the
 * middle of a box. The marks need just two points and a cardinality, not the layout.
 */
#include "diagrams/paint/ChatMermaidErLayout.h"

#include "diagrams/paint/ChatMermaidClassLayout.h"

#include <algorithm>

namespace yorb::diagrams {

ChatMermaidErLayout ChatMermaidErLayout::compute(const ChatMermaidErDiagram& diagram,
                                                 const DiagramTextStyle& nameStyle,
                                                 Qt::LayoutDirection direction) {
  ChatMermaidErLayout out;
  const int count = int(diagram.entities.size());
  out.columns = std::clamp(count, 1, maxColumns);
  double right = 0, bottom = 0;
  for (int i = 0; i < count; ++i) {
    const ChatMermaidErEntity& e = diagram.entities[i];
    const double width =
        std::max(minBoxWidth, chatMermaidSingleLineWidth(e.name, nameStyle, direction) + boxInsets);
    // With four columns, index 5 falls in column 1 of row 1, so its corner is (190, 98).
    const QPointF at(columnPitch * (i % out.columns), rowPitch * (i / out.columns));
    out.positions.insert(e.name, at);
    out.widths.insert(e.name, width);
    right = std::max(right, at.x() + width);
    bottom = std::max(bottom, at.y() + boxHeight);
  }
  out.contentSize = QSizeF(right + margin, bottom + margin);
  out.viewportHeight = std::clamp(out.contentSize.height(), 1.0, maxViewportHeight);
  return out;
}

std::optional<QPointF> ChatMermaidErLayout::centre(const QString& name) const {
  const auto at = positions.constFind(name);
  if (at == positions.cend()) return std::nullopt;
  return *at + QPointF(widths.value(name) / 2, boxHeight / 2);
}

ChatMermaidErMarks ChatMermaidErMarks::of(QPointF p, QPointF q,
                                          ChatMermaidErCardinality cardinality) {
  ChatMermaidErMarks out;
  const double length = QLineF(p, q).length();
  if (!(length > 0)) return out;
  const QPointF u = (q - p) / length;
  const QPointF n(-u.y(), u.x());
  const QPointF toes = p + toeDistance * u;
  const auto bar = [&](double a) {
    out.bars.push_back(QLineF(p + a * u + barHalf * n, p + a * u - barHalf * n));
  };
  const auto ring = [&](double a) { out.rings.push_back(p + a * u); };
  // The strokes start on the line at tip and open back toward p, ending 20 from it and 7 to either
  // side.
  const auto foot = [&](double tip) {
    out.foot.push_back(QLineF(p + tip * u, toes + toeSpread * n));
    out.foot.push_back(QLineF(p + tip * u, toes - toeSpread * n));
  };
  using C = ChatMermaidErCardinality;
  // The distances keep the marks of one end apart: a ring at 15 with radius 4 reaches 19, just
  // short of the toes at 20.
  switch (cardinality) {
  case C::exactlyOne:
    bar(17);
    bar(23);
    break;
  case C::zeroOrOne:
    ring(16);
    bar(24);
    break;
  case C::oneOrMore:
    bar(16);
    foot(26);
    break;
  case C::zeroOrMore:
    ring(15);
    foot(25);
    break;
  }
  return out;
}

} // namespace yorb::diagrams
