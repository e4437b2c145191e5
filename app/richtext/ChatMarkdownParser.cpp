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
  // Each top-level block becomes nodes as soon as its inlines are parsed, and its elements are
  // freed before the next block's are built: the elements of one block stay in the cache and
  // their memory is reused, instead of a whole document's elements being built and then walked.
  struct TreeSink final : MarkdownElementSink {
    ChatMarkdownNodeArena arena;
    ChatMarkdownNodeArena::Node* document = nullptr;
    void expect(std::size_t count) override {
      document = arena.node(ChatMarkdownNodeType::document, count);
    }
    void take(MarkdownElement&& e) override {
      const MarkdownElement element = std::move(e);
      ChatMarkdownNodeArena::addChild(document,
                                      ChatMarkdownTreeBuilder::convertPlainNode(arena, element));
    }
  } sink;
  // Opened after the sink's arena, so that it closes first; the parse leaves no element behind.
  const MarkdownElementArena elementArena;
  // Plain texts: the node tree holds what a reader sees, so HTML escaping would only be undone.
  MarkdownBlockParser(extensionSet()).parse(text, MarkdownTextForm::plain, sink);
  if (!sink.document) sink.document = sink.arena.node(ChatMarkdownNodeType::document);
  return ChatMarkdownDocument::of(sink.arena.handle(sink.document));
}

ChatMarkdownNode ChatMarkdownParser::convertNode(const MarkdownElement& node) {
  return ChatMarkdownTreeBuilder::convertNode(node);
}

} // namespace yorb::richtext
