#pragma once

// The acting kinds of card (exec approval, agent question, open session, pairing, voice call) as
// a label with the facts that say what it is about and, when the host bound an action, the
// controls that act on it: the decisions of an approval, the quick answers of a question, a
// working directory for an open-session card, accepting a voice call. Without a bound action the
// same text shows read-only. The panel shows how an action went.

#include "core/async/Task.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardAction.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yorb::cards {

class ChatCardState;

class ChatInteractiveCardPanel : public QFrame {
  Q_OBJECT
public:
  using BoundAction = std::function<core::Task<ChatMessageCardActionResult>(QString)>;

  struct Inputs {
    ChatMessageCard card;
    qreal textScale = 1.0;
    // Shown in a chat, where a card of another sender says it is read-only.
    bool inChat = false;
    BoundAction action; // null: read-only
    bool alreadySubmitted = false;
    std::function<bool()> answeredNow; // whether the approval was answered meanwhile
    // The card's state: the controls go through it, and it tells the countdown and its errors.
    QPointer<ChatCardState> state;
  };

  explicit ChatInteractiveCardPanel(Inputs inputs, QWidget* parent = nullptr);

  bool actionable() const { return actionable_; }
  bool readOnly() const { return readOnly_; }
  QList<QPushButton*> actionButtons() const { return buttons_; }
  QLineEdit* directoryInput() const { return directory_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* countdownLabel() const { return countdown_; }

  // Runs the bound action with the text and shows the outcome; ignored without one or once done.
  core::Task<ChatMessageCardActionResult> submit(QString value);

protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void addDetail(const QString& text);
  void addButton(const QString& label, const QString& value, bool primary);
  void buildActions();
  void setBusy(bool busy);
  void showStatus(const QString& text, bool error);
  void press(const QString& value);
  void followState();

  Inputs in_;
  qreal scale_ = 1;
  QColor text_;
  QColor muted_;
  QColor fill_;
  QColor border_;
  QColor accent_;
  QColor error_;
  bool actionable_ = false;
  bool readOnly_ = false;
  bool done_ = false;
  QList<QPushButton*> buttons_;
  QLineEdit* directory_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* countdown_ = nullptr;
};

} // namespace yorb::cards
