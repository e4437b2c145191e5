/*
 * Runs a message through text-wide fence repairs, splits the result into segments and rebuilds it
 * in order: text, inline code and escapes are gathered into prose runs and repaired together,
 * fenced code goes through the fence rules, and the rest is copied. The rebuilt text is scanned
 * again, and closers are appended at its end, the fence's first, because markers added inside an
 * open fence would be code. The last scan travels with the text it points into.
 */
#include "richtext/ChatMarkdownNormalizer.h"

#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/FenceRepair.h"
#include "richtext/LatexConversion.h"
#include "richtext/ListRepair.h"
#include "richtext/MarkdownFences.h"
#include "richtext/MarkdownLines.h"
#include "richtext/TableRepair.h"

namespace yorb::richtext {

using Type = ChatMarkdownSegmentType;

ChatMarkdownNormalizer::ChatMarkdownNormalizer(ChatLatexConverter::DateSource today)
    : scanner_(ChatMarkdownSegmentScanner::shared()), latex_(std::move(today)) {}

const ChatMarkdownNormalizer& ChatMarkdownNormalizer::shared() {
  static const ChatMarkdownNormalizer instance;
  return instance;
}

QString ChatMarkdownNormalizer::normalizeLineEndings(const QString& text) {
  QString out = text.startsWith(u'\uFEFF') ? text.sliced(1) : text;
  if (!out.contains(u'\r')) return out;
  // Pairs go first: replacing every CR first would turn each CR LF into two line feeds and so add
  // blank lines.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\r', u'\n');
  return out;
}

QString ChatMarkdownNormalizer::fenceLanguage(QStringView info) {
  return richtext::fenceLanguage(info);
}

qsizetype ChatMarkdownNormalizer::countUnescaped(QStringView s, QStringView marker) {
  // An empty marker would match at the same index for ever, since the loop steps on by the
  // marker's size.
  if (marker.isEmpty()) return 0;
  qsizetype count = 0;
  qsizetype i = s.indexOf(marker);
  while (i >= 0) {
    if (!(i > 0 && s[i - 1] == u'\\')) ++count;
    // Stepping past the whole marker, escaped or not, makes "****" count as two "**" and "***" as
    // one.
    i = s.indexOf(marker, i + marker.size());
  }
  return count;
}

namespace {

using Segments = std::vector<ChatMarkdownSegment>;

// What closes the fence that `segments` leave open, if any.
std::optional<QString> openFenceCloser(const QString& text, const Segments& segments) {
  for (const ChatMarkdownSegment& s : segments) {
    if (s.type == Type::fencedCode && !s.closed) {
      // The closing run needs a line of its own, so a text ending in "```js\nx" gains "\n```",
      // while one that already ends in a line feed gains only the run.
      return concat(text.endsWith(u'\n') ? u"" : u"\n", s.fence);
    }
  }
  return std::nullopt;
}

// What closes an odd "$$" line, "**" and "~~" of the prose, if any. A "$$" counts only as a line
// of `text` of its own: an escape right after a formula's opening "$$" ("$$\frac…") ends the text
// segment there, and that piece of a line is no delimiter line.
std::optional<QString> markerCloser(QStringView text, const Segments& segments) {
  qsizetype mathLines = 0;
  qsizetype bold = 0;
  qsizetype strike = 0;
  const auto wholeLine = [&text](qsizetype from, qsizetype to) {
    return (from == 0 || text[from - 1] == u'\n') && (to == text.size() || text[to] == u'\n');
  };
  for (const ChatMarkdownSegment& s : segments) {
    if (s.type != Type::text) continue;
    if (s.text.contains(u"$$")) {
      for (QStringView line : splitLines(s.text)) {
        if (text::trimmedView(line) != u"$$") continue;
        // The line is a view into the segment's text, so the pointer difference is its offset
        // there; adding the segment's start gives its offset in the whole text, which wholeLine
        // needs.
        const qsizetype from = s.start + (line.data() - s.text.data());
        if (wholeLine(from, from + line.size())) ++mathLines;
      }
    }
    bold += ChatMarkdownNormalizer::countUnescaped(s.text, u"**");
    strike += ChatMarkdownNormalizer::countUnescaped(s.text, u"~~");
  }
  // Only odd counts call for a closer: three "**" and two "~~" give "**" alone, and all even
  // counts give nothing, which spares the caller another scan.
  if (mathLines % 2 == 0 && bold % 2 == 0 && strike % 2 == 0) return std::nullopt;
  QString out;
  if (mathLines % 2) out += QStringLiteral("\n$$");
  if (bold % 2) out += QStringLiteral("**");
  if (strike % 2) out += QStringLiteral("~~");
  return out;
}

} // namespace

QString ChatMarkdownNormalizer::closeOpenFences(const QString& text) {
  const auto closer = openFenceCloser(text, ChatMarkdownSegmentScanner::shared().scan(text));
  return closer ? text + *closer : text;
}

QString ChatMarkdownNormalizer::closeUnbalancedMarkers(const QString& text) {
  const auto closer = markerCloser(text, ChatMarkdownSegmentScanner::shared().scan(text));
  return closer ? text + *closer : text;
}

// Each repair reads the output of the one before, so their order is part of the result. The run
// passed by normalize still holds its inline code and escapes as written.
QString ChatMarkdownNormalizer::normalizeTextRun(const QString& run) const {
  QString out = convertLatexRun(run, latex_);
  out = repairLists(out);
  out = repairQuotedTables(out);
  out = repairTablesInText(out);
  out = spaceDisplayMathLines(out);
  return separateRuleAfterTable(out);
}

// The first rule that applies decides: LaTeX, a wrapped diagram, a table in a plain fence, then
// repeated openers. A block that none of them takes keeps its text, and gains a closing run if it
// was left open.
QString ChatMarkdownNormalizer::normalizeFencedSegment(const ChatMarkdownSegment& segment) const {
  const QString language =
      text::trimmedView(segment.language.value_or(QStringView())).toString().toLower();
  const QStringView body = segment.content.value_or(QStringView());
  if (language == u"latex" || language == u"tex") return convertLatexFence(segment, latex_);
  if (isWrappedDiagramFence(language, body)) {
    // The fence lines are dropped here, so line feeds on both sides keep the unwrapped text from
    // joining its neighbours.
    return u'\n' + text::trimmed(repairGluedFences(body.toString())) + u'\n';
  }
  if (isPlainFenceLanguage(language)) {
    // A body that yields no table falls through to the rules below and stays a code block.
    if (const auto table = repairFencedTable(body)) return u'\n' + *table + u'\n';
  }
  if (auto merged = mergeRepeatedOpeners(segment)) return *merged;
  if (segment.closed) return segment.text.toString();
  // Only an unclosed block gets this far: "```py\nx" becomes "```py\nx\n```".
  QString out = segment.text.toString();
  if (!out.endsWith(u'\n')) out += u'\n';
  return concat(out, segment.fence);
}

ChatMarkdownNormalization ChatMarkdownNormalizer::normalize(const QString& text) const {
  if (text.isEmpty()) return ChatMarkdownNormalization(text, QString());
  // Must outlive the loop below, whose segments are views into it.
  const QString prepared = unwrapPlainTableFences(repairGluedFences(normalizeLineEndings(text)));

  QString out;
  out.reserve(prepared.size() + prepared.size() / 8);
  QString prose;
  // Has to run before anything else is appended to the output, or the waiting prose would end up
  // behind it.
  auto flush = [&] {
    if (prose.isEmpty()) return;
    out += normalizeTextRun(prose);
    prose.clear();
  };
  for (const ChatMarkdownSegment& s : scanner_.scan(prepared)) {
    switch (s.type) {
    // Joined so that a construct cut into several segments by an escape or a code span reaches the
    // repairs whole.
    case Type::text:
    case Type::inlineCode:
    case Type::escaped:
      prose += s.text;
      break;
    case Type::fencedCode:
      flush();
      out += normalizeFencedSegment(s);
      break;
    case Type::htmlLike:
    case Type::linkDestination:
    case Type::imageDestination:
    case Type::referenceDefinition:
      flush();
      out += s.text;
      break;
    }
  }
  flush();
  // closeOpenFences, then closeUnbalancedMarkers, scanning again only when one appended.
  Segments segments = scanner_.scan(out);
  if (const auto closer = openFenceCloser(out, segments)) {
    out += *closer;
    // Appending can move the buffer and changes what is open, so the old segments must not be used
    // again.
    segments = scanner_.scan(out);
  }
  if (const auto closer = markerCloser(out, segments)) {
    out += *closer;
    segments = scanner_.scan(out);
  }
  return ChatMarkdownNormalization(text, std::move(out), std::move(segments));
}

} // namespace yorb::richtext
