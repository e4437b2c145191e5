/*
 * Rewrites Markdown text line by line so that numbered lists and display math stand where a parser
 * recognises them. The list repairs run as a chain, each taking the text the one before it
 * returned: splitting puts numbers at line starts, spacing then sees them there, and separation
 * looks at the resulting neighbours. A cheap digit test guards the patterns on each line. Display
 * math spacing is a separate entry point that works on the whole text.
 */
#include "richtext/ListRepair.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownLines.h"
#include "richtext/TableRepair.h"

#include <vector>

namespace yorb::richtext {

using text::EcmaRegex;

namespace {

// Nine digits at most, so the number fits the later integer conversion. "2.Save" counts as an
// item, while "2.5" and a bare "2." do not.
const EcmaRegex& orderedItemPattern() {
  static const EcmaRegex re(u"^[ \\t]{0,3}(\\d{1,9})[.)](?:\\s+|(?=[^\\s\\d]))");
  return re;
}

// A digit right before "." or ")": the cheap test that spares most lines the patterns.
bool mayHoldListNumber(QStringView line) {
  for (qsizetype i = 1; i < line.size(); ++i) {
    if ((line[i] == u'.' || line[i] == u')') && line[i - 1].isDigit()) return true;
  }
  return false;
}

} // namespace

bool isPipeBounded(QStringView line) {
  if (!tables::hasBar(line)) return false;
  const QString t = text::trimmed(tables::normalizeBars(line));
  return !t.isEmpty() && (t.startsWith(u'|') || t.endsWith(u'|'));
}

bool endsWithLabel(QStringView prefix) {
  QStringView s = text::trimEndView(prefix);
  if (s.isEmpty()) return false;
  // Closing emphasis and code marks are skipped to reach the colon, so "**Steps:** " counts as a
  // label.
  while (!s.isEmpty() &&
         (s.back() == u'*' || s.back() == u'_' || s.back() == u'~' || s.back() == u'`')) {
    s.chop(1);
  }
  if (s.isEmpty() || (s.back() != u':' && s.back() != u'\uFF1A')) return false;
  if (s.size() == 1) return true;
  const QChar before = s[s.size() - 2];
  return !(before >= u'0' && before <= u'9');
}

QString splitGluedListItems(const QString& text) {
  // The lookbehind stops a match from starting inside a longer number, and the lookahead rejects
  // decimals such as "1.5".
  static const EcmaRegex number(u"(?<!\\d)(\\d{1,9}[.)])(?=[^\\d])");
  LineRewriter out(text);
  std::vector<qsizetype> splits;
  for (QStringView line : splitLines(text)) {
    if (!mayHoldListNumber(line) || isPipeBounded(line)) {
      out.keep(line);
      continue;
    }
    splits.clear();
    // Numbers split a line only once a list has started, either at column zero or after a label.
    // "Steps: 1. Open 2. Save" is cut at 7 and 15 into three lines, while "See section 2. Then"
    // stays whole.
    bool started = false;
    auto it = number.native().globalMatch(line);
    while (it.hasNext()) {
      const qsizetype at = it.next().capturedStart();
      if (at == 0) {
        started = true;
      } else if (started) {
        splits.push_back(at);
      } else if (endsWithLabel(line.first(at))) {
        splits.push_back(at);
        started = true;
      }
    }
    if (splits.empty()) {
      out.keep(line);
      continue;
    }
    QString& o = out.replace(line);
    qsizetype from = 0;
    for (qsizetype at : splits) {
      const QStringView piece = text::trimEndView(line.sliced(from, at - from));
      if (!piece.isEmpty()) {
        o += piece;
        o += u'\n';
      }
      from = at;
    }
    o += line.sliced(from);
  }
  return out.result();
}

QString spaceAfterListNumber(const QString& text) {
  // "1.Open" becomes "1. Open"; "1.5" and an already spaced "1. Open" do not match.
  static const EcmaRegex glued(u"^([ \\t]{0,3}\\d{1,9}[.)])(?=[^\\s\\d])");
  LineRewriter out(text);
  for (QStringView line : splitLines(text)) {
    const auto m = mayHoldListNumber(line) ? glued.match(line) : QRegularExpressionMatch();
    if (!m.hasMatch()) {
      out.keep(line);
      continue;
    }
    QString& o = out.replace(line);
    o += m.capturedView(1);
    o += u' ';
    o += line.sliced(m.capturedEnd(1));
  }
  return out.result();
}

QString separateListAfterParagraph(const QString& text) {
  static const EcmaRegex indentedBullet(u"^[ \\t]{2,}[\u2022\u00B7\u25AA\u25E6-][ \\t]+");
  static const EcmaRegex bulletItem(u"^[ \\t]{0,3}(?:-|\\+|\\*)[ \\t]+");
  const QList<QStringView> lines = splitLines(text);
  // Per line, found once: its number when it is an ordered item (else -1), and the next
  // non-blank line after it.
  std::vector<qint64> number(lines.size(), -1);
  std::vector<qsizetype> nextNonBlank(lines.size(), -1);
  // Runs backwards because each entry builds on the one after it, which keeps the search for the
  // next non-blank line linear. Items are matched without their indent, so nested ones count too.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const QStringView s = text::trimStartView(lines[i]);
    if (mayHoldListNumber(s)) {
      const auto m = orderedItemPattern().match(s);
      if (m.hasMatch()) number[i] = m.capturedView(1).toLongLong();
    }
    if (i + 1 < lines.size()) {
      nextNonBlank[i] = !text::isBlank(lines[i + 1]) ? i + 1 : nextNonBlank[i + 1];
    }
  }
  LineRewriter out(text);
  qsizetype prev = -1; // the last non-blank line written
  bool lastWrittenBlank = true;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringView line = lines[i];
    // A list starting at 1 may interrupt a paragraph in Markdown, but one starting higher may not.
    // Nothing is added when the line above is blank or itself a list item, as that would only
    // loosen the list.
    if (number[i] > 1 && prev >= 0 && !lastWrittenBlank && number[prev] < 0 &&
        !bulletItem.test(text::trimStartView(lines[prev]))) {
      const qsizetype next = nextNonBlank[i];
      // A second item or an indented bullet must follow. A wrapped sentence whose next line
      // happens to begin with "1984. " therefore stays part of its paragraph.
      if (next >= 0 && (number[next] >= 0 || indentedBullet.test(lines[next]))) {
        // Nothing is appended to the replacement, which leaves an empty line ahead of the one kept
        // below.
        out.replace(line);
      }
    }
    out.keep(line);
    lastWrittenBlank = text::isBlank(line);
    if (!lastWrittenBlank) prev = i;
  }
  return out.result();
}

QString repairLists(const QString& text) {
  // "Next: 3.Build 4.Test" is split into three lines, then spaced to "3. Build" and "4. Test", and
  // last gets an empty line after "Next:".
  return separateListAfterParagraph(spaceAfterListNumber(splitGluedListItems(text)));
}

QString spaceDisplayMathLines(const QString& text) {
  if (!text.contains(u"$$")) return text;
  static const EcmaRegex before(u"([^\\n])\\n(\\$\\$)");
  static const EcmaRegex after(u"(\\$\\$)\\n([^\\n])");
  // This pass needs "$$" directly after the line break, so a quoted "> $$" never matches and only
  // the second pass has to check for quotes. Opening and closing marks are treated alike.
  const QString spaced = text.contains(u"\n$$") ? before.replace(text, u"$1\n\n$2") : text;
  if (!spaced.contains(u"$$\n")) return spaced;
  // A quoted "$$" line followed by another quoted line stays as it is: a blank line there would
  // end the quote and leave the formula's delimiters as text.
  auto quoted = [&spaced](qsizetype lineStart) {
    qsizetype i = lineStart;
    while (i < spaced.size() && (spaced[i] == u' ' || spaced[i] == u'\t'))
      ++i;
    return i < spaced.size() && spaced[i] == u'>';
  };
  return after.replace(spaced, [&](const QRegularExpressionMatch& m) {
    const qsizetype next = m.capturedStart(2);
    const qsizetype lineStart = spaced.lastIndexOf(u'\n', m.capturedStart(1)) + 1;
    if (quoted(next) && quoted(lineStart)) return m.captured(0);
    return m.captured(1) + QStringLiteral("\n\n") + m.captured(2);
  });
}

} // namespace yorb::richtext
