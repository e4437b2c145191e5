#pragma once

#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownSemantics.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

namespace yorb::richtext {

// Which renderer draws a prepared text: the own node-tree renderer, the ready-made Markdown view
// fed with the normalised text, or that text plain.
enum class ChatMarkdownRenderMode { nativeAst, fallbackMarkdownWidget, fallbackPlainText };

struct ChatMarkdownRenderPolicy {
  // Message bodies show a text holding HTML plain only when no tree of it is at hand: with a tree,
  // its HTML is literal text of the tree and the Markdown around it still renders.
  bool plainTextWhenHtml = false;

  ChatMarkdownRenderMode chooseMode(const std::optional<ChatMarkdownDocument>& document,
                                    const std::optional<ChatMarkdownSemantics>& semantics) const;
};

// True when the own renderer can draw the node: a node with a fallback reason always (its
// children are not looked at); raw HTML, escaped text and unknown nodes never; any other node
// when all its children can be drawn.
bool isNativeRenderable(const ChatMarkdownNode& node);

// What the chat screen hands every card view inside a message text. The renderers never look
// inside; an empty context (what a text outside a chat gets) holds nothing and two zeros.
struct ChatMarkdownCardContext {
  QPointer<QObject> actionHandler;
  QPointer<QObject> chatContext;
  QString messageId;
  QPointer<QObject> cardStateSource;
  std::array<int, 2> settings{0, 0};
};

} // namespace yorb::richtext
