/*
 * Holds what the user enters on an agent question card and sends it as a reply link. Answers,
 * chosen options and focus are kept per question index, and a separate list keeps the order of the
 * fields. Each submit path builds its link from the card and ends in send, which runs the card's
 * action and records an error or a local result. That local result stands in until an update
 * brings the chat's own. Changes are announced through one signal, and the countdown timer is
 * checked again after each update and each completed send.
 */
#include "cards/AgentQuestionCardState.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QSet>

namespace yorb::cards {

namespace {

// Questions are compared by position, so the same questions in another order count as changed.
bool sameQuestions(const QList<ChatAgentQuestion>& a, const QList<ChatAgentQuestion>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const ChatAgentQuestion& x = a[i];
    const ChatAgentQuestion& y = b[i];
    if (x.index != y.index || x.header != y.header || x.prompt != y.prompt ||
        x.multiSelect != y.multiSelect || x.options != y.options)
      return false;
  }
  return true;
}

bool hasSubmittedText(const ChatAgentQuestionCard& card) {
  return !card.submittedAnswer.isEmpty() || !card.submittedAcceptText.isEmpty() ||
         !card.submittedCancelText.isEmpty();
}

} // namespace

AgentQuestionCardState::AgentQuestionCardState(Inputs inputs, CardStateClock clock, QObject* parent)
    : ChatCardState(std::move(clock), parent), in_(std::move(inputs)) {}

AgentQuestionCardValues AgentQuestionCardState::values() const {
  return AgentQuestionCardValues::of(in_.card, local_, nowMs());
}

QList<qint64> AgentQuestionCardState::inputIndexes() const {
  return order_;
}

void AgentQuestionCardState::setAnswer(qint64 index, const QString& text) {
  if (!answers_.contains(index)) order_.append(index);
  // The contains test matters for a first empty answer: a missing entry also reads as empty text,
  // and without the test it would never be stored.
  if (answers_.value(index) == text && answers_.contains(index)) return;
  answers_.insert(index, text);
  Q_EMIT changed();
}

void AgentQuestionCardState::setSelectedOptions(qint64 index, const QStringList& options) {
  selected_.insert(index, options);
  Q_EMIT changed();
}

void AgentQuestionCardState::setInputFocused(qint64 index, bool focused) {
  focused_.insert(index, focused);
  syncFocus();
}

// Reports the first focused field in field order. When focus moves between fields, two can be
// marked for a moment, and the earlier one wins until its loss of focus arrives.
void AgentQuestionCardState::syncFocus() {
  if (!isShown()) return;
  QString target;
  for (qint64 index : std::as_const(order_))
    if (focused_.value(index)) {
      target = inputKeyFor(index);
      break;
    }
  focus_.report(!target.isEmpty(), target);
}

void AgentQuestionCardState::start() {
  if (started_) return;
  started_ = true;
  resetAnswers();
  focus_.start(in_.managedInput);
  syncCountdownTimer();
}

// The expiry time, the status card and the submitted answer are not compared, so a change in those
// alone does not reset the fields.
bool AgentQuestionCardState::sameContent(const ChatAgentQuestionCard& a,
                                         const ChatAgentQuestionCard& b) {
  return a.requestId == b.requestId && a.mode == b.mode && a.message == b.message &&
         a.url == b.url && a.openUrlLabel == b.openUrlLabel && a.footerText == b.footerText &&
         a.submittedAcceptText == b.submittedAcceptText &&
         a.submittedCancelText == b.submittedCancelText && sameQuestions(a.questions, b.questions);
}

void AgentQuestionCardState::update(Inputs inputs) {
  // Copied before the new inputs replace it, as the checks below compare old with new.
  const ChatAgentQuestionCard previous = in_.card;
  in_ = std::move(inputs);
  const ChatAgentQuestionCard& card = in_.card;
  if (focus_.rebind(in_.managedInput)) syncFocus();
  // The local result gives way only when the chat's result has changed and really holds something.
  // An update that touches neither keeps it.
  if (local_.submittedLocally) {
    const bool resultChanged = card.statusCard != previous.statusCard ||
                               card.submittedAnswer != previous.submittedAnswer ||
                               card.submittedAcceptText != previous.submittedAcceptText ||
                               card.submittedCancelText != previous.submittedCancelText;
    // The chat now shows the answer itself.
    if (resultChanged && (card.statusCard || hasSubmittedText(card))) {
      local_.submittedLocally = false;
      local_.localResult.reset();
    }
  }
  if (!sameContent(previous, card)) resetAnswers();
  syncCountdownTimer();
  Q_EMIT changed();
}

void AgentQuestionCardState::end() {
  // The focus is released before the base class ends the card, and only if the card is still
  // shown.
  if (isShown()) focus_.release();
  ChatCardState::end();
}

void AgentQuestionCardState::resetAnswers() {
  QSet<qint64> current;
  for (const ChatAgentQuestion& q : std::as_const(in_.card.questions))
    current.insert(q.index);
  // Walks backwards so that a removal does not shift the entries still to be visited. If the
  // questions go from indexes 1 and 2 to 2 and 3, field 1 is dropped, field 2 keeps its text and
  // field 3 is added empty, giving the order 2, 3.
  for (qsizetype i = order_.size() - 1; i >= 0; --i) {
    const qint64 index = order_[i];
    if (current.contains(index)) continue;
    order_.removeAt(i);
    answers_.remove(index);
    selected_.remove(index);
    focused_.remove(index);
  }
  for (const ChatAgentQuestion& q : std::as_const(in_.card.questions)) {
    if (!answers_.contains(q.index)) {
      answers_.insert(q.index, QString());
      order_.append(q.index);
    }
    if (!selected_.contains(q.index)) selected_.insert(q.index, {});
  }
  local_.submittedLocally = false;
  local_.localResult.reset();
  errorText_.clear();
  local_.submitting = false;
  // A field that went away took its focus with it.
  syncFocus();
}

void AgentQuestionCardState::syncCountdownTimer() {
  const auto wanted = [this] {
    const AgentQuestionCardValues v = values();
    // An expiry time below 1 means the card has no time limit.
    return in_.card.expiresAt >= 1 && !v.hasAnswer && !v.isExpired;
  };
  if (!wanted()) {
    if (isTicking()) stopTicking();
    return;
  }
  if (isTicking()) return;
  startTicking([this, wanted] {
    // The view redraws its countdown on every tick.
    Q_EMIT changed();
    // Tested after the signal, so the tick on which the card expires still redraws it.
    if (!wanted()) stopTicking();
  });
}

void AgentQuestionCardState::showInvalid() {
  errorText_ = i18n::tr(u"chat_message_card_agent_question_submit_invalid");
  Q_EMIT changed();
}

// Marks the card as submitting until the action returns, which is what stops submitUrlAction from
// starting a second one.
core::Task<void> AgentQuestionCardState::send(QString link, AgentQuestionAnswerSummary onSuccess) {
  co_await core::bindTo(this);
  local_.submitting = true;
  errorText_.clear();
  Q_EMIT changed();
  auto run = in_.action(std::move(link));
  const ChatMessageCardActionResult result = co_await std::move(run);
  // If the card ended while the action ran, the result is dropped.
  if (!isShown()) co_return;
  local_.submitting = false;
  switch (result.status) {
  case ChatMessageCardActionStatus::failed:
    errorText_ = result.message.isEmpty()
                     ? i18n::tr(u"chat_message_card_agent_question_submit_failed")
                     : result.message;
    break;
  // Shows neither an error nor a local result, so the card can be submitted again.
  case ChatMessageCardActionStatus::ignored:
    break;
  case ChatMessageCardActionStatus::submitted:
    local_.submittedLocally = true;
    local_.localResult = std::move(onSuccess);
    break;
  }
  syncCountdownTimer();
  Q_EMIT changed();
}

// Collects one trimmed answer per question, with empty text where nothing was entered. The card
// decides whether these make a valid reply; if not, the error is shown and nothing is sent.
core::Task<void> AgentQuestionCardState::submitAnswers() {
  co_await core::bindTo(this);
  if (!in_.action || !isShown() || isLocked()) co_return;
  QMap<qint64, QString> byIndex;
  for (const ChatAgentQuestion& q : std::as_const(in_.card.questions)) {
    if (!answers_.contains(q.index)) {
      answers_.insert(q.index, QString());
      order_.append(q.index);
    }
    byIndex.insert(q.index, text::trimmed(answers_.value(q.index)));
  }
  const CardBuildResult link = in_.card.replyUriForAnswers(byIndex);
  if (!link.ok()) {
    showInvalid();
    co_return;
  }
  auto run = send(link.text(), {agentQuestionLocalAnswer(in_.card, byIndex), {}, {}});
  co_await std::move(run);
}

core::Task<void> AgentQuestionCardState::submitQuickReply(QString option) {
  co_await core::bindTo(this);
  if (!in_.action || !isShown() || isLocked()) co_return;
  // The option is also stored as the first question's answer and selection, so the fields show
  // what was sent. A card without questions sends the option alone.
  if (!in_.card.questions.isEmpty()) {
    const qint64 first = in_.card.questions.constFirst().index;
    if (!answers_.contains(first)) order_.append(first);
    answers_.insert(first, option);
    selected_.insert(first, {option});
    Q_EMIT changed();
  }
  const CardBuildResult link = in_.card.quickReplyUri(option);
  if (!link.ok()) {
    showInvalid();
    co_return;
  }
  auto run = send(link.text(), {option, {}, {}});
  co_await std::move(run);
}

core::Task<void> AgentQuestionCardState::acceptUrl() {
  const CardBuildResult link = in_.card.acceptUri();
  if (!link.ok()) {
    showInvalid();
    co_return;
  }
  auto run = submitUrlAction(link.text(), true);
  co_await std::move(run);
}

core::Task<void> AgentQuestionCardState::cancelUrl() {
  const CardBuildResult link = in_.card.cancelUri();
  if (!link.ok()) {
    showInvalid();
    co_return;
  }
  auto run = submitUrlAction(link.text(), false);
  co_await std::move(run);
}

core::Task<void> AgentQuestionCardState::submitUrlAction(QString link, bool accepted) {
  co_await core::bindTo(this);
  // An expired card can still end its web step; only a running submit blocks it.
  if (!in_.action || !isShown() || local_.submitting) co_return;
  // Only the text for the chosen outcome is set, and it is shown only if the action reports the
  // card as submitted.
  AgentQuestionAnswerSummary local;
  if (accepted)
    local.acceptText = i18n::tr(u"common_done");
  else
    local.cancelText = i18n::tr(u"common_cancel");
  auto run = send(std::move(link), std::move(local));
  co_await std::move(run);
}

// Opening the page submits nothing; acceptUrl or cancelUrl ends the step. A blank address or a
// missing opener counts as a failure and shows the same error as a link that was not opened.
core::Task<void> AgentQuestionCardState::openUrl() {
  co_await core::bindTo(this);
  const QString url = text::trimmed(in_.card.url);
  bool opened = false;
  if (in_.openLink && !url.isEmpty()) {
    auto open = in_.openLink(url);
    opened = co_await std::move(open);
  }
  if (opened || !isShown()) co_return;
  errorText_ = i18n::tr(u"chat_message_card_agent_question_open_url_failed");
  Q_EMIT changed();
}

} // namespace yorb::cards
