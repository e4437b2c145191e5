#pragma once

// The state behind an exec approval card: the countdown to its expiry, whether a decision is on
// its way, and the decision itself, asked for first when it denies or allows for good.

#include "cards/ChatCardState.h"
#include "records/cards/ChatMessageCards.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

// A yes-or-no question put to the user before a decision goes out.
struct ExecApprovalConfirmRequest {
  QString title;
  QString message;
  QString confirmText;
  QString cancelText;
  bool destructive = false;
};

class ExecApprovalCardState : public ChatCardState {
  Q_OBJECT
public:
  // True only when the user confirmed.
  using Confirm = std::function<core::Task<bool>(ExecApprovalConfirmRequest)>;

  struct Inputs {
    ChatExecApprovalCard card;
    // The approval was answered earlier in this chat.
    bool alreadySubmitted = false;
    BoundAction action; // null: the card cannot decide
    Confirm confirm;    // null: a decision that needs confirming is never sent
  };

  ExecApprovalCardState(Inputs inputs, CardStateClock clock, QObject* parent = nullptr);

  const ChatExecApprovalCard& card() const { return in_.card; }
  bool busy() const { return busy_; }
  const QString& errorText() const { return errorText_; }
  // None for a card without any expiry.
  std::optional<qint64> remainingSeconds() const { return remainingSeconds_; }
  bool isCountingDown() const { return isTicking(); }

  void start();
  // The view's new inputs: a changed card starts over; the same card takes the new flag.
  void update(Inputs inputs);
  void end() override;
  // Cancels the countdown, clears the error, and counts again from now.
  void restart();

  // Its resolution says it expired or cannot be answered, or, with no status attached at all,
  // its time is up. A card without any expiry never expires here.
  bool isExpired() const;
  static bool needsConfirmation(QStringView decision);
  // Every field the card is drawn from but the decision commands.
  static bool sameCard(const ChatExecApprovalCard& a, const ChatExecApprovalCard& b);

  // A tap on a decision button: confirms "deny" and "allow-always" first, then submits.
  core::Task<void> chooseDecision(QString decision);
  core::Task<void> submitDecision(QString decision);

private:
  bool hasAttachedStatus() const;
  std::optional<qint64> secondsFromClock() const;
  void tick();

  Inputs in_;
  bool busy_ = false;
  QString errorText_;
  std::optional<qint64> remainingSeconds_;
};

} // namespace yorb::cards
