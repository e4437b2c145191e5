#pragma once

#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/parse/MermaidErDiagram.h"

#include <QHash>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace yorb::diagrams {

// Where the entities of an ER diagram go: boxes 42 high on a fixed grid of at most four columns,
// 190 apart and 98 apart. The pitch does not follow the widths, so a box wider than 190 reaches
// into its right neighbour.
struct ChatMermaidErLayout {
  static constexpr int maxColumns = 4;
  static constexpr double columnPitch = 190.0;
  static constexpr double rowPitch = 98.0;
  static constexpr double boxHeight = 42.0;
  static constexpr double minBoxWidth = 110.0;
  static constexpr double boxInsets = 28.0;
  static constexpr double margin = 24.0;
  static constexpr double maxViewportHeight = 380.0;

  QHash<QString, QPointF> positions; // top-left corner by entity name
  QHash<QString, double> widths;
  int columns = 1;
  QSizeF contentSize;
  double viewportHeight = 1.0;

  static ChatMermaidErLayout compute(const ChatMermaidErDiagram& diagram,
                                     const DiagramTextStyle& nameStyle,
                                     Qt::LayoutDirection direction);

  // The centre of an entity's box; none for a name without one.
  std::optional<QPointF> centre(const QString& name) const;
};

// The crow's-foot marks of one cardinality at end `p` of the line toward `q`, measured from `p`:
// bars and foot strokes as segments, rings (radius 4) by centre. Nothing for a line of no length.
struct ChatMermaidErMarks {
  static constexpr double barHalf = 6.0;
  static constexpr double toeSpread = 7.0;
  static constexpr double toeDistance = 20.0;
  static constexpr double ringRadius = 4.0;

  QList<QLineF> bars;
  QList<QLineF> foot;
  QList<QPointF> rings;

  static ChatMermaidErMarks of(QPointF p, QPointF q, ChatMermaidErCardinality cardinality);
};

} // namespace yorb::diagrams
