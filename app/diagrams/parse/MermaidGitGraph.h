#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

struct ChatMermaidGitEvent {
  QString id;     // as written, else "c" + the automatic counter
  QString branch; // current when the event was written
  std::optional<QString> tag;
  std::optional<QString> mergedBranch; // present exactly for a merge
  bool isMerge() const { return mergedBranch.has_value(); }
  bool operator==(const ChatMermaidGitEvent&) const = default;
};

class ChatMermaidGitGraph final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::gitGraph;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidGitEvent> events; // in text order
  QStringList branches;              // "main" first, then by first mention
};

namespace MermaidParser {

// A painter draws a lane per branch across every commit: longer histories and more branches are
// rejected rather than drawn.
inline constexpr int kMaxGitEvents = 10000;
inline constexpr int kMaxGitBranches = 256;

// The diagram lines, header first, as a ChatMermaidGitGraph.
ChatMermaidParseResult parseGitGraph(const QStringList& lines);

} // namespace MermaidParser

} // namespace yorb::diagrams
