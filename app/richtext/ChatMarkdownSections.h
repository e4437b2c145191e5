#pragma once

#include "richtext/ChatMarkdownNode.h"

#include <QString>

#include <optional>
#include <vector>

namespace yorb::richtext {

// One piece of a text cut at a blank line outside fenced code, trimmed.
struct ChatMarkdownSection {
  QString text;
  friend bool operator==(const ChatMarkdownSection&, const ChatMarkdownSection&) = default;
};

class ChatMarkdownSectionSplitter {
public:
  static std::vector<ChatMarkdownSection> split(const QString& text);
};

// The last resort for a text that does not parse into anything Markdown as a whole: each
// section on its own, a failed one kept as a paragraph of its text.
class ChatMarkdownSectionParser {
public:
  // Nothing when no section uses any Markdown feature.
  static std::optional<ChatMarkdownDocument> parse(const QString& text);
};

} // namespace yorb::richtext
