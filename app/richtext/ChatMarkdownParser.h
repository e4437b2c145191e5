#pragma once

#include "richtext/ChatMarkdownNode.h"
#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownSyntax.h"

#include <QString>
#include <QStringView>

namespace yorb::richtext {

// Parses a (normalised) message text into the application's node tree: CommonMark with the
// GitHub-flavoured syntaxes and the application's own syntaxes (audio and video tags, display and
// inline math, LaTeX environments, indented tables, quoted bold), then the tree builder.
class ChatMarkdownParser {
public:
  static ChatMarkdownDocument parse(QStringView text);
  // The parser's element tree of `text` (HTML texts), before the tree builder.
  static MarkdownElement::Children parseElements(QStringView text);
  // The application's syntaxes, built once and shared (the fallback view reads with them too).
  static const MarkdownExtensionSet& extensionSet();
  static ChatMarkdownNode convertNode(const MarkdownElement& node);
};

} // namespace yorb::richtext
