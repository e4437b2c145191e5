#pragma once

#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/parse/MermaidStateDiagram.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace yorb::diagrams {

// The two text styles of a state diagram, each the block's style with a few attributes replaced
// (base = mermaidBaseFontSize).
struct ChatMermaidStateStyles {
  DiagramTextStyle state;     // base − 2, weight 700, line height 1.18: state names
  DiagramTextStyle edgeLabel; // base − 1, weight 600: transition labels

  static ChatMermaidStateStyles of(const DiagramTextStyle& textStyle);
};

// A routed transition: an orthogonal polyline of 2, 4 or 5 points from the source box to the
// target box, and its label box (zero size without a label). The label is measured once, here;
// its chip is drawn from this layout.
struct ChatMermaidStateEdgeRoute {
  ChatMermaidStateTransition transition;
  QList<QPointF> points;
  QPointF labelCenter;
  QSizeF labelSize;
  DiagramTextLayout label; // edge label style, wrapped at 220, centred
  QRectF labelBox() const {
    return {labelCenter.x() - labelSize.width() / 2, labelCenter.y() - labelSize.height() / 2,
            labelSize.width(), labelSize.height()};
  }
};

struct ChatMermaidStateNodeBox {
  QSizeF size;
  DiagramTextLayout label; // regular states only: at most 3 lines, at most 200 wide, centred
};

// A state diagram laid out once; painters only read it.
struct ChatMermaidStateLayout {
  QSizeF size;
  QHash<QString, QRectF> boxes;             // every state, by id
  QHash<QString, DiagramTextLayout> labels; // regular states, by id
  QList<ChatMermaidStateEdgeRoute> routes;  // in transition order, self-transitions included
};

namespace state {
inline constexpr double nodeSeparation = 92;
inline constexpr double levelSeparation = 42;
inline constexpr int iterations = 10;
inline constexpr double startMarker = 18;
inline constexpr double endMarker = 24;
inline constexpr double columnTolerance = 1;
inline constexpr double verticalTest = 12;
inline constexpr double jogTest = 1;
inline constexpr double labelGap = 6;
inline constexpr double laneOffset = 44;
inline constexpr double laneStep = 30;
inline constexpr double extentMargin = 20;
} // namespace state

ChatMermaidStateNodeBox measureStateNode(const ChatMermaidStateNode& state,
                                         const DiagramTextStyle& stateStyle,
                                         Qt::LayoutDirection direction);

// Columns of boxes sorted by their left edge: a box more than 1 right of the previous one starts
// a new column.
QList<QList<QString>> groupStateColumns(const QList<std::pair<QString, QRectF>>& sortedBoxes);
// Centres each column's boxes on one axis: mean left edge + widest width / 2.
QHash<QString, QRectF> alignStateColumns(const QHash<QString, QRectF>& boxes);

ChatMermaidStateEdgeRoute routeStateTransition(int backEdgeIndex,
                                               const DiagramTextStyle& edgeLabelStyle,
                                               const QRectF& source, const QRectF& target,
                                               Qt::LayoutDirection direction, double rightExtent,
                                               const ChatMermaidStateTransition& transition);
ChatMermaidStateEdgeRoute routeStateSelfLoop(const DiagramTextStyle& edgeLabelStyle,
                                             const QRectF& box, int loopIndex,
                                             Qt::LayoutDirection direction,
                                             const ChatMermaidStateTransition& transition);

// The routes of every transition whose two states have boxes, and the extents they reach:
// the largest right and bottom edges of the boxes, every route point + 20 and every label's
// centre + its size + 20. Upward transitions take lane indexes 0, 1, ... in order, also those
// that end up routed side by side; each self-transition of a state takes the next loop index.
struct ChatMermaidStateRouting {
  QList<ChatMermaidStateEdgeRoute> routes;
  double right = 0;
  double bottom = 0;
};
ChatMermaidStateRouting routeStateTransitions(const QHash<QString, QRectF>& boxes,
                                              const QList<ChatMermaidStateTransition>& transitions,
                                              const DiagramTextStyle& edgeLabelStyle,
                                              Qt::LayoutDirection direction);

// Pure; text is measured at text scale 1.0.
ChatMermaidStateLayout layoutStateDiagram(const QMarginsF& padding,
                                          const ChatMermaidStateDiagram& diagram,
                                          const ChatMermaidStateStyles& styles,
                                          Qt::LayoutDirection direction);

} // namespace yorb::diagrams
