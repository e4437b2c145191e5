/*
 * Reads a gantt diagram in two passes. parseGantt sorts the lines into sections and turns each
 * task line into a pending task, which may name another task instead of a start date. resolve()
 * then walks the tasks in text order, fixes their starts and ends, and finds the range of the
 * whole chart. One unreadable or unresolvable task fails the whole parse.
 */
#include "diagrams/parse/MermaidGantt.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidTextCursor.h"

#include <QHash>

#include <limits>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;
using Pending = ChatMermaidGanttPendingTask;

namespace {

// Task ends farther than this from 1 January 2000 (some 2.7 million years) end the parse: such
// a chart shows nothing, and the sums of day counts stay far inside what QDateTime holds.
constexpr qint64 kDayRange = 1'000'000'000;
// The Julian day of 1 January 2000, so that plusDays measures its range equally far to both sides
// of that date.
constexpr qint64 kJulianDay2000 = 2451545;

// A whole number of 0 or more, as written without a unit.
std::optional<qint64> wholeNumber(QStringView text) {
  bool ok = false;
  const qint64 n = text.toLongLong(&ok, 10);
  if (!ok || n < 0) return std::nullopt;
  return n;
}

// `t` plus `days` calendar days, or none beyond the range above.
std::optional<QDateTime> plusDays(const QDateTime& t, qint64 days) {
  const qint64 offset = t.date().toJulianDay() - kJulianDay2000;
  // `days` is tested alone first, because parseGanttDuration can return numbers near the limit of
  // qint64 and the sum would overflow.
  if (days > kDayRange || offset + days > kDayRange || offset + days < -kDayRange)
    return std::nullopt;
  const QDateTime end = t.addDays(days);
  return end.isValid() ? std::optional(end) : std::nullopt;
}

// Whole calendar days from `from` to `to`, truncated towards zero; 0 when `to` is not later.
// Counted in calendar days of `from`'s own time base (estimated from the dates, then checked
// against the instants), so that a local day that daylight saving makes 23 or 25 hours long
// still counts as one day.
qint64 wholeDaysBetween(const QDateTime& from, const QDateTime& to) {
  if (to <= from) return 0;
  // The dates can only be compared in one time base: a start given as a bare number is local time,
  // while a written end date is UTC.
  const QDateTime same = from.timeSpec() == Qt::UTC ? to.toUTC() : to.toLocalTime();
  qint64 d = qMax<qint64>(0, from.date().daysTo(same.date()));
  // The estimate can be off when the times of day differ. From 1 January 00:00 to 3 January 12:00
  // it is 2 and stays, but with `from` at 18:00 on the first day it drops to 1.
  while (d > 0 && from.addDays(d) > to)
    --d;
  while (from.addDays(d + 1) <= to)
    ++d;
  return d;
}

bool isStatusWord(QStringView piece) {
  const QString lower = piece.toString().toLower();
  return lower == u"active" || lower == u"done" || lower == u"crit" || lower == u"milestone";
}

bool isIgnoredKeyword(QStringView line) {
  const QStringView word = leadingWord(line);
  for (QStringView k : {u"excludes", u"todayMarker", u"tickInterval", u"weekday", u"weekend",
                        u"displayMode", u"compact"}) {
    if (word == k) return true;
  }
  return false;
}

// The tasks of one section as read, in text order.
struct SectionDraft {
  QString name;
  QList<std::pair<Pending, QString>> tasks; // with its line, for errors found on resolution
};

// Needs pending tasks with either a start or an afterId, as parseGanttTask makes them. Sections
// may stay empty, but at least one task must exist.
ChatMermaidParseResult resolve(const QString& title, const QString& axisFormat,
                               const QList<SectionDraft>& drafts) {
  if (drafts.isEmpty()) return ChatMermaidParseResult::failure(u"gantt has no sections"_s);
  auto gantt = std::make_shared<ChatMermaidGantt>();
  gantt->title = title;
  gantt->axisFormat = axisFormat;
  // Ends of the tasks handled so far that have an id. "after" therefore reaches only tasks further
  // up in the text, also in earlier sections, and a task cannot follow itself because its id is
  // added last.
  QHash<QString, QDateTime> endOf;
  bool anyTask = false;
  for (qsizetype i = 0; i < drafts.size(); ++i) {
    ChatMermaidGanttSection section{drafts[i].name, int(i), {}};
    for (const auto& [pending, line] : drafts[i].tasks) {
      if (pending.id && endOf.contains(*pending.id))
        return ChatMermaidParseResult::failure(u"duplicate gantt task id: "_s + *pending.id);
      QDateTime start;
      if (pending.afterId) {
        const auto found = endOf.constFind(*pending.afterId);
        if (found == endOf.cend()) {
          return ChatMermaidParseResult::failure(u"unresolved gantt dependency: after "_s +
                                                 *pending.afterId);
        }
        start = *found;
      } else {
        start = *pending.start;
      }
      const auto end = plusDays(start, pending.durationDays);
      if (!end) return ChatMermaidParseResult::failure(u"unsupported gantt task: "_s + line);
      if (pending.id) endOf.insert(*pending.id, *end);
      // The first task sets both bounds whatever they held, since a default QDateTime is no usable
      // value to compare with.
      if (!anyTask || start < gantt->start) gantt->start = start;
      if (!anyTask || *end > gantt->end) gantt->end = *end;
      anyTask = true;
      section.tasks.append({pending.id, pending.name, start, pending.durationDays});
    }
    gantt->sections.append(std::move(section));
  }
  if (!anyTask) return ChatMermaidParseResult::failure(u"gantt has no tasks"_s);
  return ChatMermaidParseResult::success(std::move(gantt));
}

} // namespace

const text::EcmaRegex& ganttTaskIdPattern() {
  static const text::EcmaRegex pattern(u"^[A-Za-z0-9_.-]+$");
  return pattern;
}

// Rounds up to whole days, with a minimum of 1: "36h" is 1 and a rest, so 2, and "0d" becomes 1.
// Case matters, "m" being minutes and "M" months of 30 days; a year counts 365.
std::optional<qint64> MermaidParser::parseGanttDuration(QStringView text) {
  static const text::EcmaRegex duration(u"^(\\d+)(h|m|d|w|M|y)$");
  qint64 days = 0;
  if (const auto m = duration.match(text); m.hasMatch()) {
    bool ok = false;
    const qint64 n = m.capturedView(1).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    const char16_t unit = m.capturedView(2).front().unicode();
    switch (unit) {
    case u'h':
      // Adding the rest as 0 or 1 rounds up without the overflow that adding 23 before the
      // division could cause.
      days = n / 24 + (n % 24 != 0);
      break;
    case u'm':
      days = n / 1440 + (n % 1440 != 0);
      break;
    case u'd':
      days = n;
      break;
    default: {
      const qint64 factor = unit == u'w' ? 7 : unit == u'M' ? 30 : 365;
      // A week, month or year count too large for qint64 gives none instead of a wrapped number.
      if (qMulOverflow(n, factor, &days)) return std::nullopt;
    }
    }
  } else if (const auto n = wholeNumber(text)) {
    days = *n;
  } else {
    return std::nullopt;
  }
  return qMax<qint64>(1, days);
}

std::optional<QDateTime> MermaidParser::parseGanttDate(QStringView text) {
  static const text::EcmaRegex date(u"^(\\d{4})-(\\d{2})-(\\d{2})$");
  const auto m = date.match(text);
  if (!m.hasMatch()) return std::nullopt;
  int year = m.capturedView(1).toInt();
  // The written year 0 is 1 BC, which QDate numbers -1.
  if (year == 0) year = -1;
  const QDate day(year, m.capturedView(2).toInt(), m.capturedView(3).toInt());
  if (!day.isValid()) return std::nullopt; // 30 February does not roll into March
  return QDateTime(day, QTime(0, 0), Qt::UTC);
}

// Splits at the first colon, so a name cannot contain one. "Build: done, a1, 2024-01-01, 3d" gives
// the name Build, the id a1, that start and 3 days; the status word is read over and not kept.
std::optional<ChatMermaidGanttPendingTask> MermaidParser::parseGanttTask(QStringView line) {
  const qsizetype colon = line.indexOf(u':');
  if (colon <= 0 || colon == line.size() - 1) return std::nullopt;
  Pending task;
  task.name = text::trimmed(line.first(colon));
  if (task.name.isEmpty()) return std::nullopt;
  QList<QStringView> pieces;
  for (QStringView piece : line.sliced(colon + 1).split(u',')) {
    if (const QStringView t = text::trimmedView(piece); !t.isEmpty()) pieces.append(t);
  }
  qsizetype first = 0;
  // Status words count only at the front. After them two pieces mean start and length, and three
  // mean id, start and length.
  while (first < pieces.size() && isStatusWord(pieces[first]))
    ++first;
  const qsizetype count = pieces.size() - first;
  if (count != 2 && count != 3) return std::nullopt;
  if (count == 3) {
    if (!ganttTaskIdPattern().test(pieces[first])) return std::nullopt;
    task.id = pieces[first].toString();
    ++first;
  }
  const QStringView startPart = pieces[first];
  const QStringView lengthPart = pieces[first + 1];

  const std::optional<qint64> duration = parseGanttDuration(lengthPart);
  std::optional<QDateTime> endDate;
  // The length may also be an end date, tried when it is no duration.
  if (!duration) {
    endDate = parseGanttDate(lengthPart);
    if (!endDate) return std::nullopt;
  }
  if (startPart.startsWith(u"after ")) {
    const QStringView after = text::trimmedView(startPart.sliced(6));
    // An end date is refused here, because the start is not known until resolve() and no length
    // can be worked out yet.
    if (!duration || !ganttTaskIdPattern().test(after)) return std::nullopt;
    task.afterId = after.toString();
    task.durationDays = *duration;
    return task;
  }
  if (auto date = parseGanttDate(startPart)) {
    task.start = *date;
  } else if (const auto n = wholeNumber(startPart)) {
    // A bare number counts days from 1 January 2000, local midnight: 0 is that day and 5 is 6
    // January.
    task.start = plusDays(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime), *n);
    if (!task.start) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // The end date itself is not included: from 2024-01-01 to 2024-01-03 is 2 days. An end on or
  // before the start still gives 1.
  task.durationDays =
      duration ? *duration : qMax<qint64>(1, wholeDaysBetween(*task.start, *endDate));
  // An end beyond the representable range makes the line unreadable.
  if (!plusDays(*task.start, task.durationDays)) return std::nullopt;
  return task;
}

ChatMermaidParseResult MermaidParser::parseGantt(const QStringList& lines) {
  QString title;
  QString axisFormat = u"%m-%d"_s;
  QList<SectionDraft> sections;
  // Starts at 1 because the first line is the header, which is not checked here.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (line.isEmpty() || isComment(line)) continue;
    // The keywords are tested before the task form, so a line that begins with one is never read
    // as a task.
    if (line.startsWith(u"title ")) {
      title = text::trimmed(line.sliced(6));
    } else if (line.startsWith(u"dateFormat ")) {
      // Dates are always year-month-day, whatever the line asks for.
    } else if (line.startsWith(u"axisFormat ")) {
      if (const QStringView f = text::trimmedView(line.sliced(11)); !f.isEmpty())
        axisFormat = f.toString();
    } else if (line.startsWith(u"section ")) {
      sections.append({text::trimmed(line.sliced(8)), {}});
    } else if (!isIgnoredKeyword(line)) {
      // Tasks before the first "section" go into a section with an empty name, made only when such
      // a task turns up.
      if (sections.isEmpty()) sections.append({QString(), {}});
      auto task = parseGanttTask(line);
      if (!task)
        return ChatMermaidParseResult::failure(u"unsupported gantt task: "_s + line.toString());
      sections.last().tasks.append({std::move(*task), line.toString()});
    }
  }
  return resolve(title, axisFormat, sections);
}

} // namespace yorb::diagrams
