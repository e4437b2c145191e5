#pragma once

// The open-session card: the agent's summary and detail, the directory to bind the chat to
// (typed, or picked with the browse button), its submit, and once sent the submitted path, the
// pending row and the agent's status. Typing updates nothing but the state; what the card offers
// builds it anew, keeping the field's focus.

#include "cards/OpenSessionCardState.h"
#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

#include <QPointer>

class QPlainTextEdit;
class QPushButton;

namespace yorb::cards {

class ChatAgentOpenSessionCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  // Without a state the card only shows its texts and outcome.
  ChatAgentOpenSessionCardView(const ChatAgentOpenSessionCard& card, bool own, qreal textScale,
                               QPointer<OpenSessionCardState> state, QWidget* parent = nullptr);

  QPlainTextEdit* directoryInput() const { return input_; }
  QPushButton* browseButton() const { return browse_; }
  QPushButton* submitButton() const { return submit_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void follow();
  void rebuild();
  QString phase() const;
  OpenSessionCardValues values() const;

  ChatAgentOpenSessionCard card_;
  qreal scale_;
  QPointer<OpenSessionCardState> state_;
  QString shownPhase_;
  QPlainTextEdit* input_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* submit_ = nullptr;
  bool writing_ = false;
};

} // namespace yorb::cards
