#pragma once

// The content of one message inside its bubble row: the quote, the text (Markdown once final,
// plain while an agent reply streams, a cut preview with an expand button when too long), a card
// or a thinking card, and the attachment grid, in a white framed box (or bare for cards).

#include "chat/MessageBodyState.h"
#include "chat/ui/MessageTextView.h"
#include "chat/ui/SelectableMessageText.h"
#include "richtext/ChatMarkdownRenderMode.h"

#include <QMargins>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <optional>
#include <utility>

namespace yorb::theme {
class Theme;
}

namespace yorb::chat {

struct BubbleCornerRadii {
  qreal topLeft = 12;
  qreal topRight = 12;
  qreal bottomRight = 12;
  qreal bottomLeft = 12;
};

struct MessageBubbleBodyInputs {
  MessageBodyInputs body;
  // The card callbacks and scope the chat hands every card view (its message id is the body's).
  richtext::ChatMarkdownCardContext cardContext;
  QMargins margin;
  BubbleCornerRadii radii;
};

class MessageBubbleBody : public QWidget {
  Q_OBJECT
public:
  // The text colour of every body: dark text on the white bubble.
  static QColor textColor() { return QColor(0x2A, 0x22, 0x14); }

  explicit MessageBubbleBody(MessageBubbleBodyInputs inputs,
                             MessageBodyState::QuotedLoader loader = {}, QWidget* parent = nullptr);
  ~MessageBubbleBody() override;

  void update(MessageBubbleBodyInputs inputs);
  MessageBodyState& state() const { return *state_; }
  qreal textScale() const;

  // The framed box and what it holds now, for the row and for tests.
  QWidget* box() const;
  MessageTextView* textView() const { return text_; }
  SelectableMessageText* selection() const { return selection_; }
  // What is selected in the text now, empty when nothing is: the message menu offers to copy it.
  // A right click anywhere on the body is the row's: the texts inside show no menu of their own.
  QString selectedText() const;
  QWidget* expandButton() const { return expand_; }
  // Opens the long-message viewer with the full text.
  void openViewer();
  // Room added to the box's padding for the badges the row stacks on its corners, so that they
  // cover none of the content, and the least width of the box that holds them.
  void setBadgeRoom(QMargins room, int minimumBoxWidth);
  // The widest the box may be (80 % of the window); a box holding a code, diagram, table or
  // formula block takes all of it, so that the block is not fitted into the first line's width.
  void setBoxMaximumWidth(int width);

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  class Box;
  void rebuild();
  QWidget* buildTextContent(const theme::Theme& theme, QWidget* parent);
  void applyMinimumBoxWidth();
  void watchPointer(QWidget* content);
  QString structureKey() const;

  MessageBubbleBodyInputs in_;
  MessageBodyState* state_;
  Box* box_ = nullptr;
  QWidget* column_ = nullptr;
  QPointer<MessageTextView> text_;
  QPointer<SelectableMessageText> selection_;
  QPointer<QWidget> expand_;
  QString builtKey_;
  std::pair<int, quint64> lastPress_{0, 0};
  QMargins badgeRoom_;
  int badgeBoxWidth_ = 0;
  bool fillsWidth_ = false;
  std::optional<QPropertyNotifier> scaleNotifier_;
};

} // namespace yorb::chat
