#pragma once

#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownPrepared.h"
#include "richtext/ChatMarkdownRenderMode.h"
#include "richtext/ChatMarkdownSemantics.h"
#include "richtext/ChatMarkdownStyleSheet.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::richtext {

// What one Markdown view shows and how; fixed for the life of the view.
struct ChatMarkdownViewInputs {
  QString text; // the normalised text
  // The base colour of every style; invalid: the theme's text colour, following theme changes.
  QColor textColor;
  qreal fontScale = 1.0;
  std::optional<ChatMarkdownDocument> document;
  std::optional<ChatMarkdownSemantics> semantics;
  ChatMarkdownRenderPolicy policy;
  ChatMarkdownCardContext cardContext;
  // Handed to the chat screen's text frame, which owns selection.
  bool selectable = true;
  std::function<void()> onInteraction;

  // The inputs of a prepared text: its normalised text, tree and features.
  static ChatMarkdownViewInputs of(const ChatMarkdownPrepared& prepared);
};

// One prepared message text as rich text: chooses the renderer (the own node-tree renderer,
// the ready-made reader or plain text) from the prepared data alone, builds the style sheet from
// the text colour, the theme and the font scale, and rebuilds both whenever the theme changes.
class ChatMarkdownView : public QWidget {
  Q_OBJECT
public:
  explicit ChatMarkdownView(ChatMarkdownViewInputs inputs, QWidget* parent = nullptr);
  ~ChatMarkdownView() override;

  const ChatMarkdownViewInputs& inputs() const { return inputs_; }
  ChatMarkdownRenderMode mode() const { return mode_; }
  const ChatMarkdownStyleSheet& styleSheet() const { return *sheet_; }
  QWidget* content() const { return content_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

private:
  void rebuild();

  ChatMarkdownViewInputs inputs_;
  ChatMarkdownRenderMode mode_ = ChatMarkdownRenderMode::fallbackPlainText;
  std::unique_ptr<ChatMarkdownStyleSheet> sheet_;
  QWidget* content_ = nullptr;
};

// The self-contained form for places that hold only a raw text: prepares it through the shared
// pipeline and shows it in the theme's text colour at scale 1, HTML rendered as Markdown, with an
// empty card context.
class ChatMarkdownText : public ChatMarkdownView {
  Q_OBJECT
public:
  explicit ChatMarkdownText(const QString& text, QWidget* parent = nullptr);
};

} // namespace yorb::richtext
