#include "richtext/ChatMarkdownParser.h"

#include "richtext/ChatMarkdownSyntaxes.h"
#include "richtext/ChatMarkdownTreeBuilder.h"
#include "richtext/MarkdownBlockParser.h"

namespace yorb::richtext {

const MarkdownExtensionSet& ChatMarkdownParser::extensionSet() {
  static const MarkdownExtensionSet set = [] {
    MarkdownExtensionSet s;
    s.blockSyntaxes = {
        std::make_shared<ChatAudioBlockSyntax>(), std::make_shared<ChatVideoBlockSyntax>(),
        std::make_shared<ChatDisplayMathSyntax>(), std::make_shared<ChatLatexEnvironmentSyntax>(),
        std::make_shared<ChatIndentedTableSyntax>()};
    s.inlineSyntaxes = {
        std::make_shared<ChatInlineMathSyntax>(), std::make_shared<ChatAudioInlineSyntax>(),
        std::make_shared<ChatVideoInlineSyntax>(), std::make_shared<ChatQuotedStrongSyntax>()};
    s.githubFlavoured = true;
    return s;
  }();
  return set;
}

MarkdownElement::Children ChatMarkdownParser::parseElements(QStringView text) {
  return MarkdownBlockParser(extensionSet()).parse(text);
}

ChatMarkdownDocument ChatMarkdownParser::parse(QStringView text) {
  // Plain texts: the node tree holds what a reader sees, so HTML escaping would only be undone.
  MarkdownElement::Children elements =
      MarkdownBlockParser(extensionSet()).parse(text, MarkdownTextForm::plain);
  ChatMarkdownNodeArena arena;
  ChatMarkdownNodeArena::Node* document =
      arena.node(ChatMarkdownNodeType::document, elements.size());
  for (MarkdownElement& e : elements) {
    ChatMarkdownNodeArena::addChild(document, ChatMarkdownTreeBuilder::convertPlainNode(arena, e));
    // Freed at once, so that the next block's nodes reuse its memory while it is still cached.
    e = MarkdownElement();
  }
  return ChatMarkdownDocument::of(arena.handle(document));
}

ChatMarkdownNode ChatMarkdownParser::convertNode(const MarkdownElement& node) {
  return ChatMarkdownTreeBuilder::convertNode(node);
}

} // namespace yorb::richtext
