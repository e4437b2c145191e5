// The segment scanner and the reply-text helpers. The scanner recognises far fewer constructs
// than the block parser, so the two are compared on each scanned fence and code span taken out of
// its context: there the parser must find the same block, closed by the same line, and the same
// code span. The reply helpers must keep their texts and put a closing fence on its own line
// exactly where the scanner would then see the block closed.
#include "FuzzSupport.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/ChatReplyText.h"
#include "richtext/MarkdownFences.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace yorb::fuzz {

namespace {

using namespace yorb::richtext;
using Type = ChatMarkdownSegmentType;
using NodeType = ChatMarkdownNodeType;

// Each comparison parses a piece again; a bounded number keeps one input cheap.
constexpr int kMaxComparisons = 24;
constexpr int kMaxReplyParts = 48;

std::vector<ChatMarkdownSegment> scan(QStringView text) {
  return ChatMarkdownSegmentScanner::shared().scan(text);
}

// Characters the parser reads as U+FFFD, which a comparison of texts would trip over.
bool hasRepairedCharacters(QStringView s) {
  return std::any_of(s.begin(), s.end(),
                     [](QChar c) { return c.unicode() == 0 || c.isSurrogate(); });
}

void checkSegments(QStringView text, const std::vector<ChatMarkdownSegment>& segments) {
  qsizetype at = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ChatMarkdownSegment& s = segments[i];
    YORB_FUZZ_CHECK(s.start == at && s.end > s.start && s.end <= text.size(),
                    "segments are contiguous and not empty");
    YORB_FUZZ_CHECK(s.text == text.sliced(s.start, s.end - s.start),
                    "a segment's text is its slice");
    YORB_FUZZ_CHECK(s.closed || (s.type == Type::fencedCode && i + 1 == segments.size()),
                    "only the last segment may be an open fence");
    if (s.type == Type::fencedCode) {
      YORB_FUZZ_CHECK(s.fence.size() >= 3 && std::all_of(s.fence.begin(), s.fence.end(),
                                                         [&](QChar c) { return c == s.fence[0]; }),
                      "a fence is one repeated character, 3 or more");
      YORB_FUZZ_CHECK(s.content && (s.closed || s.content->end() == s.text.end()),
                      "an open fence's content runs to the end");
    }
    at = s.end;
  }
  YORB_FUZZ_CHECK(at == text.size(), "segments cover the text");
}

// `s` alone, with a paragraph after it when the scanner saw it closed: the parser must read the
// same code block and, after it, that paragraph only when the block was closed.
void compareFence(const ChatMarkdownSegment& s) {
  const qsizetype openEnd = s.text.indexOf(u'\n');
  const QStringView opening = openEnd < 0 ? s.text : s.text.first(openEnd);
  const QStringView afterRun = opening.sliced(opening.indexOf(s.fence) + s.fence.size());
  // The parser opens no backtick fence whose info string holds a backtick.
  if (s.fence[0] == u'`' && afterRun.contains(u'`')) return;

  QString sample = s.text.toString();
  if (s.closed) sample += s.text.endsWith(u'\n') ? QStringLiteral("x") : QStringLiteral("\nx");
  const ChatMarkdownDocument doc = ChatMarkdownParser::parse(sample);
  const auto& blocks = doc.children();
  const bool code = !blocks.empty() && (blocks[0].type() == NodeType::codeBlock ||
                                        blocks[0].type() == NodeType::mermaidBlock);
  YORB_FUZZ_CHECK(code, "a scanned fence is a code block for the parser", sample);
  YORB_FUZZ_CHECK(blocks.size() == (s.closed ? 2u : 1u),
                  "the parser closes a fence where the scanner does", sample);

  const QStringView content = *s.content;
  if (opening.startsWith(u' ') || hasRepairedCharacters(content)) return;
  QString expected = content.toString();
  if (!s.closed && !expected.isEmpty() && !expected.endsWith(u'\n')) expected += u'\n';
  YORB_FUZZ_CHECK(blocks[0].stringAttr(QStringLiteral("text")) == expected,
                  "the parser's code is the scanned content", sample);
}

// "a" and the code span alone, on one line: the parser must read one code span with the scanned
// content (one space stripped from each end when both ends have one and it is not all spaces).
void compareCodeSpan(const ChatMarkdownSegment& s) {
  const QStringView content = *s.content;
  if (content.contains(u'\n') || content.contains(u'\r') || hasRepairedCharacters(content)) return;
  const QString sample = u'a' + s.text.toString();
  QString expected = content.toString();
  const bool allSpaces =
      std::all_of(expected.begin(), expected.end(), [](QChar c) { return c == u' '; });
  if (expected.size() >= 2 && expected.front() == u' ' && expected.back() == u' ' && !allSpaces)
    expected = expected.sliced(1, expected.size() - 2);

  const ChatMarkdownDocument doc = ChatMarkdownParser::parse(sample);
  const bool one = doc.children().size() == 1 && doc.children()[0].type() == NodeType::paragraph &&
                   doc.children()[0].children().size() == 2;
  YORB_FUZZ_CHECK(one, "a scanned code span is one paragraph's code span", sample);
  const ChatMarkdownNode& span = doc.children()[0].children()[1];
  YORB_FUZZ_CHECK(span.type() == NodeType::inlineCode &&
                      span.stringAttr(QStringLiteral("text")) == expected,
                  "the parser's code span is the scanned one", sample);
}

// The open fence that the scan of `text` ends in, if any.
const ChatMarkdownSegment* openFence(const std::vector<ChatMarkdownSegment>& segments) {
  if (segments.empty() || segments.back().closed) return nullptr;
  return &segments.back();
}

// A reply that arrives in parts: a closing fence line that arrives as its own part goes on a line
// of its own, and the scanner then sees the block closed.
void checkJoin(const QString& text) {
  QStringList parts = text.split(QChar(0x1F));
  if (parts.size() < 2) return;
  if (parts.size() > kMaxReplyParts) parts = parts.first(kMaxReplyParts);

  QString built;
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    const bool breaks = needsFenceBreak(built, part);
    const auto before = scan(built);
    const ChatMarkdownSegment* open = openFence(before);
    const qsizetype lineEnd = part.indexOf(u'\n');
    const QStringView firstLine =
        lineEnd < 0 ? QStringView(part) : QStringView(part).first(lineEnd);
    qsizetype indent = 0;
    while (indent < firstLine.size() && indent < 3 && firstLine[indent] == u' ')
      ++indent;
    const bool closingLine =
        open && closesFence(firstLine.sliced(indent), open->fence[0], open->fence.size());
    if (closingLine && !built.endsWith(u'\n') && !built.endsWith(u'\r'))
      YORB_FUZZ_CHECK(breaks, "a closing fence part goes on its own line", built + u'|' + part);
    if (breaks) YORB_FUZZ_CHECK(open, "a break is put only after an open fence");
    const qsizetype start = open ? open->start : -1;
    built += breaks ? u'\n' + part : part;
    if (closingLine && breaks) {
      // A code span opened earlier may now find its closing run in the part and take the fence
      // line into it (the scanner searches code spans across lines); a fence that still opens
      // where it did must be closed by the part's line.
      const auto after = scan(built);
      const auto same = std::find_if(after.begin(), after.end(), [&](const ChatMarkdownSegment& s) {
        return s.start == start;
      });
      if (same != after.end() && same->type == Type::fencedCode)
        YORB_FUZZ_CHECK(same->closed, "the part's fence line closes the block", built);
    }
  }
  QStringList kept;
  for (const QString& p : parts) {
    if (!p.isEmpty()) kept << p;
  }
  YORB_FUZZ_CHECK(joinReplyParts(kept) == built, "joined parts are the parts with fence breaks");
}

void checkReplyText(const std::uint8_t* data, std::size_t size, const QString& text) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (yorb::json::jsonNestingWithin(bytes, 4 * yorb::json::kMaxJsonTextDepth)) {
    const auto value = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (!value.is_discarded()) (void)extractReplyText(value);
  }
  const QString unwrapped = unwrapJsonReplyText(text);
  if (unwrapped != text) {
    const QByteArray utf8 = text::trimmedView(text).toUtf8();
    const auto value = nlohmann::ordered_json::parse(
        utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    YORB_FUZZ_CHECK(!value.is_discarded() && extractReplyText(value) == unwrapped,
                    "an unwrapped text is the reply text of the JSON it was");
  }
}

} // namespace

void segmentScanner(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  const auto segments = scan(text);
  checkSegments(text, segments);

  int comparisons = 0;
  for (const ChatMarkdownSegment& s : segments) {
    if (comparisons >= kMaxComparisons) break;
    if (s.type == Type::fencedCode) {
      compareFence(s);
      ++comparisons;
    } else if (s.type == Type::inlineCode) {
      compareCodeSpan(s);
      ++comparisons;
    }
  }
  checkJoin(text);
  checkReplyText(data, size, text);
}

} // namespace yorb::fuzz
