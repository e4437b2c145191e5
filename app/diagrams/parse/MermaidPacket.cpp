/*
 * Turns the lines of a packet diagram into bit fields and a row width. parsePacket walks the lines
 * after the header, cuts off a trailing comment and hands the rest to matchFieldLine, which reads
 * the range as written. A relative field gets its real start only in parsePacket, from the running
 * nextBit, so the order of the lines matters. Lines that match nothing are skipped, while a field
 * too far out, one field too many or no field at all fails the whole text.
 */
#include "diagrams/parse/MermaidPacket.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSpaceRuns.h"

#include <algorithm>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

qsizetype digitsFrom(QStringView t, qsizetype i) {
  while (i < t.size() && isAsciiDigit(t[i]))
    ++i;
  return i;
}

// A bit number as written; -1 when it does not read.
qint64 readBit(QStringView digits) {
  bool ok = false;
  const qint64 v = digits.toLongLong(&ok);
  return ok ? v : -1;
}

struct FieldLine {
  bool relative = false; // "+n"
  qint64 first = -1;     // n, or the start
  qint64 last = -1;      // the end (the start when no "-b" was written)
  QString label;
};

// ^(\+\d+|\d+(?:-\d+)?)\s*:\s*(.+)$
std::optional<FieldLine> matchFieldLine(QStringView t) {
  FieldLine f;
  qsizetype p = 0;
  if (t.startsWith(u'+')) {
    const qsizetype end = digitsFrom(t, 1);
    if (end == 1) return std::nullopt;
    f.relative = true;
    f.first = readBit(t.sliced(1, end - 1));
    p = end;
  } else {
    const qsizetype end = digitsFrom(t, 0);
    if (end == 0) return std::nullopt;
    f.first = f.last = readBit(t.first(end));
    p = end;
    // A "-" without a digit after it is not consumed, so "5-: x" stays at the "-" and fails the
    // colon test below.
    if (p < t.size() && t[p] == u'-') {
      const qsizetype second = digitsFrom(t, p + 1);
      if (second > p + 1) {
        f.last = readBit(t.sliced(p + 1, second - p - 1));
        p = second;
      }
    }
  }
  const MermaidSpaceRuns runs(t);
  p = runs.skipSpaces(p);
  if (p >= t.size() || t[p] != u':') return std::nullopt;
  p = runs.skipSpaces(p + 1);
  const QStringView rest = t.sliced(p);
  // The label is tested before unquoting: "0-7:" is no field, but a pair of empty quotes passes
  // and gives an empty label.
  if (rest.isEmpty() || hasRegexLineTerminator(rest)) return std::nullopt;
  f.label = MermaidParser::unquote(rest);
  return f;
}

} // namespace

// Each double quote toggles the state, with no escape, so an unclosed quote hides a later "%%".
std::optional<qsizetype> MermaidParser::findPacketComment(QStringView line) {
  bool inQuotes = false;
  for (qsizetype i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == u'"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && line[i] == u'%' && line[i + 1] == u'%') {
      return i;
    }
  }
  return std::nullopt;
}

ChatMermaidParseResult MermaidParser::parsePacket(const QStringList& lines) {
  auto packet = std::make_shared<ChatMermaidPacketDiagram>();
  qint64 nextBit = 0;
  qint64 lastBit = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QStringView t = text::trimmedView(lines[i]);
    if (isComment(t)) continue;
    if (const auto comment = findPacketComment(t)) t = text::trimmedView(t.first(*comment));
    if (t.isEmpty()) continue;
    if (t.startsWith(u"title ")) {
      packet->title = text::trimmed(t.sliced(6));
      continue;
    }
    const auto line = matchFieldLine(t);
    if (!line) continue;
    qint64 start = line->first;
    qint64 end = line->last;
    if (line->relative) {
      if (line->first < 1) continue;
      // With nextBit at 16, "+8" covers 16 to 23 and leaves nextBit at 24. A length that does not
      // fit gets an end one past the limit, which the check below turns into a failure.
      start = nextBit;
      // Checked before adding, so that no sum overflows.
      end = line->first - 1 > kMaxPacketBit - start ? kMaxPacketBit + 1 : start + line->first - 1;
    }
    // Drops a reversed range such as "7-3" and a number that did not read (-1), leaving nextBit as
    // it was.
    if (start < 0 || end < start) continue;
    if (end > kMaxPacketBit) {
      log(u"Packet: a field beyond bit "_s + QString::number(kMaxPacketBit));
      return ChatMermaidParseResult::failure(u"packet field beyond bit "_s +
                                             QString::number(kMaxPacketBit));
    }
    if (packet->fields.size() >= kMaxPacketFields) {
      log(u"Packet: more than "_s + QString::number(kMaxPacketFields) + u" fields"_s);
      return ChatMermaidParseResult::failure(u"packet has too many fields"_s);
    }
    packet->fields.append({start, end, line->label, int(packet->fields.size())});
    // nextBit follows the field just accepted, not the highest one: after "32-63" and then "0-7",
    // "+8" starts at 8. lastBit keeps the maximum.
    nextBit = end + 1;
    lastBit = qMax(lastBit, end);
  }
  if (packet->fields.isEmpty()) return ChatMermaidParseResult::failure(u"packet has no fields"_s);
  // A packet ending at bit 15 gets rows of 16; one ending at bit 63 gets rows of 32.
  packet->bitsPerRow = int(qBound(qint64(1), lastBit + 1, qint64(32)));
  return ChatMermaidParseResult::success(std::move(packet));
}

} // namespace yorb::diagrams
