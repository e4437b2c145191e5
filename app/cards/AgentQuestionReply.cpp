/*
 * Reads a question reply out of a chat message, narrowing step by step from link to query value to
 * JSON object to answer. Each failed check ends in nullopt, so a caller gets either a reply with a
 * request id and some content, or nothing.
 */
#include "cards/AgentQuestionReply.h"

#include "core/text/TextTrim.h"
#include "records/cards/CardJsonReaders.h"
#include "records/cards/CardLinkUri.h"
#include "records/cards/ChatMessageCardLink.h"

namespace yorb::cards {

std::optional<AgentQuestionReply> AgentQuestionReply::parse(QStringView messageText) {
  const QStringView text = text::trimmedView(messageText);
  // The trimmed message as a whole is split as the link, so text around a link is not searched for
  // one.
  const auto uri = CardLinkUri::split(text);
  if (!uri || uri->scheme != u"yorb" || uri->host != u"card" ||
      !uri->hasSingleSegment(u"agent_question_reply"))
    return std::nullopt;

  const auto d = cardLinkQueryValue(parseCardLinkQuery(uri->query), u"d");
  if (!d || text::isBlank(*d)) return std::nullopt;
  const auto object = parseCardJson(text::trimmed(*d));
  if (!object || !object->is_object()) return std::nullopt;

  AgentQuestionReply reply;
  reply.requestId = cardJsonText(cardJsonField(*object, "request_id"));
  if (reply.requestId.isEmpty()) return std::nullopt;

  const QString action = cardJsonText(cardJsonField(*object, "action"));
  // An action wins over a response: with "accept" or "cancel" present, the response is not even
  // read. Another action word is ignored and the response decides.
  if (action == u"accept" || action == u"cancel") {
    reply.action = action;
    return reply;
  }

  const CardJson* response = cardJsonField(*object, "response");
  if (!response || !response->is_object()) return std::nullopt;
  const QString type = cardJsonText(cardJsonField(*response, "type"));
  if (type == u"single") {
    reply.value = cardJsonText(cardJsonField(*response, "value"));
    if (reply.value.isEmpty()) return std::nullopt;
    return reply;
  }
  if (type != u"map") return std::nullopt;
  const CardJson* entries = cardJsonField(*response, "entries");
  if (!entries || !entries->is_array()) return std::nullopt;
  for (const auto& entry : *entries) {
    if (!entry.is_object()) continue;
    const QString key = cardJsonText(cardJsonField(entry, "key"));
    const QString value = cardJsonText(cardJsonField(entry, "value"));
    // Incomplete entries are dropped one by one, and a repeated key keeps its last value.
    if (!key.isEmpty() && !value.isEmpty()) reply.entries.insert(key, value);
  }
  if (reply.entries.isEmpty()) return std::nullopt;
  return reply;
}

} // namespace yorb::cards
