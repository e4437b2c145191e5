/*
 * Holds what one open-session card needs between redraws: the directory text, the running submit
 * or browse, the last error and the local record of what was sent. start() runs once and picks the
 * first text; update() swaps in new inputs and squares the local record with what the chat now
 * shows. submitDirectory() turns the text into a link, hands it to the bound action and notes the
 * outcome. Both coroutines test isShown() again after their wait, before they change a member.
 */
#include "cards/OpenSessionCardState.h"

#include "cards/OpenSessionLink.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::cards {

OpenSessionCardState::OpenSessionCardState(Inputs inputs, CardStateClock clock, QObject* parent)
    : ChatCardState(std::move(clock), parent), in_(std::move(inputs)) {}

void OpenSessionCardState::start() {
  if (started_) return;
  started_ = true;
  directory_ = openSessionInitialInput(in_.card);
  focus_.start(in_.managedInput);
}

void OpenSessionCardState::update(Inputs inputs) {
  const ChatAgentOpenSessionCard previous = in_.card;
  in_ = std::move(inputs);
  const ChatAgentOpenSessionCard& card = in_.card;
  if (focus_.rebind(in_.managedInput)) syncFocus();
  // Needs a status card as well as the same path: a local "/srv/a" matches a card path " /srv/a "
  // after trimming, while a status for another path leaves the local submit waiting.
  if (local_.submittedLocally && card.statusCard &&
      text::trimmed(card.submittedPath) == local_.localSubmittedPath) {
    // The chat now shows the answer to this submit itself.
    local_.submittedLocally = false;
    local_.localSubmittedPath.clear();
  }
  // New summary or detail text offers the field again even after a submit. The trimmed comparison
  // keeps a change of outer whitespace from doing so.
  if (text::trimmed(card.summaryText) != text::trimmed(previous.summaryText) ||
      text::trimmed(card.detailText) != text::trimmed(previous.detailText)) {
    local_.submittedLocally = false;
    local_.localSubmittedPath.clear();
    local_.reopened = true;
  }
  const QString cwd = text::trimmed(card.initialCwd);
  if (cwd != text::trimmed(previous.initialCwd) && directory_.isEmpty() &&
      text::isBlank(card.submittedPath) && local_.localSubmittedPath.isEmpty()) {
    // A proposal fills only a field the user left empty.
    directory_ = cwd;
    saveOpenSessionDraft(card.cardInstanceId, cwd);
  }
  Q_EMIT changed();
}

void OpenSessionCardState::end() {
  if (isShown()) focus_.release();
  ChatCardState::end();
}

void OpenSessionCardState::setDirectory(const QString& text) {
  if (text == directory_) return;
  directory_ = text;
  saveOpenSessionDraft(in_.card.cardInstanceId, text);
  // A new path answers the complaint about the old one.
  errorText_.clear();
  Q_EMIT changed();
}

void OpenSessionCardState::setInputFocused(bool focused) {
  focused_ = focused;
  syncFocus();
}

void OpenSessionCardState::syncFocus() {
  if (isShown()) focus_.report(focused_, inputTargetKey());
}

core::Task<void> OpenSessionCardState::submitDirectory() {
  co_await core::bindTo(this);
  if (!in_.action || submitting_ || !isShown()) co_return;
  const QString path = text::trimmed(directory_);
  const CardBuildResult link = openSessionUriForCard(in_.card, path);
  if (path.isEmpty() || !link.ok()) {
    errorText_ = i18n::tr(u"chat_message_card_agent_open_session_submit_invalid");
    Q_EMIT changed();
    co_return;
  }
  submitting_ = true;
  errorText_.clear();
  // Must be off for the pending row to show, since OpenSessionCardValues::of() holds that row back
  // while reopened is set.
  local_.reopened = false;
  Q_EMIT changed();
  auto run = in_.action(link.text());
  const ChatMessageCardActionResult result = co_await std::move(run);
  if (!isShown()) co_return;
  submitting_ = false;
  switch (result.status) {
  case ChatMessageCardActionStatus::failed:
    errorText_ = result.message.isEmpty()
                     ? i18n::tr(u"chat_message_card_agent_open_session_submit_failed")
                     : result.message;
    break;
  case ChatMessageCardActionStatus::ignored:
    break;
  case ChatMessageCardActionStatus::submitted:
    clearOpenSessionDraft(in_.card.cardInstanceId);
    // path was copied before the wait, so this records what was sent even if directory_ has
    // changed since.
    local_.localSubmittedPath = path;
    local_.submittedLocally = true;
    break;
  }
  Q_EMIT changed();
}

core::Task<bool> OpenSessionCardState::browseDirectory() {
  co_await core::bindTo(this);
  if (!in_.browse || !isShown()) co_return true;
  browsing_ = true;
  errorText_.clear();
  Q_EMIT changed();
  auto pick = in_.browse();
  const BrowseResult picked = co_await std::move(pick);
  // A browser that answers after the card left the screen changes nothing.
  if (!isShown()) co_return picked.ok;
  // An answer that is ok but has an empty path leaves the present text and draft as they are.
  const QString path = picked.ok ? text::trimmed(picked.path) : QString();
  if (!path.isEmpty()) {
    directory_ = path;
    saveOpenSessionDraft(in_.card.cardInstanceId, path);
  }
  browsing_ = false;
  Q_EMIT changed();
  co_return picked.ok;
}

} // namespace yorb::cards
