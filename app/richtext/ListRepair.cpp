#include "richtext/ListRepair.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownLines.h"
#include "richtext/TableRepair.h"

#include <vector>

namespace yorb::richtext {

using text::EcmaRegex;

namespace {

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
  static const EcmaRegex number(u"(?<!\\d)(\\d{1,9}[.)])(?=[^\\d])");
  const QList<QStringView> lines = splitLines(text);
  QString out;
  out.reserve(text.size() + 16);
  bool changed = false;
  for (qsizetype l = 0; l < lines.size(); ++l) {
    if (l > 0) out += u'\n';
    const QStringView line = lines[l];
    if (!mayHoldListNumber(line) || isPipeBounded(line)) {
      out += line;
      continue;
    }
    std::vector<qsizetype> splits;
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
      out += line;
      continue;
    }
    changed = true;
    qsizetype from = 0;
    for (qsizetype at : splits) {
      const QStringView piece = text::trimEndView(line.sliced(from, at - from));
      if (!piece.isEmpty()) {
        out += piece;
        out += u'\n';
      }
      from = at;
    }
    out += line.sliced(from);
  }
  return changed ? out : text;
}

QString spaceAfterListNumber(const QString& text) {
  static const EcmaRegex glued(u"^([ \\t]{0,3}\\d{1,9}[.)])(?=[^\\s\\d])");
  const QList<QStringView> lines = splitLines(text);
  QString out;
  out.reserve(text.size() + 16);
  bool changed = false;
  for (qsizetype l = 0; l < lines.size(); ++l) {
    if (l > 0) out += u'\n';
    const QStringView line = lines[l];
    const auto m = mayHoldListNumber(line) ? glued.match(line) : QRegularExpressionMatch();
    if (m.hasMatch()) {
      out += m.capturedView(1);
      out += u' ';
      out += line.sliced(m.capturedEnd(1));
      changed = true;
    } else {
      out += line;
    }
  }
  return changed ? out : text;
}

QString separateListAfterParagraph(const QString& text) {
  static const EcmaRegex indentedBullet(u"^[ \\t]{2,}[\u2022\u00B7\u25AA\u25E6-][ \\t]+");
  static const EcmaRegex bulletItem(u"^[ \\t]{0,3}(?:-|\\+|\\*)[ \\t]+");
  const QList<QStringView> lines = splitLines(text);
  // The next non-blank line after each line, found once from the end.
  std::vector<qsizetype> nextNonBlank(lines.size(), -1);
  for (qsizetype i = lines.size() - 2; i >= 0; --i) {
    nextNonBlank[i] = !text::isBlank(lines[i + 1]) ? i + 1 : nextNonBlank[i + 1];
  }
  auto isOrdered = [](QStringView line) {
    return mayHoldListNumber(line) && orderedItemPattern().test(text::trimStartView(line));
  };
  QList<QStringView> out;
  out.reserve(lines.size() + 4);
  qsizetype lastNonBlank = -1; // index into `out`
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringView line = lines[i];
    const QStringView s = text::trimStartView(line);
    if (lastNonBlank >= 0 && !text::isBlank(out.back()) && mayHoldListNumber(s)) {
      const auto m = orderedItemPattern().match(s);
      if (m.hasMatch() && m.capturedView(1).toLongLong() > 1) {
        const QStringView prev = text::trimStartView(out[lastNonBlank]);
        const qsizetype next = nextNonBlank[i];
        const bool nextIsListLine =
            next >= 0 && (isOrdered(lines[next]) || indentedBullet.test(lines[next]));
        if (!isOrdered(prev) && !bulletItem.test(prev) && nextIsListLine) out << QStringView();
      }
    }
    out << line;
    if (!text::isBlank(line)) lastNonBlank = out.size() - 1;
  }
  return out.size() == lines.size() ? text : joinLines(out);
}

QString repairLists(const QString& text) {
  return separateListAfterParagraph(spaceAfterListNumber(splitGluedListItems(text)));
}

QString spaceDisplayMathLines(const QString& text) {
  if (!text.contains(u"$$")) return text;
  static const EcmaRegex before(u"([^\\n])\\n(\\$\\$)");
  static const EcmaRegex after(u"(\\$\\$)\\n([^\\n])");
  return after.replace(before.replace(text, u"$1\n\n$2"), u"$1\n\n$2");
}

} // namespace yorb::richtext
