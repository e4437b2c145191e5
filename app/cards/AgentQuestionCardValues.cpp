/*
 * Turns a question card, a reply and the view's local state into the texts and flags to draw. Two
 * functions build answer text, one from a parsed reply and one from the answers typed locally.
 * AgentQuestionCardValues::of merges the stored local result under the card's own texts, then
 * derives the flags from the merged texts, so the texts must be filled first. Nothing is cached
 * and the time is passed in.
 */
#include "cards/AgentQuestionCardValues.h"

#include "core/text/TextTrim.h"

namespace yorb::cards {

namespace {

QString orFallback(const QString& text, const char* fallback) {
  return text::isBlank(text) ? QString::fromLatin1(fallback) : text::trimmed(text);
}

QString firstNonEmpty(const QString& own, const QString* local) {
  if (!own.isEmpty()) return own;
  return local ? *local : QString();
}

} // namespace

AgentQuestionAnswerSummary
agentQuestionAnswerSummary(const ChatAgentQuestionCard& card,
                           const std::optional<AgentQuestionReply>& reply) {
  if (!reply) return {card.submittedAnswer, card.submittedAcceptText, card.submittedCancelText};
  // The fallback word matters: a blank text here would leave the summary empty, and an accepted
  // card would then count as unanswered.
  if (reply->action == u"accept") return {{}, orFallback(card.submittedAcceptText, "Done"), {}};
  if (reply->action == u"cancel")
    return {{}, {}, orFallback(card.submittedCancelText, "Cancelled")};
  if (!text::isBlank(reply->value)) return {text::trimmed(reply->value), {}, {}};

  QStringList lines;
  QString single;
  for (const ChatAgentQuestion& q : card.questions) {
    // The key must be formed as replyUriForAnswers forms it, or the lookup misses. A question with
    // index 2 and a blank fieldKey is looked up as "2".
    const QString key =
        text::isBlank(q.fieldKey) ? QString::number(q.index) : text::trimmed(q.fieldKey);
    const QString answer = text::trimmed(reply->entries.value(key));
    if (answer.isEmpty()) continue;
    single = answer;
    lines.append(text::trimmed(q.header) + QStringLiteral(": ") + answer);
  }
  if (card.questions.size() == 1 && !single.isEmpty()) return {single, {}, {}};
  if (!lines.isEmpty()) return {lines.join(u'\n'), {}, {}};
  // Reached when no entry key matched a question; the values are still shown, in the map's key
  // order and without headers.
  QStringList values;
  for (const QString& value : reply->entries)
    if (!text::isBlank(value)) values.append(text::trimmed(value));
  return {values.join(u'\n'), {}, {}};
}

QString agentQuestionLocalAnswer(const ChatAgentQuestionCard& card,
                                 const QMap<qint64, QString>& answersByIndex) {
  if (card.questions.size() == 1)
    return text::trimmed(answersByIndex.value(card.questions.constFirst().index));
  QStringList lines;
  for (const ChatAgentQuestion& q : card.questions) {
    const QString answer = text::trimmed(answersByIndex.value(q.index));
    if (!answer.isEmpty()) lines.append(text::trimmed(q.header) + QStringLiteral(": ") + answer);
  }
  return lines.join(u'\n');
}

AgentQuestionCardValues AgentQuestionCardValues::of(const ChatAgentQuestionCard& card,
                                                    const AgentQuestionCardLocalState& local,
                                                    qint64 nowMs) {
  AgentQuestionCardValues v;
  const AgentQuestionAnswerSummary* result = local.localResult ? &*local.localResult : nullptr;
  // An expiresAt of zero or less means no expiry. The limit itself counts as expired: 1000 against
  // a nowMs of 1000 is true.
  v.isExpired = card.expiresAt >= 1 && nowMs >= card.expiresAt;
  v.answerText = firstNonEmpty(card.submittedAnswer, result ? &result->answer : nullptr);
  v.acceptText = firstNonEmpty(card.submittedAcceptText, result ? &result->acceptText : nullptr);
  v.cancelText = firstNonEmpty(card.submittedCancelText, result ? &result->cancelText : nullptr);
  v.hasAnswer = !v.answerText.isEmpty() || !v.acceptText.isEmpty() || !v.cancelText.isEmpty();
  for (const QString* s : {&v.answerText, &v.acceptText, &v.cancelText})
    if (!s->isEmpty()) {
      v.answerSummary = *s;
      break;
    }
  // A status card is held back after a local submit, so an answered card stays pending and not
  // interactive.
  if (!local.submittedLocally) v.linkedStatus = card.statusCard;
  // An answered card opens again only when its linked status is something other than "success".
  v.isInteractive =
      !v.hasAnswer || (v.linkedStatus && text::trimmedView(v.linkedStatus->status) != u"success");
  // Expiry locks only an unanswered card; a running submit locks either kind.
  v.isLocked = local.submitting || (v.isExpired && !v.hasAnswer);
  v.showPending = local.submittedLocally || (v.hasAnswer && !v.linkedStatus);
  v.remainingMs = card.expiresAt > 0 && card.expiresAt > nowMs ? card.expiresAt - nowMs : 0;
  v.supportsQuickReply = card.supportsQuickReply();
  return v;
}

// Rounds down to whole seconds: 3725000 ms gives 3725 s, hence 1 hour, 62 % 60 = 2 minutes and 5
// seconds, "1:02:05".
QString agentQuestionCountdownText(qint64 remainingMs) {
  const qint64 total = remainingMs > 0 ? remainingMs / 1000 : 0;
  const qint64 hours = total / 3600;
  const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  const QString minutesSeconds = two(total / 60 % 60) + u':' + two(total % 60);
  return hours > 0 ? QString::number(hours) + u':' + minutesSeconds : minutesSeconds;
}

} // namespace yorb::cards
