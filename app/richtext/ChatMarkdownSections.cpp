/*
 * Cuts a text at double line feeds that the segment scanner does not place in fenced code, parses
 * each piece alone and joins the resulting top-level nodes into one document. The splitter drops
 * blank pieces once it has cut, and the parser gives up when no piece shows a feature.
 */
#include "richtext/ChatMarkdownSections.h"

#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/ChatMarkdownSemantics.h"

namespace yorb::richtext {

std::vector<ChatMarkdownSection> ChatMarkdownSectionSplitter::split(const QString& text) {
  std::vector<ChatMarkdownSection> sections;
  if (text.isEmpty()) return sections;
  const std::vector<ChatMarkdownSegment> segments = ChatMarkdownSegmentScanner::shared().scan(text);
  std::vector<qsizetype> boundaries;
  std::size_t seg = 0;
  for (qsizetype j = 0; j + 1 < text.size(); ++j) {
    if (text[j] != u'\n' || text[j + 1] != u'\n') continue;
    // Segments are in order and j only grows, so seg never has to move back and the lookup stays
    // linear.
    while (seg < segments.size() && segments[seg].end <= j)
      ++seg;
    const bool inFence = seg < segments.size() &&
                         segments[seg].type == ChatMarkdownSegmentType::fencedCode &&
                         segments[seg].start <= j;
    if (!inFence) boundaries.push_back(j);
  }
  // Without a cut the text is kept untrimmed, even if it is only spaces.
  if (boundaries.empty()) {
    sections.push_back({text});
    return sections;
  }
  const auto take = [&](qsizetype from, qsizetype to) {
    const QStringView piece = text::trimmedView(QStringView(text).sliced(from, to - from));
    if (!piece.isEmpty()) sections.push_back({piece.toString()});
  };
  qsizetype start = 0;
  for (const qsizetype d : boundaries) {
    // Boundaries overlap in longer runs of line feeds: "a\n\n\nb" gives 1 and 2. After the cut at
    // 1 start is 3, so 2 is skipped instead of slicing a negative length, and start becomes 4,
    // where "b" begins.
    if (start < d) take(start, d);
    start = d + 2;
  }
  if (start < text.size()) take(start, text.size());
  return sections;
}

std::optional<ChatMarkdownDocument> ChatMarkdownSectionParser::parse(const QString& text) {
  const std::vector<ChatMarkdownSection> sections = ChatMarkdownSectionSplitter::split(text);
  if (sections.empty()) return std::nullopt;
  ChatMarkdownNode::Children nodes;
  bool featureFound = false;
  for (const ChatMarkdownSection& section : sections) {
    try {
      const ChatMarkdownDocument part = ChatMarkdownParser::parse(section.text);
      if (!ChatMarkdownFeatureDetector::detect(part).isEmpty()) featureFound = true;
      nodes.insert(nodes.end(), part.children().begin(), part.children().end());
    } catch (...) {
      ChatMarkdownNode::Children texts{ChatMarkdownNode::textNode(section.text)};
      nodes.push_back(ChatMarkdownNode(ChatMarkdownNodeType::paragraph, std::move(texts), {},
                                       std::nullopt, true, QStringLiteral("Section parse failed")));
    }
  }
  // A section that failed to parse does not count as a feature.
  if (!featureFound) return std::nullopt;
  return ChatMarkdownDocument(std::move(nodes));
}

} // namespace yorb::richtext
