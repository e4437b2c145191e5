/*
 * Holds regular expressions for chat Markdown, each built on its first call and then shared by
 * reference.
 */
#include "records/ChatMarkdownPatterns.h"

namespace yorb::richtext {

using text::EcmaRegex;

const EcmaRegex& fenceOpenPattern() {
  static const EcmaRegex re(u"^[ \\t]{0,3}([`~]{3,})");
  return re;
}

const EcmaRegex& jsonLookingPattern() {
  static const EcmaRegex re(u"^\\s*[\\[{]");
  return re;
}

const EcmaRegex& cardLinkOnlyPattern() {
  // dotAll lets the label's ".*" match line breaks.
  static const EcmaRegex re(u"^\\s*\\[.*\\]\\(yorb://card/[^)\\s]+\\)\\s*$", EcmaRegex::dotAll);
  return re;
}

} // namespace yorb::richtext
