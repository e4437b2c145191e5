/*
 * Turns JSON maps and stream frames into message values, and values back into maps. A full map
 * goes through fromMap, which checks its integers and can fail; a stream frame goes through
 * fromStreamFrame, which reads loosely and yields a message whatever the frame holds. Both read
 * the visibility list with readVisibleTo. In fromMap `extra` has to be decoded before the content,
 * because a blank content may be replaced by a text found there. Later changes go through
 * copyWith, which lays a patch over a copy.
 */
#include "records/MessageModel.h"

#include "core/text/TextTrim.h"
#include "records/ChatMarkdownPatterns.h"

#include <QDateTime>

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using yorb::json::field;
using yorb::json::idText;
using yorb::json::textForm;

std::string utf8(const QString& s) {
  return s.toStdString();
}

// Keeps null apart from an empty text: null gives no value, and toMap then leaves the key out.
std::optional<QString> optionalText(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return textForm(v);
}

std::optional<QString> optionalId(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return idText(v);
}

// A candidate for the content fallback. Nested objects and lists are no message text.
QString candidateText(const Json& v) {
  // The empty result counts as blank, so messageContentOf moves on to its next key.
  if (v.is_object() || v.is_array()) return {};
  return textForm(v);
}

} // namespace

QString messageContentOf(const Json& map, const Json& extra) {
  // The message's own content is kept whatever its type: an object or a list shows as the JSON
  // text that the store keeps of it, so the message reads the same from a frame and from its row.
  const QString own = textForm(field(map, "content"));
  if (!text::isBlank(own)) return own;
  // The order of the array is the priority: with a blank content, {"text": "B", "summary": "A"}
  // shows "A".
  for (const char* key : kMessageContentFallbacks) {
    const QString t = candidateText(field(map, key));
    if (!text::isBlank(t)) return t;
  }
  // Unlike the map's own content, an object or a list is passed over here.
  const QString fromExtra = candidateText(field(extra, "content"));
  if (!text::isBlank(fromExtra)) return fromExtra;
  for (const char* key : kMessageContentFallbacks) {
    const QString t = candidateText(field(extra, key));
    if (!text::isBlank(t)) return t;
  }
  // No source had any text, so the blank content is returned as it was read, white space included.
  return own;
}

namespace {

template <typename T> void apply(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

// Needed for the optional fields: with the overload above, the two arguments would deduce
// different types for T and the call would not compile.
template <typename T> void apply(std::optional<T>& field, const std::optional<T>& value) {
  if (value) field = *value;
}

} // namespace

std::optional<QString> clientMsgIdOfLocalSeq(const QString& localSeq) {
  QString id = text::trimmed(localSeq);
  if (id.isEmpty()) return std::nullopt;
  return id;
}

std::optional<QStringList> readVisibleTo(const Json& value) {
  if (value.is_string()) {
    const std::string& raw = value.get_ref<const std::string&>();
    // Checked before parsing, so text that is nested too deeply counts as no list and never
    // reaches the parser.
    if (!yorb::json::jsonNestingWithin(raw)) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, which is no array and so ends
    // as none.
    const Json decoded = Json::parse(raw, nullptr, /*allow_exceptions=*/false);
    // The recursion goes one level deep at most, since it is entered only with an array.
    return decoded.is_array() ? readVisibleTo(decoded) : std::nullopt;
  }
  if (!value.is_array()) return std::nullopt;
  QStringList ids;
  for (const Json& element : value) {
    QString t = textForm(element);
    // For example, [7, null, "8"] gives "7" and "8".
    if (!t.isEmpty()) ids.push_back(std::move(t));
  }
  // Keeps the rule that a set list holds at least one id: [] and [null] both give none.
  if (ids.isEmpty()) return std::nullopt;
  return ids;
}

json::ReadResult<MessageModel> MessageModel::fromMap(const Json& map) {
  using Result = json::ReadResult<MessageModel>;
  if (!map.is_object())
    return Result::failure(QStringLiteral("MessageModel expects a map, got ") +
                           yorb::json::typeName(map));
  MessageModel m;
  m.extra = yorb::json::coercePayloadMap(field(map, "extra"));
  m.msgId = idText(field(map, "msg_id"));
  m.sessionId = textForm(field(map, "session_id"));
  m.senderId = idText(field(map, "sender_id"));

  // Pairs each key with the field it fills, so both go through the same check and error text. The
  // pointers lead into `m`, which must stay in place while the loop runs.
  const std::pair<const char*, qint64*> kinds[] = {{"sender_type", &m.senderType},
                                                   {"msg_type", &m.msgType}};
  for (const auto& [key, target] : kinds) {
    const Json& v = field(map, key);
    if (v.is_null()) continue; // stays 1
    const auto n =
        yorb::json::parseRequiredInt(v, QStringLiteral("MessageModel.") + QLatin1String(key));
    if (!n.ok()) return Result::failure(n.error);
    *target = *n;
  }

  m.content = messageContentOf(map, m.extra);
  const Json& deleted = field(map, "is_deleted");
  const Json& revoked = field(map, "is_revoked");
  // Only the JSON boolean true sets these flags; a 1 or the text "true" reads as false.
  m.isDeleted = deleted.is_boolean() && deleted.get<bool>();
  m.isRevoked = revoked.is_boolean() && revoked.get<bool>();

  const Json& created = field(map, "created_at");
  // Tested apart from the parse so that a missing time gets its own error text.
  if (created.is_null())
    return Result::failure(QStringLiteral("MessageModel.created_at is required and must be int"));
  const auto createdAt =
      yorb::json::parseRequiredInt(created, QStringLiteral("MessageModel.created_at"));
  if (!createdAt.ok()) return Result::failure(createdAt.error);
  m.createdAt = yorb::json::normalizeEpochMillis(*createdAt);

  const Json& clientId = field(map, "client_msg_id");
  const Json& localSeq = field(map, "local_seq");
  // A non-null `client_msg_id` wins even when it is blank; `local_seq` is not tried then.
  // messageIdentityKey skips such a blank id.
  if (!clientId.is_null())
    m.clientMsgId = idText(clientId);
  else if (!localSeq.is_null())
    m.clientMsgId = clientMsgIdOfLocalSeq(textForm(localSeq));
  m.quotedMessageId = optionalId(field(map, "quoted_message_id"));
  m.status = optionalText(field(map, "status"));
  m.agentDeliveryStatus = optionalText(field(map, "agent_delivery_status"));
  m.visibleTo = readVisibleTo(field(map, "visible_to"));
  return Result::success(std::move(m));
}

qint64 MessageModel::resolveStreamCreatedAt(const Json& frameCreatedAt, const QString& msgId,
                                            const KnownCreatedAt& knownCreatedAt) {
  const qint64 fromFrame = yorb::json::normalizeEpochMillis(yorb::json::toIntLoose(frameCreatedAt));
  // Zero and negative times count as unknown and let the next source decide.
  if (fromFrame > 0) return fromFrame;
  // The callback may be empty, and calling an empty std::function throws.
  if (knownCreatedAt) {
    if (const auto known = knownCreatedAt(msgId); known && *known > 0) return *known;
  }
  return QDateTime::currentMSecsSinceEpoch();
}

MessageModel MessageModel::fromStreamFrame(const Json& frame, const QString& msgId,
                                           const QString& sessionId,
                                           const KnownCreatedAt& knownCreatedAt) {
  MessageModel m;
  m.msgId = msgId;
  m.sessionId = sessionId;
  const QString quoted = idText(field(frame, "quoted_message_id"));
  // An id of "0" counts as no quoted message here.
  if (!quoted.isEmpty() && quoted != u"0") m.quotedMessageId = quoted;
  m.senderId = idText(field(frame, "sender_id"));
  // Raises anything below 1 to 1: a type of 0 or -3 becomes 1, while 2 stays 2.
  m.senderType = std::max<qint64>(1, yorb::json::toIntLoose(field(frame, "sender_type")));
  m.msgType = 4;
  m.isThinking = yorb::json::toBoolLoose(field(frame, "is_thinking"));
  m.visibleTo = readVisibleTo(field(frame, "visible_to"));
  m.createdAt = resolveStreamCreatedAt(field(frame, "created_at"), msgId, knownCreatedAt);
  return m;
}

// The ordered map keeps the order in which keys are added; a plain json object would sort them by
// name. Moving a line here therefore changes the output.
nlohmann::ordered_json MessageModel::toMap() const {
  nlohmann::ordered_json m;
  m["msg_id"] = utf8(msgId);
  m["session_id"] = utf8(sessionId);
  m["sender_id"] = utf8(senderId);
  m["sender_type"] = senderType;
  m["msg_type"] = msgType;
  m["content"] = utf8(content);
  // Writes an empty object should `extra` hold anything else, so readers of the map can count on
  // an object.
  m["extra"] = extra->is_object() ? *extra : Json::object();
  m["is_deleted"] = isDeleted;
  m["is_revoked"] = isRevoked;
  m["created_at"] = createdAt;
  if (clientMsgId) m["client_msg_id"] = utf8(*clientMsgId);
  if (status) m["status"] = utf8(*status);
  if (agentDeliveryStatus) m["agent_delivery_status"] = utf8(*agentDeliveryStatus);
  if (quotedMessageId) m["quoted_message_id"] = utf8(*quotedMessageId);
  // The field is public and could be set to an empty list, so both conditions are tested.
  if (visibleTo && !visibleTo->isEmpty()) {
    auto ids = nlohmann::ordered_json::array();
    for (const QString& id : *visibleTo)
      ids.push_back(utf8(id));
    m["visible_to"] = std::move(ids);
  }
  return m;
}

MessageModel MessageModel::copyWith(const MessagePatch& p) const {
  MessageModel m = *this;
  apply(m.msgId, p.msgId);
  apply(m.sessionId, p.sessionId);
  apply(m.senderId, p.senderId);
  apply(m.senderType, p.senderType);
  apply(m.msgType, p.msgType);
  apply(m.content, p.content);
  // A patch whose `extra` is no object is ignored, which keeps the rule that the field holds an
  // object.
  if (p.extra && p.extra->is_object()) m.extra = *p.extra;
  apply(m.createdAt, p.createdAt);
  apply(m.clientMsgId, p.clientMsgId);
  apply(m.status, p.status);
  apply(m.agentDeliveryStatus, p.agentDeliveryStatus);
  apply(m.quotedMessageId, p.quotedMessageId);
  // An empty list does not lift the restriction; the old list stays.
  if (p.visibleTo && !p.visibleTo->isEmpty()) m.visibleTo = *p.visibleTo;
  return m;
}

bool isCardLinkMessage(const QString& text) {
  return richtext::cardLinkOnlyPattern().test(text);
}

} // namespace yorb::im
