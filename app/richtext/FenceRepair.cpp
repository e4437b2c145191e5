/*
 * Repairs Markdown fences that were glued to the text around them, and recognises fences that wrap
 * a table, a diagram or repeats of their own opening. repairGluedFences walks the lines with one
 * piece of state, the open fence: outside a fence it looks for a glued block or opening, inside
 * one only for the end. The splitting helpers return no value when a line does not fit, and the
 * line is then kept. isWrappedDiagramFence runs the same repair on a block's body before judging
 * it.
 */
#include "richtext/FenceRepair.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownFences.h"
#include "richtext/MarkdownLines.h"
#include "richtext/TableRepair.h"

#include <QStringList>

namespace yorb::richtext {

using text::EcmaRegex;

namespace {

// Three or more bare characters, or three or more escaped ones. The bare form also matches a mix
// of backticks and tildes, which unescapedRun then refuses.
#define YORB_FENCE_RUN u"(?:[`~]{3,}|(?:\\\\[`~]){3,})"

// The run without its backslashes when it is one repeated character.
std::optional<QString> unescapedRun(QStringView run) {
  QString out;
  out.reserve(run.size());
  for (QChar c : run) {
    if (c != u'\\') out += c;
  }
  for (QChar c : out) {
    if (c != out.front()) return std::nullopt;
  }
  return out;
}

QString escapedRun(const QString& run) {
  QString out;
  for (QChar c : run) {
    out += u'\\';
    out += c;
  }
  return out;
}

// Most lines hold no fence characters at all; they skip the backtracking patterns.
bool mayHoldRun(QStringView line) {
  int plain = 0;
  // Escaped characters are counted apart because each backslash resets plain: in "\~\~\~" plain
  // never passes 1 while escaped reaches 3.
  int escaped = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'`' || c == u'~') {
      if (++plain >= 3) return true;
      escaped = (i > 0 && line[i - 1] == u'\\') ? escaped + 1 : 0;
      if (escaped >= 3) return true;
    } else {
      plain = 0;
      if (c != u'\\') escaped = 0;
    }
  }
  return false;
}

struct InfoAndCode {
  QString info;
  QString code;
};

// "js let x = 1;" gives info "js" and code "let x = 1;". A single word gives nothing, since it
// could be either.
std::optional<InfoAndCode> splitInfoAndCode(QStringView s) {
  const QStringView t = text::trimmedView(s);
  qsizetype space = 0;
  while (space < t.size() && !text::isTrimSpace(t[space].unicode()))
    ++space;
  if (space == 0 || space >= t.size()) return std::nullopt;
  InfoAndCode out{text::trimEndView(t.first(space)).toString(), text::trimmed(t.sliced(space))};
  if (out.info.isEmpty() || out.code.isEmpty() || !isInfoString(out.info)) return std::nullopt;
  return out;
}

// "Lead ~~~info code~~~ tail" as its lines.
std::optional<QStringList> splitGluedFenceLine(QStringView line) {
  static const EcmaRegex re(
      u"^([\\s\\S]*\\S)\\s*"
      u"(" YORB_FENCE_RUN u")([\\s\\S]*?)(" YORB_FENCE_RUN u")(\\s*\\S[\\s\\S]*)?$");
  const auto m = re.match(line);
  if (!m.hasMatch()) return std::nullopt;
  const QStringView lead = text::trimEndView(m.capturedView(1));
  if (lead.isEmpty() || !looksLikeLeadIn(lead)) return std::nullopt;
  const auto open = unescapedRun(m.capturedView(2));
  const auto close = unescapedRun(m.capturedView(4));
  // Backslashes are gone from both runs here, so an escaped opening can pair with a bare closing,
  // but character and length must agree.
  if (!open || !close || *open != *close) return std::nullopt;
  const auto parts = splitInfoAndCode(m.capturedView(3));
  if (!parts) return std::nullopt;
  // "Run: ~~~sh ls -l~~~ Then" becomes "Run:", "~~~sh", "ls -l", "~~~" and "Then".
  QStringList out{lead.toString(), *open + parts->info, parts->code, *close};
  const QStringView tail = text::trimStartView(m.capturedView(5));
  if (!tail.isEmpty()) out << tail.toString();
  return out;
}

struct GluedOpening {
  QString lead;
  QString fenceLine;
  QChar character;
  qsizetype length;
  QString info;
};

// "Lead:~~~info" with the code on the following lines.
std::optional<GluedOpening> splitGluedOpeningFence(QStringView line) {
  static const EcmaRegex re(u"^([\\s\\S]*\\S)\\s*(" YORB_FENCE_RUN u")([\\s\\S]*)$");
  const auto m = re.match(line);
  if (!m.hasMatch()) return std::nullopt;
  const QStringView lead = text::trimEndView(m.capturedView(1));
  if (lead.isEmpty() || !looksLikeLeadIn(lead)) return std::nullopt;
  const auto run = unescapedRun(m.capturedView(2));
  if (!run) return std::nullopt;
  const QStringView info = m.capturedView(3);
  // A second run in the info would mean that the block also ends on this line. An empty info
  // passes, so "Code:~~~" opens a block.
  if (!isInfoString(text::trimmedView(info)) || info.contains(*run) ||
      info.contains(escapedRun(*run))) {
    return std::nullopt;
  }
  return GluedOpening{m.capturedView(1).toString(), concat(*run, info), run->front(), run->size(),
                      text::trimmed(info)};
}

struct OpenFence {
  QChar character;
  qsizetype length;
  QString info;
};

// "~~~Next paragraph" inside a fence: the closing run and the text glued to it.
std::optional<std::pair<QString, QString>> splitGluedClosingFence(QStringView line,
                                                                  const OpenFence& fence) {
  const QStringView rest = text::trimStartView(line);
  const qsizetype indent = line.size() - rest.size();
  // A fence may be indented by three blanks at most; four make the line content, as in CommonMark.
  if (indent > 3 || rest.isEmpty()) return std::nullopt;
  const auto marker = fenceMarkerAt(rest);
  if (!marker || marker->character != fence.character || marker->length < fence.length) {
    return std::nullopt;
  }
  const QStringView after = text::trimStartView(rest.sliced(marker->occupied));
  if (after.isEmpty()) return std::nullopt;
  // A line repeating the opening ("~~~js" in a block opened so) is content, whatever the case
  // and trailing blanks.
  if (!fence.info.isEmpty() &&
      text::trimEndView(after).compare(fence.info, Qt::CaseInsensitive) == 0) {
    return std::nullopt;
  }
  return std::pair{QString(indent, u' ') + QString(marker->length, marker->character),
                   after.toString()};
}

} // namespace

// Only text that announces something, such as "Output:", "#Setup" or "1. Run", may be parted from
// a run; a plain sentence that mentions a fence stays whole.
bool looksLikeLeadIn(QStringView s) {
  static const EcmaRegex heading(u"^#{1,6}\\s+\\S|^#{1,6}\\S");
  static const EcmaRegex listItem(u"^[ \\t]{0,3}(?:[-+*]|\\d+[.)])\\s+\\S");
  const QStringView t = text::trimEndView(s);
  if (t.isEmpty()) return false;
  return t.endsWith(u':') || t.endsWith(u'\uFF1A') || heading.test(t) || listItem.test(t);
}

// Takes a language word followed by words or key="value" pairs: js title="a b" passes, foo(bar)
// fails on its brackets. An empty string passes, as a fence needs no info.
bool isInfoString(QStringView s) {
  static const EcmaRegex re(
      u"^[A-Za-z0-9][A-Za-z0-9_+.#/-]*(?:[ "
      u"\\t]+(?:[A-Za-z0-9_+.#/-]+|[A-Za-z0-9_+.#/-]+=(?:\"[^\"\\n]*\"|'[^'\\n]*')))*$");
  return s.isEmpty() || re.test(s);
}

QString repairGluedFences(const QString& text) {
  LineRewriter out(text);
  std::optional<OpenFence> open;
  for (QStringView line : splitLines(text)) {
    if (!open) {
      if (mayHoldRun(line)) {
        // The whole block is tried first because the opening pattern takes the last run of a line:
        // "- Run ~~~sh ls~~~" would otherwise have its closing run read as an opening.
        if (auto parts = splitGluedFenceLine(line)) {
          out.replace(line, *parts);
          continue;
        }
        if (auto opening = splitGluedOpeningFence(line)) {
          out.replace(line, {opening->lead, opening->fenceLine});
          open = OpenFence{opening->character, opening->length, opening->info};
          continue;
        }
      }
      out.keep(line);
      // An ordinary opening stays as it is but must be recorded, or the lines of its block would
      // be repaired as prose.
      if (const auto fence = openingFenceOf(line)) {
        open = OpenFence{fence->character, fence->length, openingFenceInfo(line, *fence)};
      }
      continue;
    }
    if (auto parts = splitGluedClosingFence(line, *open)) {
      QStringList replacement{parts->first};
      if (!parts->second.isEmpty()) replacement << parts->second;
      out.replace(line, replacement);
      open.reset();
      continue;
    }
    out.keep(line);
    if (isClosingFence(line, open->character, open->length)) open.reset();
  }
  return out.result();
}

QString unwrapPlainTableFences(const QString& text) {
  const QList<QStringView> lines = splitLines(text);
  QList<QStringView> out;
  out.reserve(lines.size());
  bool unwrapped = false;
  for (qsizetype i = 0; i < lines.size();) {
    const auto fence = openingFenceOf(lines[i]);
    if (!fence) {
      out << lines[i++];
      continue;
    }
    qsizetype close = i + 1;
    while (close < lines.size() && !isClosingFence(lines[close], fence->character, fence->length)) {
      ++close;
    }
    const qsizetype end = std::min(close + 1, lines.size()); // one past the collected lines
    const QList<QStringView> inner = lines.mid(i + 1, close - i - 1);
    if (isPlainFenceLanguage(fenceLanguage(openingFenceInfo(lines[i], *fence))) &&
        isFencedTable(inner)) {
      out << inner;
      unwrapped = true;
    } else {
      out << lines.mid(i, end - i);
    }
    i = end;
  }
  return unwrapped ? joinLines(out) : text;
}

bool isWrappedDiagramFence(QStringView language, QStringView body) {
  if (!isPlainFenceLanguage(language)) return false;
  // The views below point into repaired, which must outlive them.
  const QString repaired = repairGluedFences(body.toString());
  const QStringView trimmedBody = text::trimmedView(repaired);
  if (trimmedBody.isEmpty()) return false;
  QList<QStringView> lines;
  for (QStringView l : splitLines(trimmedBody)) {
    const QStringView t = text::trimmedView(l);
    if (!t.isEmpty()) lines << t;
  }
  // Opening, at least one diagram line and closing; blank lines are not counted.
  if (lines.size() < 3) return false;
  const auto fence = openingFenceOf(lines.front());
  return fence && fenceLanguage(openingFenceInfo(lines.front(), *fence)) == u"mermaid" &&
         isClosingFence(lines.back(), fence->character, fence->length);
}

// Rejoins a block whose opening was repeated between short lines. With fence "~~~" and info "js",
// the body lines a, ~~~js, b, ~~~js, c become ~~~js, a, b, c, ~~~ and a final line break.
std::optional<QString> mergeRepeatedOpeners(const ChatMarkdownSegment& segment) {
  const QStringView info = text::trimmedView(segment.info.value_or(QStringView()));
  const QStringView body = segment.content.value_or(QStringView());
  if (info.isEmpty() || body.isEmpty()) return std::nullopt;
  const QString opener = concat(segment.fence, info);
  QString unified = body.toString();
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QList<QStringView> lines = splitLines(unified);
  while (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  if (lines.size() < 3) return std::nullopt;
  QList<QStringView> content;
  int separators = 0;
  bool lastWasContent = false;
  for (QStringView line : lines) {
    if (text::trimmedView(line) == opener) {
      // An opener before the first content line, or two in a row, breaks the pattern.
      if (!lastWasContent) return std::nullopt;
      ++separators;
      lastWasContent = false;
    } else {
      // Two content lines in a row, a line over 24 UTF-16 units or one holding the fence speak for
      // ordinary code.
      if (lastWasContent || line.size() > 24 || line.contains(segment.fence)) return std::nullopt;
      content << line;
      lastWasContent = true;
    }
  }
  // A single repeat is not enough evidence, so a, ~~~js, b is left alone.
  if (separators < 2 || content.size() < 2) return std::nullopt;
  return concat(opener, u'\n', joinLines(content), u'\n', segment.fence, u'\n');
}

} // namespace yorb::richtext
