#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

struct ChatMermaidKanbanCard {
  QString title;
  std::optional<QString> assigned;
  std::optional<QString> ticket;
  std::optional<QString> priority;
  bool operator==(const ChatMermaidKanbanCard&) const = default;
};

struct ChatMermaidKanbanColumn {
  QString title;
  QList<ChatMermaidKanbanCard> cards; // in text order, possibly empty
  bool operator==(const ChatMermaidKanbanColumn&) const = default;
};

class ChatMermaidKanban final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::kanban;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidKanbanColumn> columns; // in text order
};

// A column or card text: `id[Title]`, or a plain text that is both.
struct MermaidKanbanItem {
  QString id;
  QString title;
};

namespace MermaidParser {

// The diagram lines, header first, as a ChatMermaidKanban.
ChatMermaidParseResult parseKanban(const QStringList& lines);

std::optional<MermaidKanbanItem> parseKanbanItem(QStringView text);
// A card text with an optional trailing "@{ key: value, ... }"; none for an empty card text.
std::optional<ChatMermaidKanbanCard> parseKanbanCard(QStringView text);
// The text inside "@{" and "}": comma-separated "key: value" pairs, values unquoted.
QHash<QString, QString> parseKanbanMetadata(QStringView text);

} // namespace MermaidParser

} // namespace yorb::diagrams
