/*
 * Writes a card as a message text that holds a label and a card link. The card's kind selects its
 * payload writer, which gives an ordered JSON object, and the link builder encodes that object in
 * one of two forms depending on its values. Keys keep the order in which the writer lists them, so
 * equal cards give equal links.
 */
#include "cards/ChatCardMessageContent.h"

#include "core/text/TextTrim.h"
#include "records/cards/CardUriEncoding.h"

namespace yorb::cards {

namespace {

using Json = nlohmann::ordered_json;

// Text goes out without JSON quotes; numbers take their JSON spelling.
QString parameterText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  if (value.is_boolean())
    return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

QString buildCardUri(ChatMessageCardType type, const Json& payload) {
  const QString base = QStringLiteral("yorb://card/") + wireName(type);
  bool nested = false;
  // A single nested value at the top level moves the whole payload to the JSON form, since a query
  // parameter holds only flat text.
  for (const auto& [key, value] : payload.items())
    if (value.is_object() || value.is_array()) nested = true;
  if (nested) {
    const std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    return base + QStringLiteral("?d=") + encodeUriComponent(QString::fromStdString(json));
  }
  QStringList params;
  for (const auto& [key, value] : payload.items()) {
    // Only null and empty text are left out; 0 and false are still written.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()))
      continue;
    // For example, user_id "7" and peer_type 2 give "user_id=7&peer_type=2".
    params.append(encodeQueryComponent(QString::fromStdString(key)) + u'=' +
                  encodeQueryComponent(parameterText(value)));
  }
  if (params.isEmpty()) return base;
  return base + u'?' + params.join(u'&');
}

Json ChatConversationCard::toPayload() const {
  // Empty peer fields are written as "" here and dropped by buildCardUri. All values are flat, so
  // this card gets the query form.
  return Json{{"session_id", text::trimmed(sessionId).toStdString()},
              {"session_type", text::trimmed(sessionType).toStdString()},
              {"title", text::trimmed(title).toStdString()},
              {"peer_id", text::trimmed(peerId).toStdString()},
              {"peer_nickname", text::trimmed(peerNickname).toStdString()},
              {"avatar_url", text::trimmed(avatarUrl).toStdString()}};
}

Json ChatUserProfileCard::toPayload() const {
  return Json{{"user_id", text::trimmed(userId).toStdString()},
              {"peer_type", peerType == 2 ? 2 : 1},
              {"nickname", text::trimmed(nickname).toStdString()},
              {"avatar_url", text::trimmed(avatarUrl).toStdString()}};
}

std::optional<ChatCardMessageContent>
ChatCardMessageContent::fromCard(const ChatMessageCard& card) {
  Json payload;
  if (const auto* c = card.as<ChatConversationCard>())
    payload = c->toPayload();
  else if (const auto* c = card.as<ChatUserProfileCard>())
    payload = c->toPayload();
  else
    return std::nullopt;
  // `extra` keeps its default, an empty object.
  ChatCardMessageContent content;
  content.text =
      u'[' + card.summaryLabel() + QStringLiteral("](") + buildCardUri(card.type(), payload) + u')';
  return content;
}

} // namespace yorb::cards
