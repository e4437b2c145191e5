#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace yorb::richtext {

enum class ChatMarkdownSegmentType : std::uint8_t {
  text,
  fencedCode,
  inlineCode,
  htmlLike,
  linkDestination,
  imageDestination,
  referenceDefinition,
  escaped,
};

// One run of a scanned text. Every view points into the scanned text, which must outlive the
// segment (the scanner copies nothing).
struct ChatMarkdownSegment {
  ChatMarkdownSegmentType type = ChatMarkdownSegmentType::text;
  // false only for a fenced code block without a closing fence line
  bool closed = true;
  // offsets in UTF-16 code units; end exclusive
  qsizetype start = 0;
  qsizetype end = 0;
  // the exact slice [start, end)
  QStringView text;
  // fenced code: the first word of the info string
  std::optional<QStringView> language;
  // fenced code: the trimmed info string, absent when blank
  std::optional<QStringView> info;
  // fenced code: the lines between the fence lines; inline code: the text between the runs
  std::optional<QStringView> content;
  // fenced code: the opening run of backticks or tildes as written; empty otherwise
  QStringView fence;

  friend bool operator==(const ChatMarkdownSegment& a, const ChatMarkdownSegment& b) noexcept {
    return a.type == b.type && a.closed == b.closed && a.start == b.start && a.end == b.end &&
           a.text == b.text && a.language == b.language && a.info == b.info &&
           a.content == b.content && a.fence == b.fence;
  }
};

} // namespace yorb::richtext
