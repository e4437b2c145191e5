/*
 * Turns a parsed diagram into the scene that paints it, and caches that scene between calls.
 * buildDiagramScene picks the view class from the diagram's kind and falls back to the placeholder
 * panel for a kind without a branch. DiagramSceneHolder calls it only when the diagram object, the
 * text style's layout key or the direction differs from the last call, or when it holds no scene.
 * A scene made elsewhere can be put into the same cache with adopt. The two functions on kinds
 * answer whether a kind zooms and what its view is called, and the placeholder scene uses both.
 */
#include "diagrams/paint/DiagramScene.h"

#include "diagrams/paint/ChatMermaidBlockDiagramView.h"
#include "diagrams/paint/ChatMermaidClassView.h"
#include "diagrams/paint/ChatMermaidErView.h"
#include "diagrams/paint/ChatMermaidFlowchartView.h"
#include "diagrams/paint/ChatMermaidGanttView.h"
#include "diagrams/paint/ChatMermaidGitGraphView.h"
#include "diagrams/paint/ChatMermaidJourneyView.h"
#include "diagrams/paint/ChatMermaidKanbanView.h"
#include "diagrams/paint/ChatMermaidMindmapView.h"
#include "diagrams/paint/ChatMermaidPacketView.h"
#include "diagrams/paint/ChatMermaidPieView.h"
#include "diagrams/paint/ChatMermaidQuadrantView.h"
#include "diagrams/paint/ChatMermaidRadarView.h"
#include "diagrams/paint/ChatMermaidRequirementView.h"
#include "diagrams/paint/ChatMermaidSankeyView.h"
#include "diagrams/paint/ChatMermaidSequenceView.h"
#include "diagrams/paint/ChatMermaidStateView.h"
#include "diagrams/paint/ChatMermaidTimelineView.h"
#include "diagrams/paint/ChatMermaidTreemapView.h"
#include "diagrams/paint/ChatMermaidXyChartView.h"
#include "diagrams/paint/DiagramPlaceholderScene.h"
#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/parse/MermaidSequenceDiagram.h"
#include "diagrams/parse/MermaidStateDiagram.h"

namespace yorb::diagrams {

// Kinds are listed by hand and the default is false, so a newly added kind does not zoom until it
// gets a case here.
bool diagramKindZooms(ChatMermaidDiagramKind kind) {
  using K = ChatMermaidDiagramKind;
  switch (kind) {
  case K::classDiagram:
  case K::er:
  case K::flowchart:
  case K::gantt:
  case K::gitGraph:
  case K::mindmap:
  case K::sequence:
  case K::state:
    return true;
  default:
    return false;
  }
}

// Maps a kind to the name of its view class. The switch has no default, so a compiler that checks
// enum switches can point out a kind without a case; a value that matches none gives an empty
// string.
QString diagramKindViewName(ChatMermaidDiagramKind kind) {
  using K = ChatMermaidDiagramKind;
  switch (kind) {
  case K::sequence:
    return QStringLiteral("ChatMermaidSequenceView");
  case K::state:
    return QStringLiteral("ChatMermaidStateView");
  case K::gantt:
    return QStringLiteral("ChatMermaidGanttView");
  case K::classDiagram:
    return QStringLiteral("ChatMermaidClassView");
  case K::er:
    return QStringLiteral("ChatMermaidErView");
  case K::requirement:
    return QStringLiteral("ChatMermaidRequirementView");
  case K::pie:
    return QStringLiteral("ChatMermaidPieView");
  case K::mindmap:
    return QStringLiteral("ChatMermaidMindmapView");
  case K::journey:
    return QStringLiteral("ChatMermaidJourneyView");
  case K::gitGraph:
    return QStringLiteral("ChatMermaidGitGraphView");
  case K::xyChart:
    return QStringLiteral("ChatMermaidXyChartView");
  case K::timeline:
    return QStringLiteral("ChatMermaidTimelineView");
  case K::quadrant:
    return QStringLiteral("ChatMermaidQuadrantView");
  case K::sankey:
    return QStringLiteral("ChatMermaidSankeyView");
  case K::radar:
    return QStringLiteral("ChatMermaidRadarView");
  case K::kanban:
    return QStringLiteral("ChatMermaidKanbanView");
  case K::treemap:
    return QStringLiteral("ChatMermaidTreemapView");
  case K::block:
    return QStringLiteral("ChatMermaidBlockDiagramView");
  case K::packet:
    return QStringLiteral("ChatMermaidPacketView");
  case K::flowchart:
    return QStringLiteral("ChatMermaidFlowchartView");
  }
  return {};
}

// Each branch tests kind() and then downcasts with static_pointer_cast, which checks nothing at
// run time. The kind a diagram reports must therefore match its real type, and a new branch must
// pair the two correctly, or the view reads the wrong object. The cast pointer shares ownership
// with inputs.diagram, so handing it over copies no diagram data.
DiagramScenePtr buildDiagramScene(const DiagramSceneInputs& inputs) {
  // Without a diagram there is no scene at all, not even a placeholder, so callers must handle a
  // null result.
  if (!inputs.diagram) return nullptr;
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::flowchart)
    return std::make_shared<ChatMermaidFlowchartView>(
        std::static_pointer_cast<const ChatMermaidFlowchart>(inputs.diagram), inputs.textStyle,
        inputs.direction);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::sequence)
    return std::make_shared<ChatMermaidSequenceView>(
        std::static_pointer_cast<const ChatMermaidSequenceDiagram>(inputs.diagram),
        inputs.textStyle, inputs.direction);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::state)
    return std::make_shared<ChatMermaidStateView>(
        std::static_pointer_cast<const ChatMermaidStateDiagram>(inputs.diagram), inputs.textStyle,
        inputs.direction);
  // This view takes no direction, unlike the flowchart, sequence, state, class, er and mindmap
  // views. The holder still compares the direction for every kind, so a change of direction
  // rebuilds this scene too.
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::block)
    return std::make_shared<ChatMermaidBlockDiagramView>(
        std::static_pointer_cast<const ChatMermaidBlockDiagram>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::pie)
    return std::make_shared<ChatMermaidPieView>(
        std::static_pointer_cast<const ChatMermaidPieChart>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::quadrant)
    return std::make_shared<ChatMermaidQuadrantView>(
        std::static_pointer_cast<const ChatMermaidQuadrantChart>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::radar)
    return std::make_shared<ChatMermaidRadarView>(
        std::static_pointer_cast<const ChatMermaidRadarChart>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::packet)
    return std::make_shared<ChatMermaidPacketView>(
        std::static_pointer_cast<const ChatMermaidPacketDiagram>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::classDiagram)
    return std::make_shared<ChatMermaidClassView>(
        std::static_pointer_cast<const ChatMermaidClassDiagram>(inputs.diagram), inputs.textStyle,
        inputs.direction);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::er)
    return std::make_shared<ChatMermaidErView>(
        std::static_pointer_cast<const ChatMermaidErDiagram>(inputs.diagram), inputs.textStyle,
        inputs.direction);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::gitGraph)
    return std::make_shared<ChatMermaidGitGraphView>(
        std::static_pointer_cast<const ChatMermaidGitGraph>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::mindmap)
    return std::make_shared<ChatMermaidMindmapView>(
        std::static_pointer_cast<const ChatMermaidMindmap>(inputs.diagram), inputs.textStyle,
        inputs.direction);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::sankey)
    return std::make_shared<ChatMermaidSankeyView>(
        std::static_pointer_cast<const ChatMermaidSankey>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::treemap)
    return std::make_shared<ChatMermaidTreemapView>(
        std::static_pointer_cast<const ChatMermaidTreemap>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::xyChart)
    return std::make_shared<ChatMermaidXyChartView>(
        std::static_pointer_cast<const ChatMermaidXyChart>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::gantt)
    return std::make_shared<ChatMermaidGanttView>(
        std::static_pointer_cast<const ChatMermaidGantt>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::kanban)
    return std::make_shared<ChatMermaidKanbanView>(
        std::static_pointer_cast<const ChatMermaidKanban>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::timeline)
    return std::make_shared<ChatMermaidTimelineView>(
        std::static_pointer_cast<const ChatMermaidTimeline>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::journey)
    return std::make_shared<ChatMermaidJourneyView>(
        std::static_pointer_cast<const ChatMermaidJourney>(inputs.diagram), inputs.textStyle);
  if (inputs.diagram->kind() == ChatMermaidDiagramKind::requirement)
    return std::make_shared<ChatMermaidRequirementView>(
        std::static_pointer_cast<const ChatMermaidRequirementDiagram>(inputs.diagram),
        inputs.textStyle);
  // Reached by a kind that matched no branch above. The placeholder needs only the kind, not the
  // diagram's content, so no cast is made.
  return std::make_shared<DiagramPlaceholderScene>(inputs.diagram->kind(), inputs.textStyle,
                                                   inputs.direction);
}

// Returns the cached scene while its inputs are unchanged and otherwise builds a new one. The
// result is a reference to the member, so a later call to scene or adopt can change what it refers
// to; copy the pointer to keep a particular scene.
const DiagramScenePtr& DiagramSceneHolder::scene(const DiagramSceneInputs& inputs) {
  const QString styleKey = inputs.textStyle.layoutKey();
  // The diagram is compared by address, not by content: an equal diagram parsed again is a new
  // object and causes a rebuild, while one edited in place would go unnoticed. A null scene_ never
  // counts as a hit, so with no diagram each call runs the build again and raises builds_.
  if (scene_ && inputs.diagram.get() == model_ && styleKey == styleKey_ &&
      inputs.direction == direction_)
    return scene_;
  model_ = inputs.diagram.get();
  // Holding the diagram keeps its address from being reused. Otherwise a new diagram allocated at
  // the same place could match model_ and be shown with the old scene.
  keepAlive_ = inputs.diagram;
  styleKey_ = styleKey;
  direction_ = inputs.direction;
  scene_ = buildDiagramScene(inputs);
  ++builds_;
  return scene_;
}

// Stores a scene built elsewhere under the key that scene() computes, so the next scene() call
// with the same inputs returns it without building. Nothing checks that the scene really came from
// these inputs; the caller must pass the ones it was built from. Adopting a null pointer leaves
// the cache empty, and the next scene() call builds.
void DiagramSceneHolder::adopt(const DiagramSceneInputs& inputs, DiagramScenePtr scene) {
  model_ = inputs.diagram.get();
  keepAlive_ = inputs.diagram;
  styleKey_ = inputs.textStyle.layoutKey();
  direction_ = inputs.direction;
  scene_ = std::move(scene);
  // Adopted scenes count as builds too, so the counter rises whenever the held scene is replaced.
  ++builds_;
}

} // namespace yorb::diagrams
