#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::diagrams {

struct ChatMermaidTimelinePeriod {
  QString label;      // not empty
  QStringList events; // in text order, no empty entries
  bool operator==(const ChatMermaidTimelinePeriod&) const = default;
};

struct ChatMermaidTimelineSection {
  QString name; // empty for the periods before the first "section" line
  QList<ChatMermaidTimelinePeriod> periods;
  bool operator==(const ChatMermaidTimelineSection&) const = default;
};

class ChatMermaidTimeline final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::timeline;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QList<ChatMermaidTimelineSection> sections; // only those that hold a period
};

namespace MermaidParser {

// The diagram lines of a timeline, header first.
ChatMermaidParseResult parseTimeline(const QStringList& lines);

} // namespace MermaidParser

} // namespace yorb::diagrams
