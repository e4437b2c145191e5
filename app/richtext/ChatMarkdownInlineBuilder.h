#pragma once

#include "records/cards/ChatMessageCard.h"
#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownTextStyle.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace yorb::richtext {

class ChatMarkdownStyleSheet;

enum class ChatMarkdownEmbedKind { image, video, audio, mathInline, card };

// Something drawn by its own element inside a line of text: an inline image, a video poster, an
// audio player, a formula or a card.
struct ChatMarkdownEmbed {
  ChatMarkdownEmbedKind kind = ChatMarkdownEmbedKind::image;
  QString src;
  QString alt;
  QString title;
  QString poster;
  QString tex;
  std::optional<double> width;
  std::optional<cards::ChatMessageCard> card;
  // Centred on the text line; else standing on its bottom (cards).
  bool centred = true;
  // What stands in the line instead when no element can be made for it (a formula that cannot
  // be typeset shows "$" + tex + "$" in the inline-code style).
  QString fallbackText;
  ChatMarkdownTextStyle fallbackStyle;
};

// One run of a rich text: a text in a resolved style, or an embedded element. A non-empty link
// target makes the run tappable (the target is the allowed link in text form).
struct ChatMarkdownSpan {
  QString text;
  ChatMarkdownTextStyle style;
  QString linkTarget;
  std::optional<ChatMarkdownEmbed> embed;

  bool isEmbed() const { return embed.has_value(); }
};

using ChatMarkdownSpans = QList<ChatMarkdownSpan>;

// The inline layer: the spans of runs of inline nodes, and the plain text of nodes. Styles are
// resolved here, so a span carries everything it is drawn with.
class ChatMarkdownInlineBuilder {
public:
  explicit ChatMarkdownInlineBuilder(const ChatMarkdownStyleSheet& sheet) : sheet_(sheet) {}

  ChatMarkdownSpans spansOfRun(const ChatMarkdownNode::Children& nodes,
                               const ChatMarkdownTextStyle& style) const;
  ChatMarkdownSpans spansOfRun(const std::vector<const ChatMarkdownNode*>& nodes,
                               const ChatMarkdownTextStyle& style) const;
  ChatMarkdownSpans spansOfNode(const ChatMarkdownNode& node,
                                const ChatMarkdownTextStyle& style) const;

  static QString plainTextOfNodes(const ChatMarkdownNode::Children& nodes);
  static QString plainTextOfNode(const ChatMarkdownNode& node);

  // Styled inline nesting deeper than this shows the rest of the subtree as its plain text.
  static constexpr int kMaxNesting = 48;

private:
  void appendRun(ChatMarkdownSpans& out, const std::vector<const ChatMarkdownNode*>& nodes,
                 const ChatMarkdownTextStyle& style, int nesting) const;
  void appendNode(ChatMarkdownSpans& out, const ChatMarkdownNode& node,
                  const ChatMarkdownTextStyle& style, int nesting) const;
  void appendLink(ChatMarkdownSpans& out, const ChatMarkdownNode& node,
                  const ChatMarkdownTextStyle& style) const;

  const ChatMarkdownStyleSheet& sheet_;
};

} // namespace yorb::richtext
