#pragma once

// The elements the native renderer delegates to. Each is a replaceable hook: the diagram view,
// the media elements and the card host view plug their own builders in here, and until they do
// the defaults below draw the least the renderer needs (a diagram as its source in monospace, a
// plain poster for a video, a label for audio, a chip for a card); tables and formulas get their
// blocks.

#include "records/cards/ChatMessageCard.h"
#include "richtext/ChatMarkdownInlineBuilder.h"
#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownRenderMode.h"

#include <functional>

class QWidget;

namespace yorb::richtext {

class ChatMarkdownStyleSheet;

struct ChatMarkdownEmbedFactory {
  // Blocks with widgets of their own are built inside `parent` (the view that shows them): a
  // subtree moved into a new parent has its style handed down again, widget by widget.
  std::function<QWidget*(const QString& code, const QString& language,
                         const ChatMarkdownStyleSheet& sheet, QWidget* parent)>
      codeBlock;
  std::function<QWidget*(const QString& source, const ChatMarkdownStyleSheet& sheet)> mermaid;
  std::function<QWidget*(const ChatMarkdownNode& table, const ChatMarkdownStyleSheet& sheet,
                         QWidget* parent)>
      table;
  std::function<QWidget*(const QString& tex, const ChatMarkdownStyleSheet& sheet, QWidget* parent)>
      mathBlock;
  // Null, or a null result: the formula shows its source in the inline-code style.
  std::function<QWidget*(const QString& tex, const ChatMarkdownTextStyle& style)> inlineMath;
  // `inline` true inside a line of text, false as a block of its own.
  std::function<QWidget*(const ChatMarkdownEmbed& image, bool isInline)> image;
  std::function<QWidget*(const ChatMarkdownEmbed& video)> video;
  std::function<QWidget*(const ChatMarkdownEmbed& audio, bool isInline)> audio;
  std::function<QWidget*(const cards::ChatMessageCard& card, const ChatMarkdownCardContext& context,
                         const ChatMarkdownStyleSheet& sheet)>
      card;
  // The ready-made view of a text the native renderer cannot draw.
  std::function<QWidget*(const QString& text, const ChatMarkdownStyleSheet& sheet,
                         const ChatMarkdownCardContext& context)>
      fallbackMarkdown;

  // The builders every Markdown view uses; whoever brings its own element sets its hook.
  static ChatMarkdownEmbedFactory& shared();
  // The defaults described above.
  static ChatMarkdownEmbedFactory defaults();
};

} // namespace yorb::richtext
