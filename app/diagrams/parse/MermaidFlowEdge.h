#pragma once

#include "diagrams/parse/MermaidTextCursor.h"

#include <QString>

#include <optional>

namespace yorb::diagrams {

// Line and head of a flowchart edge. Dotted and thick lines without a head are `solidLine`.
enum class ChatMermaidEdgeStyle {
  solidArrow,
  dashedArrow,
  thickArrow,
  solidLine,
  circle,
  cross,
};

// An arrow as read: its style and optional label.
struct ChatMermaidEdgeKind {
  ChatMermaidEdgeStyle style = ChatMermaidEdgeStyle::solidArrow;
  std::optional<QString> label;
};

// Reads the arrows of one statement. It remembers how far it has searched the statement for the
// end of an in-arrow label, so that a statement with many arrows is read in linear time; use one
// reader per statement text.
class MermaidEdgeReader {
public:
  // The arrow at the cursor (moved past it and the blanks after it), or none.
  std::optional<ChatMermaidEdgeKind> read(MermaidTextCursor& cursor);

private:
  struct Scan {
    qsizetype from = -1; // searched from here...
    qsizetype hit = -1;  // ...and found this (-1: nothing up to the end)
  };
  std::optional<ChatMermaidEdgeKind> readLabelledArrow(MermaidTextCursor& cursor, int form);
  qsizetype firstTail(QStringView s, int form, qsizetype from);
  qsizetype firstPipe(QStringView s, qsizetype from);

  Scan tails_[3];
  Scan pipes_;
};

namespace MermaidParser {
// One arrow at the cursor; see MermaidEdgeReader.
std::optional<ChatMermaidEdgeKind> parseEdge(MermaidTextCursor& cursor);
} // namespace MermaidParser

} // namespace yorb::diagrams
