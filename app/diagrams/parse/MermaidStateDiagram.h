#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace yorb::diagrams {

enum class ChatMermaidStateNodeKind { regular, start, end };

struct ChatMermaidStateNode {
  QString id;    // "__state_start__" and "__state_end__" for the two pseudo-states
  QString label; // the id unless declared; empty for the pseudo-states
  ChatMermaidStateNodeKind kind = ChatMermaidStateNodeKind::regular;
  int order = 0; // rank of the first mention
  bool operator==(const ChatMermaidStateNode&) const = default;
};

struct ChatMermaidStateTransition {
  QString from;
  QString to;
  std::optional<QString> label; // trimmed, never empty
  bool operator==(const ChatMermaidStateTransition&) const = default;
};

// A flat state diagram: composite states are read as if their states stood at the top level.
class ChatMermaidStateDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::state;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidStateNode> states;            // by order
  QList<ChatMermaidStateTransition> transitions; // in text order
};

namespace MermaidParser {

// The diagram lines (header first) of a "stateDiagram" / "stateDiagram-v2".
ChatMermaidParseResult parseStateDiagram(const QStringList& lines);

struct StateTransitionMatch {
  QStringView from;
  QStringView to;
  std::optional<QStringView> label; // untrimmed; none when there is no ":"
};

// "^(\[\*\]|[^\s]+)\s*-->\s*(\[\*\]|[^\s]+)(?:\s*:\s*(.*))?$" on a trimmed line, matched in one
// pass with the groups a backtracking matcher would give.
std::optional<StateTransitionMatch> matchStateTransition(QStringView line);

} // namespace MermaidParser

} // namespace yorb::diagrams
