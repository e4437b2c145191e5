/*
 * Takes a whole mermaid text to a diagram model or an error, and holds the text helpers that the
 * kind parsers share. parse normalises the source, drops a closed "---" block at the top and looks
 * up the first line left in the kind table. A known kind is dispatched with the lines and the
 * matching text; otherwise the text is split into statements and searched for a flowchart header.
 * The lines and their start offsets run in parallel, so whatever is cut from one must be cut from
 * the other.
 */
#include "diagrams/parse/MermaidParser.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/parse/MermaidKindTable.h"
#include "diagrams/parse/MermaidTextCursor.h"

#include <QDebug>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

namespace {

// "<br\s*/?\s*>" without regard to case, at `i` (which holds "<"); the match length or 0.
qsizetype lineBreakTagLength(QStringView s, qsizetype i) {
  if (i + 2 >= s.size()) return 0;
  if ((s[i + 1] != u'b' && s[i + 1] != u'B') || (s[i + 2] != u'r' && s[i + 2] != u'R')) return 0;
  qsizetype j = i + 3;
  while (j < s.size() && isRegexSpace(s[j].unicode()))
    ++j;
  if (j < s.size() && s[j] == u'/') ++j;
  while (j < s.size() && isRegexSpace(s[j].unicode()))
    ++j;
  // For "<br />" at 0, j stops on 5 and the length is 6; an unclosed "<br" gives 0.
  return j < s.size() && s[j] == u'>' ? j + 1 - i : 0;
}

// Statements before the first flowchart header are dropped, so leading text does not by itself
// stop the parse. `lines` serves only the log excerpt written on failure.
ChatMermaidParseResult parseFlowchartSearch(const QString& normalized, const QStringList& lines) {
  const QStringList statements = splitStatements(normalized);
  qsizetype header = -1;
  for (qsizetype i = 0; i < statements.size(); ++i) {
    if (isFlowchartHeader(statements[i])) {
      header = i;
      break;
    }
  }
  if (header < 0) {
    if (statements.isEmpty())
      return ChatMermaidParseResult::failure(u"mermaid has no statements"_s);
    return ChatMermaidParseResult::failure(u"unsupported mermaid header: "_s + statements.first());
  }
  ChatMermaidParseResult result = parseFlowchart(statements.mid(header));
  if (result.ok()) return result;
  log(u"Flowchart parse failed: "_s + result.error().value_or(QString()));
  log(u"Source ("_s + QString::number(lines.size()) + u" lines):\n"_s +
      lines.first(qMin<qsizetype>(10, lines.size())).join(u'\n'));
  return result;
}

} // namespace

void log(const QString& message) {
  qDebug().noquote() << u"[MermaidParser] "_s + message;
}

QString normalize(const QString& source) {
  QString s = source;
  s.replace(u"\r\n"_s, u"\n"_s);
  return text::trimmed(s);
}

QStringList diagramLines(const QString& normalized, QList<qsizetype>* starts) {
  QStringList lines;
  qsizetype from = 0;
  // The "<=" admits an empty last line; the loop ends because `from` moves one past the text after
  // the final piece.
  while (from <= normalized.size()) {
    qsizetype end = normalized.indexOf(u'\n', from);
    if (end < 0) end = normalized.size();
    const QStringView line = text::trimEndView(QStringView(normalized).sliced(from, end - from));
    if (!text::isBlank(line)) {
      lines.append(line.toString());
      // Only the end of a line is trimmed, so `from` is also the offset of the stored line's first
      // character, indentation included.
      if (starts) starts->append(from);
    }
    from = end + 1;
  }
  return lines;
}

ChatMermaidParseResult parse(const QString& source) {
  const QString normalized = normalize(source);
  if (normalized.isEmpty()) {
    log(u"Source is empty"_s);
    return ChatMermaidParseResult::failure(u"empty mermaid"_s);
  }
  QList<qsizetype> starts;
  QStringList lines = diagramLines(normalized, &starts);
  // A trimmed text that is not empty has at least one line, which first() relies on. Without a
  // closing "---" nothing is removed, and the opening "---" itself goes to the kind lookup.
  if (text::trimmedView(lines.first()) == u"---") {
    for (qsizetype i = 1; i < lines.size(); ++i) {
      if (text::trimmedView(lines[i]) != u"---") continue;
      lines.remove(0, i + 1);
      starts.remove(0, i + 1);
      if (lines.isEmpty())
        return ChatMermaidParseResult::failure(u"only frontmatter, no diagram"_s);
      break;
    }
  }
  if (const MermaidKindEntry* kind = mermaidKindForHeader(text::trimmedView(lines.first()))) {
    // The text is cut at the offset of the first line left, so both arguments begin at the same
    // header.
    return dispatchMermaidKind(*kind, lines, normalized.sliced(starts.first()));
  }
  return parseFlowchartSearch(normalized, lines);
}

QString unquote(QStringView text) {
  const QStringView t = text::trimmedView(text);
  // The size test keeps a lone quote character from counting as its own pair. Mixed quotes stay,
  // and blanks inside the pair are kept.
  if (t.size() >= 2 &&
      ((t.front() == u'"' && t.back() == u'"') || (t.front() == u'\'' && t.back() == u'\''))) {
    return t.sliced(1, t.size() - 2).toString();
  }
  return t.toString();
}

QString expandLineBreaks(const QString& text) {
  // A text with neither mark is returned as it is, without trimming the lines it may already have.
  if (!text.contains(u'<') && !text.contains(u"\\n")) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'<') {
      if (const qsizetype n = lineBreakTagLength(text, i)) {
        out += u'\n';
        // The loop's own ++i steps over the last character of the tag.
        i += n - 1;
        continue;
      }
    }
    out += text[i];
  }
  out.replace(u"\\n"_s, u"\n"_s);
  if (!out.contains(u'\n')) return out;
  QStringList parts = out.split(u'\n');
  for (QString& p : parts)
    p = text::trimmed(p);
  return parts.join(u'\n');
}

QString cleanLabel(QStringView text) {
  return expandLineBreaks(unquote(text));
}

bool isComment(QStringView statement) {
  return text::trimStartView(statement).startsWith(u"%%");
}

// One pass over the characters, tracking the open quote, the pipe state and three bracket depths.
// Separators are dropped and blank statements are not stored: "A[x;y];B" gives "A[x;y]" and "B".
QStringList splitStatements(const QString& source) {
  const QString text = normalize(source);
  QStringList out;
  QString buffer;
  QChar quote; // U+0000 when outside a quote
  bool inPipe = false;
  int square = 0, brace = 0, paren = 0;
  auto flush = [&] {
    const QStringView t = text::trimmedView(buffer);
    if (!t.isEmpty()) out.append(t.toString());
    buffer.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!quote.isNull()) {
      buffer += c;
      // Only the same quote character closes, unless a backslash stands before it. The look back
      // stays in range because the opening quote was read at an earlier index.
      if (c == quote && text[i - 1] != u'\\') quote = QChar();
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      buffer += c;
      continue;
    }
    const bool flat = square == 0 && brace == 0 && paren == 0;
    // A pipe inside brackets is plain text; only one at depth zero opens or closes a pipe label.
    if (c == u'|' && flat) {
      inPipe = !inPipe;
      buffer += c;
      continue;
    }
    // Brackets inside a pipe label are not counted, so the unmatched "(" in "|a (b|" does not hold
    // back later splits.
    if (!inPipe) {
      switch (c.unicode()) {
      case u'[':
        ++square;
        break;
      case u'{':
        ++brace;
        break;
      case u'(':
        ++paren;
        break;
      case u']':
        // Clamped at zero, so a stray closer cannot push the depth below zero and block splitting
        // from there on.
        square = qMax(0, square - 1);
        break;
      case u'}':
        brace = qMax(0, brace - 1);
        break;
      case u')':
        paren = qMax(0, paren - 1);
        break;
      default:
        break;
      }
    }
    if ((c == u'\n' || c == u';') && flat && !inPipe) {
      flush();
      continue;
    }
    buffer += c;
  }
  flush();
  return out;
}

} // namespace yorb::diagrams::MermaidParser
