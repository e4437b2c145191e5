/*
 * Takes an exec approval from its countdown to its answer. start(), and update() with a changed
 * card, go through restart(), which derives the remaining seconds and busy_ from the inputs and
 * starts the ticks if there is time to count. A button tap enters at chooseDecision(), which
 * refuses it, asks for confirmation or hands it to submitDecision(), where the action is called.
 * busy_ is the gate they share: it is set before the action runs and turns further taps away until
 * a failure, the end of the countdown or new inputs clear it.
 */
#include "cards/ExecApprovalCardState.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::cards {

ExecApprovalCardState::ExecApprovalCardState(Inputs inputs, CardStateClock clock, QObject* parent)
    : ChatCardState(std::move(clock), parent), in_(std::move(inputs)) {}

void ExecApprovalCardState::start() {
  restart();
}

void ExecApprovalCardState::update(Inputs inputs) {
  // Both comparisons must come before the move below, which overwrites the old inputs. The inputs
  // are replaced even when neither differs, so a new action or confirm callback takes effect.
  const bool cardChanged = !sameCard(in_.card, inputs.card);
  const bool flagChanged = in_.alreadySubmitted != inputs.alreadySubmitted;
  in_ = std::move(inputs);
  if (cardChanged) {
    restart();
  } else if (flagChanged) {
    // The card is the same, so its countdown goes on untouched and only the busy state follows the
    // flag.
    busy_ = in_.alreadySubmitted;
    if (!in_.alreadySubmitted) errorText_.clear();
    Q_EMIT changed();
  }
}

void ExecApprovalCardState::end() {
  ChatCardState::end();
}

bool ExecApprovalCardState::hasAttachedStatus() const {
  return in_.card.resolvedStatus || in_.card.liveStatus;
}

std::optional<qint64> ExecApprovalCardState::secondsFromClock() const {
  if (!in_.card.expiresAtMs) return std::nullopt;
  // With 1500 ms left the result is (1500 + 999) / 1000 = 2, with 1000 ms it is 1. Zero thus
  // appears only once the time is reached.
  const qint64 left = *in_.card.expiresAtMs - nowMs();
  if (left <= 0) return 0;
  // Any part of a second counts as a whole one.
  return (left + 999) / 1000;
}

void ExecApprovalCardState::restart() {
  stopTicking();
  errorText_.clear();
  // An attached status means the answer is already on the card, so an earlier submission no longer
  // keeps it busy.
  busy_ = in_.alreadySubmitted && !hasAttachedStatus();
  // An absolute expiry wins over a duration. A duration starts again at its full value on every
  // restart, and a negative one becomes 0, which expires the card at once if no status is
  // attached.
  if (in_.card.expiresAtMs)
    remainingSeconds_ = secondsFromClock();
  else if (in_.card.expiresInSeconds)
    remainingSeconds_ = qMax<qint64>(0, *in_.card.expiresInSeconds);
  else
    remainingSeconds_.reset();
  if (!hasAttachedStatus() && remainingSeconds_ && *remainingSeconds_ > 0)
    startTicking([this] { tick(); });
  Q_EMIT changed();
}

void ExecApprovalCardState::tick() {
  // With an absolute expiry each tick reads the clock again, so a late tick catches up; with a
  // duration each tick takes off exactly one second.
  const qint64 next =
      in_.card.expiresAtMs ? secondsFromClock().value_or(0) : remainingSeconds_.value_or(0) - 1;
  if (next > 0) {
    remainingSeconds_ = next;
  } else {
    remainingSeconds_ = 0;
    // Running out of time also ends the busy state; isExpired() is what turns taps away from then
    // on.
    busy_ = false;
    stopTicking();
  }
  Q_EMIT changed();
}

bool ExecApprovalCardState::isExpired() const {
  if (const auto& resolved = in_.card.resolvedStatus) {
    const QStringView status = text::trimmedView(resolved->status);
    if (status == u"approval-expired" || status == u"approval-unavailable") return true;
  }
  if (hasAttachedStatus()) return false;
  // No countdown value counts as 1, so a card without an expiry stays open.
  return remainingSeconds_.value_or(1) < 1;
}

bool ExecApprovalCardState::needsConfirmation(QStringView decision) {
  const QStringView word = text::trimmedView(decision);
  return word == u"deny" || word == u"allow-always";
}

// update() restarts the countdown when this is false. If only the decision commands differ it is
// true, and they are taken over while the countdown goes on. A new field that should restart the
// card must be compared here.
bool ExecApprovalCardState::sameCard(const ChatExecApprovalCard& a, const ChatExecApprovalCard& b) {
  return a.approvalId == b.approvalId && a.approvalSlug == b.approvalSlug &&
         a.approvalCommandId == b.approvalCommandId && a.command == b.command && a.host == b.host &&
         a.nodeId == b.nodeId && a.cwd == b.cwd && a.warningText == b.warningText &&
         a.expiresInSeconds == b.expiresInSeconds && a.expiresAtMs == b.expiresAtMs &&
         a.allowedDecisions == b.allowedDecisions && a.resolvedStatus == b.resolvedStatus &&
         a.liveStatus == b.liveStatus;
}

core::Task<void> ExecApprovalCardState::chooseDecision(QString decision) {
  co_await core::bindTo(this);
  if (!in_.action || busy_ || in_.alreadySubmitted || !isShown()) co_return;
  if (isExpired()) co_return;
  if (needsConfirmation(decision)) {
    if (!in_.confirm) co_return;
    const bool deny = text::trimmedView(decision) == u"deny";
    ExecApprovalConfirmRequest request;
    request.title = i18n::tr(deny ? u"chat_message_card_exec_approval_confirm_deny_title"
                                  : u"chat_message_card_exec_approval_confirm_allow_always_title");
    request.message =
        i18n::tr(deny ? u"chat_message_card_exec_approval_confirm_deny_message"
                      : u"chat_message_card_exec_approval_confirm_allow_always_message");
    request.confirmText = i18n::tr(u"chat_message_card_exec_approval_confirm_continue");
    request.cancelText = i18n::tr(u"chat_message_card_exec_approval_confirm_cancel");
    request.destructive = deny;
    auto ask = in_.confirm(std::move(request));
    const bool confirmed = co_await std::move(ask);
    // The dialog may have stayed open while the card expired or was answered elsewhere.
    if (!confirmed || !isShown() || busy_ || isExpired()) co_return;
  }
  auto submit = submitDecision(std::move(decision));
  co_await std::move(submit);
}

// Leaves the busy, expiry and confirmation checks to chooseDecision(); a direct caller has to make
// them first.
core::Task<void> ExecApprovalCardState::submitDecision(QString decision) {
  co_await core::bindTo(this);
  busy_ = true;
  errorText_.clear();
  if (!in_.action) {
    busy_ = false;
    Q_EMIT changed();
    co_return;
  }
  // Announced before the wait, so the view can show the busy state while the action runs.
  Q_EMIT changed();
  auto run = in_.action(std::move(decision));
  const ChatMessageCardActionResult result = co_await std::move(run);
  if (!isShown()) co_return;
  switch (result.status) {
  case ChatMessageCardActionStatus::failed:
    busy_ = false;
    errorText_ = result.message.isEmpty()
                     ? i18n::tr(u"chat_message_card_exec_approval_submit_failed")
                     : result.message;
    break;
  case ChatMessageCardActionStatus::ignored:
    // Answered already: the card stays busy until its resolution arrives.
    errorText_.clear();
    break;
  // busy_ stays set here too. When the resolution arrives as a changed card, update() restarts the
  // state and clears it.
  case ChatMessageCardActionStatus::submitted:
    break;
  }
  Q_EMIT changed();
}

} // namespace yorb::cards
