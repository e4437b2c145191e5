/*
 * Chooses how a prepared text is drawn from its optional tree and features. The plain-text case is
 * tested first, then the tree is walked for nodes the own renderer cannot draw, and the Markdown
 * widget takes whatever is left.
 */
#include "richtext/ChatMarkdownRenderMode.h"

#include <vector>

namespace yorb::richtext {

ChatMarkdownRenderMode
ChatMarkdownRenderPolicy::chooseMode(const std::optional<ChatMarkdownDocument>& document,
                                     const std::optional<ChatMarkdownSemantics>& semantics) const {
  if (plainTextWhenHtml && !document && semantics && semantics->contains(ChatMarkdownFeature::html))
    return ChatMarkdownRenderMode::fallbackPlainText;
  // A tree without semantics goes to the widget too; the tree is dereferenced only after the check
  // that it exists.
  if (document && semantics && isNativeRenderable(*document))
    return ChatMarkdownRenderMode::nativeAst;
  return ChatMarkdownRenderMode::fallbackMarkdownWidget;
}

bool isNativeRenderable(const ChatMarkdownNode& root) {
  // Walked with an explicit stack: stored trees may nest deeper than the call stack allows.
  std::vector<const ChatMarkdownNode*> pending{&root};
  while (!pending.empty()) {
    const ChatMarkdownNode* node = pending.back();
    pending.pop_back();
    if (node->fallbackReason()) continue;
    switch (node->type()) {
    case ChatMarkdownNodeType::htmlBlockText:
    case ChatMarkdownNodeType::escapedText:
    case ChatMarkdownNodeType::unknown:
      return false;
    default:
      break;
    }
    for (const ChatMarkdownNode& child : node->children())
      pending.push_back(&child);
  }
  return true;
}

} // namespace yorb::richtext
