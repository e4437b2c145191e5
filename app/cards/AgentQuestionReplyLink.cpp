// The writing side of question replies; AgentQuestionReply reads them back.
#include "cards/AgentQuestionReplyLink.h"

#include "core/text/TextTrim.h"
#include "records/cards/CardUriEncoding.h"
#include "records/cards/ChatMessageCards.h"

namespace yorb::cards {

namespace {

using Json = nlohmann::ordered_json;

// The JSON library stores strings as UTF-8 bytes, while Qt strings are UTF-16, so text passes
// through here before it enters a JSON value.
std::string utf8(QStringView text) {
  return text.toUtf8().toStdString();
}

Json singleResponse(const QString& value) {
  return Json{{"type", "single"}, {"value", utf8(value)}};
}

Json mapResponse(Json entries) {
  return Json{{"type", "map"}, {"entries", std::move(entries)}};
}

Json entry(const QString& key, const QString& value) {
  return Json{{"key", utf8(key)}, {"value", utf8(value)}};
}

} // namespace

// Both trimmed inputs are checked before any JSON is built. An action and a response may be given
// together, and then both are written; the action word itself is not checked here.
CardBuildResult buildAgentQuestionReplyUri(QStringView requestId, QStringView action,
                                           const std::optional<Json>& response) {
  const QStringView id = text::trimmedView(requestId);
  if (id.isEmpty())
    return CardBuildResult::argumentError(QStringLiteral("requestId"),
                                          QStringLiteral("must not be empty"));
  const QStringView verb = text::trimmedView(action);
  if (verb.isEmpty() && !response)
    return CardBuildResult::argumentError({}, QStringLiteral("response or action required"));
  Json object{{"request_id", utf8(id)}};
  if (!verb.isEmpty()) object["action"] = utf8(verb);
  if (response) object["response"] = *response;
  // An indent of -1 keeps the JSON on one line. The replace handler puts a substitute character in
  // place of invalid UTF-8, where the default handler would throw.
  const std::string json = object.dump(-1, ' ', false, Json::error_handler_t::replace);
  return CardBuildResult::success(QStringLiteral("yorb://card/agent_question_reply?d=") +
                                  encodeQueryComponent(QString::fromStdString(json)));
}

// Quick reply needs one tap to be a full answer, hence exactly one question, a single choice and
// at least one option that is not blank.
bool ChatAgentQuestionCard::supportsQuickReply() const {
  if (isUrlMode() || questions.size() != 1) return false;
  const ChatAgentQuestion& q = questions.constFirst();
  if (q.multiSelect) return false;
  for (const QString& option : q.options)
    if (!text::isBlank(option)) return true;
  return false;
}

CardBuildResult
ChatAgentQuestionCard::replyUriForAnswers(const QMap<qint64, QString>& answersByIndex) const {
  if (isUrlMode() || questions.isEmpty())
    return CardBuildResult::stateError(QStringLiteral("question card has no questions"));
  QStringList answers;
  // Every question needs an answer. The first blank or absent one ends the build with an error
  // naming its index, so no partial reply is made.
  for (const ChatAgentQuestion& q : questions) {
    const QString answer = text::trimmed(answersByIndex.value(q.index));
    if (answer.isEmpty())
      return CardBuildResult::argumentError(
          QStringLiteral("answersByIndex"),
          QStringLiteral("question %1 answer is required").arg(q.index));
    answers.append(answer);
  }
  // A lone question without a fieldKey uses the short "single" form. With a fieldKey, or with more
  // questions, the "map" form carries the keys.
  if (questions.size() == 1 && text::isBlank(questions.constFirst().fieldKey))
    return buildAgentQuestionReplyUri(requestId, {}, singleResponse(answers.constFirst()));
  Json entries = Json::array();
  for (qsizetype i = 0; i < questions.size(); ++i) {
    const ChatAgentQuestion& q = questions[i];
    const QString key =
        text::isBlank(q.fieldKey) ? QString::number(q.index) : text::trimmed(q.fieldKey);
    // The loop above added one answer per question in the same order, so position i belongs to the
    // same question in both lists.
    entries.push_back(entry(key, answers[i]));
  }
  return buildAgentQuestionReplyUri(requestId, {}, mapResponse(std::move(entries)));
}

CardBuildResult ChatAgentQuestionCard::quickReplyUri(QStringView answer) const {
  const QString option = text::trimmed(answer);
  // supportsQuickReply must come first, since it guarantees that constFirst has a question to
  // return. The trimmed answer must equal an option exactly, including case.
  if (supportsQuickReply() && questions.constFirst().options.contains(option)) {
    const QString key = text::trimmed(questions.constFirst().fieldKey);
    if (key.isEmpty()) return buildAgentQuestionReplyUri(requestId, {}, singleResponse(option));
    Json entries = Json::array();
    entries.push_back(entry(key, option));
    return buildAgentQuestionReplyUri(requestId, {}, mapResponse(std::move(entries)));
  }
  return CardBuildResult::argumentError(QStringLiteral("answer"),
                                        QStringLiteral("is not a supported quick answer"));
}

// Accept and cancel exist only in url mode, the reverse of the answer builders, which refuse that
// mode. The reply carries an action and no response.
CardBuildResult ChatAgentQuestionCard::acceptUri() const {
  if (!isUrlMode())
    return CardBuildResult::stateError(
        QStringLiteral("question card has no url completion action"));
  return buildAgentQuestionReplyUri(requestId, u"accept");
}

CardBuildResult ChatAgentQuestionCard::cancelUri() const {
  if (!isUrlMode())
    return CardBuildResult::stateError(QStringLiteral("question card has no url cancel action"));
  return buildAgentQuestionReplyUri(requestId, u"cancel");
}

} // namespace yorb::cards
