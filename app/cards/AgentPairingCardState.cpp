/*
 * Copies a pairing card's code and accepts a fresh voice call without a click. Both states act
 * only while their card is shown. The automatic accept passes two gates: a flag that limits each
 * state object to one try, and a set shared by the whole process that limits each call to one
 * accept.
 */
#include "cards/AgentPairingCardState.h"

#include "core/text/TextTrim.h"

#include <QClipboard>
#include <QGuiApplication>

namespace yorb::cards {

AgentPairingCardState::AgentPairingCardState(ChatAgentPairingCard card, CopyText copy,
                                             CardStateClock clock, QObject* parent)
    : ChatCardState(std::move(clock), parent), card_(std::move(card)), copy_(std::move(copy)) {
  if (!copy_) copy_ = systemClipboard();
}

AgentPairingCardState::CopyText AgentPairingCardState::systemClipboard() {
  return [](QString text) -> core::Task<void> {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
      clipboard->setText(text, QClipboard::Clipboard);
    co_return;
  };
}

core::Task<void> AgentPairingCardState::copyPairingCode() {
  co_await core::bindTo(this);
  auto copy = copy_(text::trimmed(card_.pairingCode));
  co_await std::move(copy);
  // The card may have ended during the copy; it then reports nothing.
  if (!isShown()) co_return;
  copied_ = true;
  Q_EMIT changed();
}

CallOwnerCardState::CallOwnerCardState(Inputs inputs, CardStateClock clock, QObject* parent)
    : ChatCardState(std::move(clock), parent), in_(std::move(inputs)) {}

QSet<QString>& CallOwnerCardState::autoAccepted() {
  static QSet<QString> keys;
  return keys;
}

bool CallOwnerCardState::autoAcceptRecent() {
  if (tried_) return false;
  // Set before the checks, so a failed check also uses up the single try.
  tried_ = true;
  if (!isShown() || in_.own || !in_.fromChatAgent || !in_.accept) return false;
  const qint64 ts = in_.card.ts;
  if (ts <= 0) return false;
  const qint64 age = nowMs() - ts;
  // An age of 89999 ms passes and 90000 does not. A timestamp ahead of the local clock gives a
  // negative age and is refused.
  if (age < 0 || age >= kAutoAcceptWindowMs) return false;
  const QString key = text::trimmed(in_.card.sessionId) + u':' + QString::number(ts);
  // Tested and filled in one step: two views of one card start at most one call.
  if (autoAccepted().contains(key)) return false;
  autoAccepted().insert(key);
  // The call's outcome shows in the call screen, not on the card.
  in_.accept();
  return true;
}

} // namespace yorb::cards
