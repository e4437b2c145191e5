#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"
#include "diagrams/parse/MermaidFlowEdge.h"
#include "diagrams/parse/MermaidNodeRef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

// topDown and bottomTop are vertical layouts, leftRight and rightLeft horizontal.
enum class ChatMermaidFlowDirection { topDown, bottomTop, leftRight, rightLeft };

struct ChatMermaidFlowNode {
  QString id;
  QString label; // may hold "\n" line breaks; the id when no label was given
  ChatMermaidNodeShape shape = ChatMermaidNodeShape::rectangle;
  int order = 0;                    // rank of the first mention
  std::optional<quint32> fillColor; // 0xAARRGGBB
  std::optional<quint32> strokeColor;
  std::optional<quint32> textColor;
  bool operator==(const ChatMermaidFlowNode&) const = default;
};

struct ChatMermaidFlowEdge {
  QString from; // a node id, or a subgraph id
  QString to;
  std::optional<QString> label;
  ChatMermaidEdgeStyle style = ChatMermaidEdgeStyle::solidArrow;
  bool operator==(const ChatMermaidFlowEdge&) const = default;
};

struct ChatMermaidSubgraph {
  QString id; // given, or "_subgraph_" + order
  QString title;
  int order = 0;       // index of the "subgraph" statement, comments not counted
  int depth = 0;       // subgraphs open when this one opened
  QStringList nodeIds; // first-mention order, also of nested subgraphs' nodes
  bool operator==(const ChatMermaidSubgraph&) const = default;
};

class ChatMermaidFlowchart final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::flowchart;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  ChatMermaidFlowDirection direction = ChatMermaidFlowDirection::topDown;
  QList<ChatMermaidFlowNode> nodes;     // by order
  QList<ChatMermaidFlowEdge> edges;     // as the statements create them
  QList<ChatMermaidSubgraph> subgraphs; // by order
};

namespace MermaidParser {

// "(flowchart|graph) <direction>" without regard to case; the direction goes to `direction`.
bool isFlowchartHeader(QStringView statement, ChatMermaidFlowDirection* direction = nullptr);

// The statements of a flowchart, the header statement first, as a ChatMermaidFlowchart.
ChatMermaidParseResult parseFlowchart(const QStringList& statements);

} // namespace MermaidParser

} // namespace yorb::diagrams
