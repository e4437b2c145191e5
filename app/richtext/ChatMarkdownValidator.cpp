/*
 * Counts markup structures in two versions of a text and reports where the counts drift apart by
 * more than a tolerance. compare() runs ChatMarkdownStructureCounts::of() on both texts, then
 * applies its checks to the two sets of numbers, so it sees totals and not where a change
 * happened. Fences and markers are counted from the scanner's segments, headings and table lines
 * from a second pass over the raw lines. Nothing is modified; the outcome is a report that
 * hasErrors() and hasIssue() search.
 */
#include "richtext/ChatMarkdownValidator.h"

#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownSegmentScanner.h"

#include <cstdlib>

namespace yorb::richtext {

namespace {

using Severity = ChatMarkdownValidationSeverity;

// Occurrences from left to right, a found one skipping both of its characters.
int countPairs(QStringView s, char16_t c) {
  // Pairs don't overlap: "***" gives 1 and "****" gives 2. The bound i + 1 keeps the look-ahead
  // inside the text, so an empty or one-character text gives 0.
  int n = 0;
  for (qsizetype i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == c && s[i + 1] == c) {
      ++n;
      ++i;
    }
  }
  return n;
}

bool isHeadingLine(QStringView line) {
  // "## Title" matches through its second '#'; "#Title" has no "# " and does not.
  const QStringView rest = text::trimStartView(line);
  return rest.startsWith(u'#') && rest.contains(u"# ");
}

} // namespace

bool ChatMarkdownValidationReport::hasErrors() const noexcept {
  for (const auto& issue : issues_)
    if (issue.severity == Severity::error) return true;
  return false;
}

bool ChatMarkdownValidationReport::hasIssue(QStringView code) const noexcept {
  for (const auto& issue : issues_)
    if (issue.code == code) return true;
  return false;
}

ChatMarkdownStructureCounts ChatMarkdownStructureCounts::of(QStringView text) {
  ChatMarkdownStructureCounts c;
  const std::vector<ChatMarkdownSegment> segments = ChatMarkdownSegmentScanner::shared().scan(text);
  for (const ChatMarkdownSegment& s : segments) {
    if (s.type == ChatMarkdownSegmentType::fencedCode) {
      ++c.fencedBlocks;
      if (!s.closed) ++c.unclosedFences;
    } else if (s.type == ChatMarkdownSegmentType::text) {
      c.strongMarkers += countPairs(s.text, u'*');
      c.strikeMarkers += countPairs(s.text, u'~');
    }
  }
  // Lines and segments both run forward, so one cursor over the segments serves every line.
  std::size_t seg = 0;
  qsizetype lineStart = 0;
  // With <=, a text ending in a newline gets a last, empty line. The loop still ends, since a line
  // without a newline sets lineStart to size + 1.
  while (lineStart <= text.size()) {
    qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
    if (isHeadingLine(line)) ++c.headingLines;
    if (line.contains(u'|')) {
      // Segments ending at or before this line's start cannot cover it or a later line, so the
      // cursor never has to go back.
      while (seg < segments.size() && segments[seg].end <= lineStart)
        ++seg;
      const bool inFence = seg < segments.size() &&
                           segments[seg].type == ChatMarkdownSegmentType::fencedCode &&
                           segments[seg].start <= lineStart;
      if (!inFence) ++c.tableLines;
    }
    lineStart = lineEnd + 1;
  }
  return c;
}

const ChatMarkdownValidator& ChatMarkdownValidator::shared() {
  static const ChatMarkdownValidator validator;
  return validator;
}

ChatMarkdownValidationReport ChatMarkdownValidator::compare(QStringView normalized,
                                                            QStringView received) const {
  const ChatMarkdownStructureCounts r = ChatMarkdownStructureCounts::of(received);
  const ChatMarkdownStructureCounts n = ChatMarkdownStructureCounts::of(normalized);
  std::vector<ChatMarkdownValidationIssue> issues;
  const auto add = [&issues](Severity severity, const char* code, const char* message) {
    issues.push_back({severity, QString::fromLatin1(code), QString::fromLatin1(message)});
  };
  // One extra block is tolerated: from 1 received, 2 pass and 3 are an error.
  if (n.fencedBlocks > r.fencedBlocks + 1)
    add(Severity::error, "code_block_gain", "Normalization introduced unexpected code blocks");
  if (n.fencedBlocks < r.fencedBlocks && r.unclosedFences == 0)
    add(Severity::warning, "code_block_loss", "Normalization reduced code block count");
  if (n.headingLines < r.headingLines)
    add(Severity::warning, "heading_loss", "Normalization reduced heading count");
  // The halving rounds down: of 3 received lines only a drop to 0 warns, of 5 a drop to 1.
  if (r.tableLines > 2 && n.tableLines < r.tableLines / 2)
    add(Severity::warning, "table_loss", "Normalization significantly reduced table content");
  // A difference of one marker passes, as when 1 becomes 2; 1 becoming 3 warns.
  if (r.strongMarkers >= 1 && std::abs(n.strongMarkers - r.strongMarkers) >= 2)
    add(Severity::warning, "strong_marker_divergence",
        "Strong marker count significantly changed after normalization");
  if (r.strikeMarkers >= 1 && std::abs(n.strikeMarkers - r.strikeMarkers) >= 2)
    add(Severity::warning, "strike_marker_divergence",
        "Strike marker count significantly changed after normalization");
  return ChatMarkdownValidationReport(std::move(issues));
}

} // namespace yorb::richtext
