#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"
#include "diagrams/parse/MermaidNodeRef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

struct ChatMermaidBlock {
  QString id;    // "_space_" + the token's order number for a space
  QString label; // empty for a space
  ChatMermaidNodeShape shape = ChatMermaidNodeShape::rectangle;
  int span = 1; // columns of the parent grid covered; always 1 for a group
  bool isSpace = false;
  bool isGroup = false;
  int columns = 1;                  // of a group's own grid
  QList<ChatMermaidBlock> children; // a group's blocks in text order
  bool operator==(const ChatMermaidBlock&) const = default;
};

struct ChatMermaidBlockEdge {
  QString from; // as written; need not name a declared block
  QString to;
  std::optional<QString> label;
  bool operator==(const ChatMermaidBlockEdge&) const = default;
};

class ChatMermaidBlockDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::block;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  int columns = 1;                   // of the top-level grid
  QList<ChatMermaidBlock> blocks;    // top level, in text order
  QList<ChatMermaidBlockEdge> edges; // in text order
};

namespace MermaidParser {

// What a painter is asked to lay out at most: wider grids, wider blocks and deeper groups are
// rejected with an error text.
inline constexpr int kMaxBlockColumns = 256;
inline constexpr int kMaxBlockSpan = 256;
inline constexpr int kMaxBlockDepth = 64;

// The diagram lines, header first, as a ChatMermaidBlockDiagram.
ChatMermaidParseResult parseBlock(const QStringList& lines);

// A block line's tokens: split at blanks and tabs outside double quotes and brackets.
QStringList splitBlockTokens(QStringView line);

// `space`, `space:2`, `id`, `id["label"]`, `id(label):3`, ... with `order` numbering a space;
// none for an empty token. A span above kMaxBlockSpan comes back as kMaxBlockSpan + 1.
std::optional<ChatMermaidBlock> parseBlockToken(QStringView token, qsizetype order);

// `a --> b`, `a --- b`, `a -- label --> b`; none for any other line.
std::optional<ChatMermaidBlockEdge> parseBlockEdge(QStringView line);

} // namespace MermaidParser

} // namespace yorb::diagrams
