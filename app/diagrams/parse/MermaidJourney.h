#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::diagrams {

struct ChatMermaidJourneyTask {
  QString name;
  int score = 1;      // 1..5
  QStringList actors; // trimmed, no empty entries
  bool operator==(const ChatMermaidJourneyTask&) const = default;
};

struct ChatMermaidJourneySection {
  QString name; // empty for the tasks before the first "section" line
  QList<ChatMermaidJourneyTask> tasks;
  bool operator==(const ChatMermaidJourneySection&) const = default;
};

class ChatMermaidJourney final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::journey;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QList<ChatMermaidJourneySection> sections; // in text order, also those without tasks
};

namespace MermaidParser {

// The diagram lines of a user journey, header first.
ChatMermaidParseResult parseJourney(const QStringList& lines);

} // namespace MermaidParser

} // namespace yorb::diagrams
