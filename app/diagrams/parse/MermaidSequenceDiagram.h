#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

namespace yorb::diagrams {

enum class ChatMermaidSequenceMessageStyle { solidArrow, dashedArrow, solidLine, dashedLine };
enum class ChatMermaidSequenceNotePosition { leftOf, rightOf, over };
enum class ChatMermaidSequenceGroupKind { loop, alt, opt, par, critical, breakBlock };

struct ChatMermaidSequenceParticipant {
  QString id;
  QString label; // the id unless a declaration gave another
  int order = 0; // rank of the first mention
  bool isActor = false;
  bool operator==(const ChatMermaidSequenceParticipant&) const = default;
};

struct ChatMermaidSequenceMessage {
  QString from;
  QString to;
  QString text; // trimmed, not empty
  ChatMermaidSequenceMessageStyle style = ChatMermaidSequenceMessageStyle::solidArrow;
  bool operator==(const ChatMermaidSequenceMessage&) const = default;
};

struct ChatMermaidSequenceNote {
  ChatMermaidSequenceNotePosition position = ChatMermaidSequenceNotePosition::over;
  QStringList participantIds; // not empty, as written
  QString text;
  bool operator==(const ChatMermaidSequenceNote&) const = default;
};

struct ChatMermaidSequenceGroup {
  ChatMermaidSequenceGroupKind kind = ChatMermaidSequenceGroupKind::loop;
  QString label; // trimmed, not empty
  bool operator==(const ChatMermaidSequenceGroup&) const = default;
};

struct ChatMermaidSequenceDivider {
  QString label;
  bool operator==(const ChatMermaidSequenceDivider&) const = default;
};

struct ChatMermaidSequenceGroupEnd {
  bool operator==(const ChatMermaidSequenceGroupEnd&) const = default;
};

// One row of the diagram, top to bottom.
using ChatMermaidSequenceItem =
    std::variant<ChatMermaidSequenceMessage, ChatMermaidSequenceNote, ChatMermaidSequenceGroup,
                 ChatMermaidSequenceDivider, ChatMermaidSequenceGroupEnd>;

class ChatMermaidSequenceDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::sequence;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidSequenceParticipant> participants; // by order
  QList<ChatMermaidSequenceItem> items;               // in text order
};

namespace MermaidParser {

// The diagram lines (header first) of a "sequenceDiagram".
ChatMermaidParseResult parseSequence(const QStringList& lines);

struct SequenceMessageMatch {
  QStringView from;
  QStringView arrow;
  QStringView to; // with its activation sign, as written
  QStringView text;
};

// "^([^\s]+?)\s*(-->>|->>|-->|->)\s*([^\s]+)\s*:\s*(.+)$" on a trimmed line, matched in one pass
// with the groups a backtracking matcher would give.
std::optional<SequenceMessageMatch> matchSequenceMessage(QStringView line);

} // namespace MermaidParser

} // namespace yorb::diagrams
