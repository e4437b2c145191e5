#include "cards/ChatCardMessageContent.h"

#include "core/text/TextTrim.h"

namespace yorb::cards {

namespace {

using Json = nlohmann::ordered_json;

constexpr char hexDigits[] = "0123456789ABCDEF";

void appendEscaped(QString& out, unsigned char byte) {
  out += u'%';
  out += QLatin1Char(hexDigits[byte >> 4]);
  out += QLatin1Char(hexDigits[byte & 0xF]);
}

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isUriMark(char c) {
  return c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
         c == '(' || c == ')';
}

// The URI component encoding of the JSON form: RFC 2396 unreserved characters stay.
QString encodeUriComponent(const QByteArray& utf8) {
  QString out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (isAsciiAlnum(c) || isUriMark(ch))
      out += QLatin1Char(ch);
    else
      appendEscaped(out, c);
  }
  return out;
}

// HTML form encoding of a query component: a space is "+".
QString encodeQueryComponent(const QString& text) {
  QString out;
  const QByteArray utf8 = text.toUtf8();
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == ' ')
      out += u'+';
    else if (isAsciiAlnum(c) || ch == '-' || ch == '.' || ch == '_' || ch == '~')
      out += QLatin1Char(ch);
    else
      appendEscaped(out, c);
  }
  return out;
}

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
  for (const auto& [key, value] : payload.items())
    if (value.is_object() || value.is_array()) nested = true;
  if (nested) {
    const std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    return base + QStringLiteral("?d=") + encodeUriComponent(QByteArray::fromStdString(json));
  }
  QStringList params;
  for (const auto& [key, value] : payload.items()) {
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()))
      continue;
    params.append(encodeQueryComponent(QString::fromStdString(key)) + u'=' +
                  encodeQueryComponent(parameterText(value)));
  }
  if (params.isEmpty()) return base;
  return base + u'?' + params.join(u'&');
}

Json ChatConversationCard::toPayload() const {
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
  ChatCardMessageContent content;
  content.text =
      u'[' + card.summaryLabel() + QStringLiteral("](") + buildCardUri(card.type(), payload) + u')';
  return content;
}

} // namespace yorb::cards
