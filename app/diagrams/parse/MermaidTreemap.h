#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

struct ChatMermaidTreemapNode {
  QString label;    // not empty
  double value = 0; // a leaf's written value (0 when none), a branch's sum over its children
  bool isLeaf = true;
  QList<ChatMermaidTreemapNode> children;
  bool operator==(const ChatMermaidTreemapNode&) const = default;
};

class ChatMermaidTreemap final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::treemap;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidTreemapNode> roots; // in text order
};

// One treemap line read: its label and the value written after a colon, if any.
struct MermaidTreemapLine {
  QString label;
  std::optional<double> value;
};

namespace MermaidParser {

// Levels of nesting a treemap may have; deeper forests are rejected.
inline constexpr int kMaxTreemapDepth = 64;

// The diagram lines, header first, as a ChatMermaidTreemap.
ChatMermaidParseResult parseTreemap(const QStringList& lines);

// `Label`, `Label: 12`, `"Label": 1,234.5`, each with an optional trailing ":::class"; none for
// a line without a label.
std::optional<MermaidTreemapLine> parseTreemapLine(QStringView line);

// Digits with "," group separators and one optional decimal point; none when it does not read.
std::optional<double> parseTreemapNumber(QStringView text);

} // namespace MermaidParser

} // namespace yorb::diagrams
