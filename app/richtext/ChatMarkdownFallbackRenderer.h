#pragma once

// The second renderer, for texts the native one does not draw (raw HTML blocks, escaped text,
// node types it does not know): it walks the parser's element tree itself, gives headings, lists,
// quotes, rules and tables their plain looks, shows raw HTML as the text it is (never
// interpreted), and hands img, a, pre, latex-block and latex-inline to their builders. It makes
// the same element tree the native view lays out, so spans, embeds and selection are shared.

#include "richtext/ChatMarkdownElement.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/MarkdownElement.h"

namespace yorb::richtext {

class ChatMarkdownFallbackRenderer {
public:
  // 8 above and 8 below every block.
  static constexpr int kBlockMargin = 8;
  // Formulas keep these sizes whatever the chat's font scale.
  static constexpr qreal kDisplayMathSize = 16;
  static constexpr qreal kInlineMathSize = 14;
  static constexpr qreal kInlineMathFailureSize = 13;
  static constexpr int kMaxNesting = 40;

  explicit ChatMarkdownFallbackRenderer(const ChatMarkdownStyleSheet& sheet) : sheet_(sheet) {}

  // The sheet the view draws with: `sheet` with the formulas at their fixed sizes.
  static ChatMarkdownStyleSheet fallbackSheet(const ChatMarkdownStyleSheet& sheet);

  // The document column of a (normalised) text.
  ChatMarkdownElement build(const QString& text) const;
  ChatMarkdownElement buildElements(const MarkdownElement::Children& blocks) const;

  // The pre builder's choices: the decoded code, and the language of the first child's class
  // ("dart" when there is none).
  static QString preCode(const MarkdownElement& pre);
  static QString preLanguage(const MarkdownElement& pre);
  // latex-block's formula: its tex attribute, else its text, with the environments rewritten.
  static QString displayMathTex(const MarkdownElement& math);
  // latex-inline's formula: its tex attribute, else its text.
  static QString inlineMathTex(const MarkdownElement& math);

  // The spans of inline content in `style`.
  ChatMarkdownSpans inlineSpans(const MarkdownElement::Children& nodes,
                                const ChatMarkdownTextStyle& style) const;

private:
  std::vector<ChatMarkdownElement> blocks(const MarkdownElement::Children& nodes, int depth,
                                          int nesting, std::vector<int>* gaps) const;
  ChatMarkdownElement column(const MarkdownElement::Children& nodes, int depth, int nesting,
                             int gap) const;
  std::optional<ChatMarkdownElement> block(const MarkdownElement& node, int depth,
                                           int nesting) const;
  ChatMarkdownElement list(const MarkdownElement& node, int depth, int nesting) const;
  ChatMarkdownElement richText(ChatMarkdownSpans spans, const ChatMarkdownTextStyle& style) const;
  void appendInline(ChatMarkdownSpans& out, const MarkdownElement& node,
                    const ChatMarkdownTextStyle& style, int nesting) const;
  void appendLink(ChatMarkdownSpans& out, const MarkdownElement& a,
                  const ChatMarkdownTextStyle& style, int nesting) const;

  const ChatMarkdownStyleSheet& sheet_;
};

} // namespace yorb::richtext
