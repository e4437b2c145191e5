#pragma once

// The exec approval card: what the agent wants to run and where, the expiry, one button per
// allowed decision (locked while a decision is on its way or the card expired), and once the
// agent reported back, the outcome and the live status instead of the buttons. Drawn from the
// card's state, rebuilt whenever the state changes.

#include "cards/ExecApprovalCardState.h"
#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace yorb::cards {

class ChatExecApprovalCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  struct Inputs {
    ChatExecApprovalCard card;
    bool own = false;
    qreal textScale = 1.0;
    // Whether the chat holds the approval as answered (a decision is on its way).
    std::function<bool()> submitting;
    // Null: the chat offers no decision, the buttons stay locked.
    QPointer<ExecApprovalCardState> state;
  };

  explicit ChatExecApprovalCardView(Inputs inputs, QWidget* parent = nullptr);

  // The button of a decision word, shown in the card's order; the rule number read from
  // "allow-rule:<digits>" (none for any other word, or a number that cannot be read).
  static std::optional<qint64> ruleNumber(const QString& word);
  // The key of a decision's button; empty for a word that gets no button.
  static QString buttonKey(const QString& word);

  QList<QPushButton*> decisionButtons() const { return buttons_; }
  bool busy() const;
  bool expired() const;
  bool locked() const;

private:
  void rebuild();
  void clearContent();
  void addDecisionButton(class ChatCardFlowRow* row, const QString& word);
  std::optional<qint64> remaining() const;

  Inputs in_;
  QList<QPushButton*> buttons_;
  QLabel* expiryLabel_ = nullptr;
  QString shownPhase_;
};

} // namespace yorb::cards
