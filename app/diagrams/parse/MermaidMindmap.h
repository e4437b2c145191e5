#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"
#include "diagrams/parse/MermaidNodeRef.h"

#include <QList>
#include <QString>

namespace yorb::diagrams {

struct ChatMermaidMindmapNode {
  QString label; // without the shape brackets; may be empty
  // circle, rounded, rectangle or hexagon
  ChatMermaidNodeShape shape = ChatMermaidNodeShape::rounded;
  QList<ChatMermaidMindmapNode> children; // in text order
  bool operator==(const ChatMermaidMindmapNode&) const = default;
};

class ChatMermaidMindmap final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::mindmap;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  ChatMermaidMindmapNode root;
};

// One node line: its indentation (white-space characters, a tab counting 1) and trimmed text.
struct MermaidMindmapEntry {
  qsizetype indent = 0;
  QString text;
};

namespace MermaidParser {

// Levels of nesting a mindmap may have; deeper trees are rejected rather than handed to a
// painter (and to the recursive copies and destructors of the model).
inline constexpr int kMaxMindmapDepth = 64;

// The text from the header line "mindmap" on, as a ChatMermaidMindmap.
ChatMermaidParseResult parseMindmap(const QString& text);

// A node text without a leading "root", its shape brackets giving the shape.
ChatMermaidMindmapNode parseMindmapNodeText(QStringView text);

// The subtree of entries[index]: the run of deeper entries after it, where the children sit at
// the indentation of the entry right after it and entries at any other deeper indentation drop
// out with everything below them. None when the tree nests deeper than kMaxMindmapDepth.
std::optional<ChatMermaidMindmapNode> buildMindmapNode(const QList<MermaidMindmapEntry>& entries,
                                                       qsizetype index);

} // namespace MermaidParser

} // namespace yorb::diagrams
