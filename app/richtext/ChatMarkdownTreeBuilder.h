#pragma once

#include "richtext/ChatMarkdownNode.h"
#include "richtext/MarkdownElement.h"

#include <QString>

#include <optional>

namespace yorb::richtext {

// Turns the parser's element tree into the application's node tree, so that nothing after
// parsing depends on the parser: node types, the attributes of each type, code languages from
// class attributes and the entity references left in texts by HTML escaping. Stateless.
class ChatMarkdownTreeBuilder {
public:
  // One parser node with its children converted recursively; its texts are HTML text.
  static ChatMarkdownNode convertNode(const MarkdownElement& node);
  // The same for a node of a tree parsed with plain texts: the same node tree, without decoding.
  static ChatMarkdownNode convertPlainNode(const MarkdownElement& node);
  // The same, as a node of `arena` (a tree built in one arena is built and freed faster).
  static ChatMarkdownNodeArena::Node* convertPlainNode(ChatMarkdownNodeArena& arena,
                                                       const MarkdownElement& node);
  static ChatMarkdownNodeType nodeTypeOfElement(const MarkdownElement& element);
  // The language a code element's class names ("language-python extra" gives "python").
  static QString languageFromClass(const std::optional<QString>& classAttribute);
  // The five named references, decimal and hexadecimal ones decoded; other names stay.
  static QString decodeHtmlEntities(const QString& text);
};

} // namespace yorb::richtext
