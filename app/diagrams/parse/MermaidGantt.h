#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace yorb::text {
class EcmaRegex;
}

namespace yorb::diagrams {

// Date-times are UTC for dates written year-month-day and local time for bare day numbers.
// Days are calendar days: a local-time task still starts and ends at midnight across a
// daylight-saving change.
struct ChatMermaidGanttTask {
  std::optional<QString> id; // matches ganttTaskIdPattern()
  QString name;              // never empty
  QDateTime start;
  qint64 durationDays = 1; // at least 1
  QDateTime endDate() const { return start.addDays(durationDays); }
  bool operator==(const ChatMermaidGanttTask&) const = default;
};

struct ChatMermaidGanttSection {
  QString name; // empty for the tasks before the first "section"
  int order = 0;
  QList<ChatMermaidGanttTask> tasks; // may be empty
  bool operator==(const ChatMermaidGanttSection&) const = default;
};

class ChatMermaidGantt final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::gantt;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QString axisFormat; // strftime-like placeholders, "%m-%d" unless given
  QDateTime start;    // earliest task start
  QDateTime end;      // latest task end
  QList<ChatMermaidGanttSection> sections;
};

// A task line as read, before "after" references are resolved: exactly one of start and afterId.
struct ChatMermaidGanttPendingTask {
  std::optional<QString> id;
  QString name;
  std::optional<QDateTime> start;
  std::optional<QString> afterId;
  qint64 durationDays = 1;
  bool operator==(const ChatMermaidGanttPendingTask&) const = default;
};

// "^[A-Za-z0-9_.-]+$"
const text::EcmaRegex& ganttTaskIdPattern();

namespace MermaidParser {

// The diagram lines (header first) of a "gantt".
ChatMermaidParseResult parseGantt(const QStringList& lines);
// One trimmed task line ("name: [status, ...] [id,] start, length"), or none.
std::optional<ChatMermaidGanttPendingTask> parseGanttTask(QStringView line);
// "36h", "2d", "1w", "1M", "1y" or a bare number as whole days (at least 1), or none.
std::optional<qint64> parseGanttDuration(QStringView text);
// "YYYY-MM-DD" as 00:00 UTC of that calendar day, or none.
std::optional<QDateTime> parseGanttDate(QStringView text);

} // namespace MermaidParser

} // namespace yorb::diagrams
