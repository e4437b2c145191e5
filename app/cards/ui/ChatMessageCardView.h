#pragma once

// One card of a chat message on screen: its label and the few facts that say what it is about,
// and, only for a card an agent posted in the open chat, the controls that act on it (the
// decisions of an exec approval, the quick answers of a question, a working directory for an
// open-session card, accepting a voice call). A card any other sender posted shows the same text
// read-only. Conversation and profile cards open what they point to on a click. What an action
// sends is the chat's decision behind its card sink; the view shows how it went.

#include "core/async/Task.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardAction.h"
#include "richtext/ChatMarkdownRenderMode.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yorb::richtext {
class ChatMarkdownStyleSheet;
}

namespace yorb::cards {

class ChatCardActionSink;

class ChatMessageCardView : public QFrame {
  Q_OBJECT
public:
  ChatMessageCardView(ChatMessageCard card, const richtext::ChatMarkdownCardContext& context,
                      const richtext::ChatMarkdownStyleSheet& sheet, QWidget* parent = nullptr);

  const ChatMessageCard& card() const { return card_; }
  // Whether the card shows controls that act (an actionable kind, posted by an agent).
  bool actionable() const { return actionable_; }
  // Whether the card is of an acting kind but shown read-only in a chat.
  bool readOnly() const { return readOnly_; }
  QList<QPushButton*> actionButtons() const { return buttons_; }
  QLineEdit* directoryInput() const { return directory_; }
  QLabel* statusLabel() const { return status_; }

  // Hands the action text to the chat, as a control of the card does.
  core::Task<ChatMessageCardActionResult> runAction(QString value);

  // Makes every card of a message text a view of this kind.
  static void install();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void addDetail(const QString& text, bool monospace = false);
  void addButton(const QString& label, const QString& value, bool primary);
  void buildActions();
  void setBusy(bool busy);
  void showStatus(const QString& text, bool error);

  ChatMessageCard card_;
  QString messageId_;
  QPointer<QObject> sinkObject_;
  ChatCardActionSink* sink_ = nullptr;
  qreal scale_ = 1;
  QColor text_;
  QColor muted_;
  QColor fill_;
  QColor border_;
  QColor accent_;
  QColor error_;
  bool actionable_ = false;
  bool readOnly_ = false;
  bool opens_ = false;
  bool done_ = false;
  QList<QPushButton*> buttons_;
  QLineEdit* directory_ = nullptr;
  QLabel* status_ = nullptr;
};

} // namespace yorb::cards
