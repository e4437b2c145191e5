/*
 * Builds a parentless view of fallback text by deriving an adjusted style sheet, rendering the
 * text to an element tree with it and moving that tree into the view.
 */
#include "richtext/ui/ChatMarkdownFallbackView.h"

#include "richtext/ChatMarkdownFallbackRenderer.h"
#include "richtext/ui/ChatMarkdownAstView.h"

namespace yorb::richtext {

QWidget* buildFallbackMarkdownView(const QString& text, const ChatMarkdownStyleSheet& sheet,
                                   const ChatMarkdownCardContext& context) {
  // Renderer and view must share this sheet, or the tree would be built with other styles than it
  // is shown with.
  const ChatMarkdownStyleSheet fixed = ChatMarkdownFallbackRenderer::fallbackSheet(sheet);
  ChatMarkdownElement root = ChatMarkdownFallbackRenderer(fixed).build(text);
  auto* view = new ChatMarkdownAstView(std::move(root), fixed, context);
  view->setObjectName(QStringLiteral("chatMarkdownFallbackView"));
  return view;
}

} // namespace yorb::richtext
