/*
 * Turns a state diagram into boxes, transition routes and a total size. States are measured first,
 * placed in levels by the layered layout, then shifted sideways so that those in a column share a
 * centre line. Routing comes after that shift because routes start and end on the final box edges.
 * It handles transitions in diagram order while a running right and bottom extent grows, which
 * both places the lanes of upward transitions and gives the size of the canvas.
 */
#include "diagrams/paint/ChatMermaidStateLayout.h"

#include "diagrams/paint/ChatMermaidFlowRouting.h"
#include "diagrams/paint/LayeredLayout.h"
#include "diagrams/paint/MermaidColors.h"

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

// The label's text and box (zero without a text), measured once for the route and its chip.
void measureLabel(ChatMermaidStateEdgeRoute& route, const DiagramTextStyle& style,
                  Qt::LayoutDirection direction) {
  // The text is read from the route itself, so route.transition must be set before this call.
  const std::optional<QString>& label = route.transition.label;
  // A missing or blank label leaves a zero size, which routeStateTransitions later reads as having
  // no label to make room for.
  if (!label || label->trimmed().isEmpty()) {
    route.labelSize = QSizeF(0, 0);
    return;
  }
  route.label = edgeLabelText(*label, style, direction);
  // The box adds 10 to the text's width and 6 to its height: a text of 40 × 16 gets 50 × 22.
  route.labelSize = QSizeF(route.label.width() + 10, route.label.height() + 6);
}

} // namespace

ChatMermaidStateStyles ChatMermaidStateStyles::of(const DiagramTextStyle& textStyle) {
  const double base = mermaidBaseFontSize(textStyle);
  ChatMermaidStateStyles s;
  // With a base of 14, state names are set at 12 and edge labels at 13.
  s.state = textStyle.withFontSize(base - 2).withWeight(700).withLineHeight(1.18);
  s.edgeLabel = textStyle.withFontSize(base - 1).withWeight(600);
  return s;
}

ChatMermaidStateNodeBox measureStateNode(const ChatMermaidStateNode& state,
                                         const DiagramTextStyle& stateStyle,
                                         Qt::LayoutDirection direction) {
  ChatMermaidStateNodeBox box;
  switch (state.kind) {
  case ChatMermaidStateNodeKind::start:
    // Start and end markers have a fixed size and return without a label, whatever text the state
    // carries.
    box.size = QSizeF(state::startMarker, state::startMarker);
    return box;
  case ChatMermaidStateNodeKind::end:
    box.size = QSizeF(state::endMarker, state::endMarker);
    return box;
  case ChatMermaidStateNodeKind::regular:
    break;
  }
  DiagramTextOptions options;
  options.maxWidth = 200;
  options.maxLines = 3;
  options.ellipsis = QStringLiteral("...");
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  box.label = DiagramText::layout(state.label, stateStyle, options);
  // A text 50 wide gives 74, raised to 90; one of the full 200 gives 224, cut to 220.
  box.size = QSizeF(std::clamp(box.label.widestLine() + 24, 90.0, 220.0),
                    std::clamp(box.label.height() + 20, 44.0, 132.0));
  return box;
}

// Expects the boxes sorted by left edge. Each box is compared with the one before it, not with the
// first of its column, so small steps chain: three boxes each 0.9 of the tolerance further right
// form one column, though its ends lie 1.8 tolerances apart.
QList<QList<QString>> groupStateColumns(const QList<std::pair<QString, QRectF>>& sortedBoxes) {
  QList<QList<QString>> columns;
  double previousLeft = 0;
  for (const auto& [id, box] : sortedBoxes) {
    if (columns.isEmpty() || std::abs(box.left() - previousLeft) > state::columnTolerance)
      columns.push_back({});
    columns.back().push_back(id);
    previousLeft = box.left();
  }
  return columns;
}

// Moves boxes sideways only; their sizes and vertical positions stay as they were.
QHash<QString, QRectF> alignStateColumns(const QHash<QString, QRectF>& boxes) {
  QList<std::pair<QString, QRectF>> sorted;
  sorted.reserve(boxes.size());
  for (auto it = boxes.constBegin(); it != boxes.constEnd(); ++it)
    sorted.push_back({it.key(), it.value()});
  // Ties are broken by id so that the sums below always run in one order.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    // QHash iterates in no fixed order, and columns can only be found among neighbours in x.
    if (a.second.left() != b.second.left()) return a.second.left() < b.second.left();
    return a.first < b.first;
  });
  QHash<QString, QRectF> out = boxes;
  for (const QList<QString>& column : groupStateColumns(sorted)) {
    double sumLeft = 0, widest = 0;
    for (const QString& id : column) {
      sumLeft += boxes.value(id).left();
      widest = std::max(widest, boxes.value(id).width());
    }
    const double meanLeft = sumLeft / double(column.size());
    for (const QString& id : column) {
      QRectF& box = out[id];
      // Narrower boxes are centred under the widest. In a column with lefts 100 and 110 and widths
      // 90 and 120, the mean left is 105, so the boxes move to 120 and 105 and both are centred on
      // 165.
      box.moveLeft(meanLeft + (widest - box.width()) / 2);
    }
  }
  return out;
}

// The vertical distance of the centres picks the shape: top to bottom, a lane on the right for
// upward ones, or side to side when the two are nearly level. The lane index and right extent
// matter only to the upward case.
ChatMermaidStateEdgeRoute routeStateTransition(int backEdgeIndex,
                                               const DiagramTextStyle& edgeLabelStyle,
                                               const QRectF& source, const QRectF& target,
                                               Qt::LayoutDirection direction, double rightExtent,
                                               const ChatMermaidStateTransition& transition) {
  ChatMermaidStateEdgeRoute route;
  route.transition = transition;
  measureLabel(route, edgeLabelStyle, direction);
  const double lw = route.labelSize.width();
  const double lh = route.labelSize.height();
  const QRectF& F = source;
  const QRectF& T = target;
  const QPointF fc = F.center();
  const QPointF tc = T.center();
  const double gap = state::labelGap;
  if (std::abs(fc.y() - tc.y()) > state::verticalTest) {
    if (tc.y() >= fc.y()) {
      const QPointF start(fc.x(), F.bottom());
      const QPointF end(tc.x(), T.top());
      const double m = (F.bottom() + T.top()) / 2;
      if (std::abs(fc.x() - tc.x()) > state::jogTest) {
        // The jog lies halfway between the boxes. From a bottom edge at (50, 100) to a top edge at
        // (90, 160) the points are (50, 100), (50, 130), (90, 130), (90, 160).
        route.points = {start, QPointF(fc.x(), m), QPointF(tc.x(), m), end};
        // Half the label's height plus the gap puts its lower edge just above the horizontal
        // stretch.
        route.labelCenter = QPointF((fc.x() + tc.x()) / 2, m - lh / 2 - gap);
      } else {
        // Each end keeps its own centre, so the line may lean by up to jogTest.
        route.points = {start, end};
        route.labelCenter = QPointF(fc.x() + lw / 2 + gap, m);
      }
    } else {
      // Upward: a lane right of everything placed so far, one lane per back edge.
      const double x = rightExtent + state::laneOffset + state::laneStep * backEdgeIndex;
      // Leaves and enters by the right side, so the last segment runs leftward into the target.
      route.points = {QPointF(F.right(), fc.y()), QPointF(x, fc.y()), QPointF(x, tc.y()),
                      QPointF(T.right(), tc.y())};
      route.labelCenter = QPointF(x + lw / 2 + gap, (fc.y() + tc.y()) / 2);
    }
    return route;
  }
  // Side by side.
  const bool leftward = fc.x() > tc.x();
  // The facing sides are joined; with equal centres in x the transition counts as rightward.
  const QPointF start = leftward ? QPointF(F.left(), fc.y()) : QPointF(F.right(), fc.y());
  const QPointF end = leftward ? QPointF(T.right(), tc.y()) : QPointF(T.left(), tc.y());
  const double mx = (start.x() + end.x()) / 2;
  if (std::abs(fc.y() - tc.y()) > state::jogTest) {
    route.points = {start, QPointF(mx, fc.y()), QPointF(mx, tc.y()), end};
    // The label stands to the right of the vertical stretch, clear of it by the gap.
    route.labelCenter = QPointF(mx + lw / 2 + gap, (fc.y() + tc.y()) / 2);
  } else {
    route.points = {start, end};
    route.labelCenter = QPointF(mx, fc.y() - lh / 2 - gap);
  }
  return route;
}

ChatMermaidStateEdgeRoute routeStateSelfLoop(const DiagramTextStyle& edgeLabelStyle,
                                             const QRectF& box, int loopIndex,
                                             Qt::LayoutDirection direction,
                                             const ChatMermaidStateTransition& transition) {
  ChatMermaidStateEdgeRoute route;
  route.transition = transition;
  measureLabel(route, edgeLabelStyle, direction);
  const QPointF c = box.center();
  // Later loops of a state wrap around the earlier ones. For a box from x 100 to 200 with its top
  // at 50, loop 0 turns at x 242 and y 24, loop 1 at x 254 and y 14.
  const double x = box.right() + 42 + 12.0 * loopIndex;
  const double y = box.top() - 26 - 10.0 * loopIndex;
  // The loop comes down right of the centre, by at most a third of the width, so it still lands on
  // the top edge of a narrow marker. A box 100 wide uses 14, one 18 wide uses 6.
  const double e = c.x() + std::min(box.width() / 3, 14.0);
  route.points = {QPointF(box.right(), c.y() - 4), QPointF(x, c.y() - 4), QPointF(x, y),
                  QPointF(e, y), QPointF(e, box.top())};
  route.labelCenter = QPointF((x + e) / 2, y - route.labelSize.height() / 2 - state::labelGap);
  return route;
}

ChatMermaidStateRouting routeStateTransitions(const QHash<QString, QRectF>& boxes,
                                              const QList<ChatMermaidStateTransition>& transitions,
                                              const DiagramTextStyle& edgeLabelStyle,
                                              Qt::LayoutDirection direction) {
  ChatMermaidStateRouting out;
  // References into the result, so the extents are kept up to date there as the routes are added.
  double& right = out.right;
  double& bottom = out.bottom;
  for (const QRectF& box : std::as_const(boxes)) {
    right = std::max(right, box.right());
    bottom = std::max(bottom, box.bottom());
  }

  int backEdges = 0;
  QHash<QString, int> loops;
  for (const ChatMermaidStateTransition& t : transitions) {
    const auto from = boxes.constFind(t.from);
    const auto to = boxes.constFind(t.to);
    // A transition that names a state without a box is dropped, so there can be fewer routes than
    // transitions.
    if (from == boxes.constEnd() || to == boxes.constEnd()) continue;
    ChatMermaidStateEdgeRoute route;
    if (t.from == t.to) {
      // QHash creates a missing count as 0, so the first loop of a state has index 0.
      int& index = loops[t.from];
      route = routeStateSelfLoop(edgeLabelStyle, *from, index, direction, t);
      ++index;
    } else {
      // Every upward transition takes the next lane index, also one routed side by side.
      int index = 0;
      if (to->center().y() < from->center().y()) index = backEdges++;
      // The right extent passed here includes the earlier routes and labels but not this one, so
      // the order of transitions decides how far out a lane lies.
      route = routeStateTransition(index, edgeLabelStyle, *from, *to, direction, right, t);
    }
    for (const QPointF& p : route.points) {
      right = std::max(right, p.x() + state::extentMargin);
      bottom = std::max(bottom, p.y() + state::extentMargin);
    }
    if (!route.labelSize.isEmpty()) {
      // The whole width is added to the centre, which leaves half a label of room past its edge:
      // centre 300 and width 50 reserve up to 350 before the margin.
      right =
          std::max(right, route.labelCenter.x() + route.labelSize.width() + state::extentMargin);
      bottom =
          std::max(bottom, route.labelCenter.y() + route.labelSize.height() + state::extentMargin);
    }
    out.routes.push_back(std::move(route));
  }
  return out;
}

ChatMermaidStateLayout layoutStateDiagram(const QMarginsF& padding,
                                          const ChatMermaidStateDiagram& diagram,
                                          const ChatMermaidStateStyles& styles,
                                          Qt::LayoutDirection direction) {
  ChatMermaidStateLayout out;
  LayeredLayout graph;
  QHash<QString, int> nodeOf;
  QList<QString> ids;
  QList<QSizeF> sizes;
  for (const ChatMermaidStateNode& s : diagram.states) {
    // The first state with an id wins; later ones with the same id are ignored.
    if (nodeOf.contains(s.id)) continue;
    ChatMermaidStateNodeBox measured = measureStateNode(s, styles.state, direction);
    // The ids and sizes are appended in step with the nodes, because the positions are matched to
    // them by index below.
    nodeOf.insert(s.id, graph.addNode(measured.size));
    ids.push_back(s.id);
    sizes.push_back(measured.size);
    if (s.kind == ChatMermaidStateNodeKind::regular) out.labels.insert(s.id, measured.label);
  }
  for (const ChatMermaidStateTransition& t : diagram.transitions) {
    const auto from = nodeOf.constFind(t.from);
    const auto to = nodeOf.constFind(t.to);
    // Self-transitions never reach the layered layout; they are loops drawn afterwards.
    if (from == nodeOf.constEnd() || to == nodeOf.constEnd() || *from == *to) continue;
    graph.addEdge(*from, *to);
  }
  LayeredLayoutConfig config;
  config.nodeSeparation = state::nodeSeparation;
  config.levelSeparation = state::levelSeparation;
  config.iterations = state::iterations;
  config.orientation = LayeredOrientation::topBottom;
  // The left and top padding enter here as a shift, so box and route coordinates already include
  // them; the size at the end adds just the right and bottom.
  config.shift = QPointF(padding.left(), padding.top());
  const std::vector<QPointF> positions = graph.run(config);
  QHash<QString, QRectF> placed;
  for (qsizetype i = 0; i < ids.size(); ++i)
    placed.insert(ids[i], QRectF(positions[std::size_t(i)], sizes[i]));
  out.boxes = alignStateColumns(placed);

  ChatMermaidStateRouting routing =
      routeStateTransitions(out.boxes, diagram.transitions, styles.edgeLabel, direction);
  out.routes = std::move(routing.routes);
  out.size = QSizeF(routing.right + padding.right(), routing.bottom + padding.bottom());
  return out;
}

} // namespace yorb::diagrams
