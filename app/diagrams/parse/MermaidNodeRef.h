#pragma once

#include "diagrams/parse/MermaidTextCursor.h"

#include <QString>

#include <optional>

namespace yorb::diagrams {

enum class ChatMermaidNodeShape {
  rectangle,
  rounded,
  stadium,
  subroutine,
  cylindrical,
  circle,
  diamond,
  hexagon,
};

// One node reference as written: an id with an optional shape bracket or attribute block.
struct ChatMermaidNodeRef {
  QString id;
  std::optional<QString> label;
  std::optional<ChatMermaidNodeShape> shape;
  bool bare = true;                 // neither a shape bracket nor an attribute block
  std::optional<QString> className; // from ":::"
};

namespace MermaidParser {

// Reads a node reference at the cursor and moves past it (and past the blanks after a bare id);
// none when there is no identifier or a shape bracket is not closed.
std::optional<ChatMermaidNodeRef> parseNodeRef(MermaidTextCursor& cursor);

// The shape of an attribute block's "shape:" name; `rectangle` for an unknown one.
ChatMermaidNodeShape nodeShapeFromName(QStringView name);

// An identifier character: ASCII letter or digit, "_" or anything above U+007F.
constexpr bool isIdentifierChar(QChar c) noexcept {
  return isRegexWordChar(c) || c.unicode() > 0x7F;
}

// An identifier at the cursor (moved past it): identifier characters, and "-" or "." directly
// followed by one. Empty when there is none.
QString readIdentifier(MermaidTextCursor& cursor);

} // namespace MermaidParser

} // namespace yorb::diagrams
