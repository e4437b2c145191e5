/*
 * Reads pushed JSON frames into typed values for new messages, edits and revocations. Message and
 * edit frames first pass a filter for malformed optional fields, and their values are then read
 * from the filtered map, which stays with the result. A revocation is read straight from its
 * payload and keeps no map.
 */
#include "im/messages/PushedFrames.h"

#include "core/text/TextTrim.h"
#include "im/connection/InboxSeqRange.h"
#include "im/messages/PushedMessageRules.h"

namespace yorb::im {

namespace {

using json::field;
using json::Json;
using json::textForm;

QString trimmedText(const Json& message, const char* key) {
  return text::trimmed(textForm(field(message, key)));
}

qint64 createdAtMillis(const Json& message) {
  return json::normalizeEpochMillis(json::toIntOrZero(field(message, "created_at")));
}

} // namespace

RevokedMark RevokedMark::read(const Json& message) {
  return {json::parseLooseBool(field(message, "is_revoked")), trimmedText(message, "session_id"),
          trimmedText(message, "msg_id")};
}

PushedMessage PushedMessage::read(Json payload) {
  PushedMessage m;
  // The payload is moved from here, so everything below must read the filtered map.
  m.map = withoutMalformedOptionalFields(std::move(payload));
  m.inboxSeq = takeInboxSeq(m.map, u"push_msg");
  m.sessionId = trimmedText(m.map, "session_id");
  // Kept untrimmed, unlike the session id; revokedMark() trims it.
  m.msgId = textForm(field(m.map, "msg_id"));
  m.createdAtMs = createdAtMillis(m.map);
  // What is left of these is an integer or absent.
  m.msgType = json::toIntOrZero(field(m.map, "msg_type"));
  m.senderType = json::toIntOrZero(field(m.map, "sender_type"));
  m.content = textForm(field(m.map, "content"));
  m.revoked = json::parseLooseBool(field(m.map, "is_revoked"));
  m.sessionType = sessionTypeOf(field(m.map, "session_type"));
  // Built from the map, not from the fields above, so a later change to the text has to reach
  // both.
  m.record = MessageModel::fromMap(m.map);
  return m;
}

RevokedMark PushedMessage::revokedMark() const {
  return {revoked, sessionId, text::trimmed(msgId)};
}

void PushedMessage::completeContent(const QString& completed) {
  if (completed == content) return;
  content = completed;
  // The map must change before the record does, because the record's text is computed from the map
  // again.
  map["content"] = completed.toStdString();
  // The model's text is the same reading of the completed map.
  if (record.value) record.value->content = messageContentOf(map, record.value->extra);
}

PushedEdit PushedEdit::read(Json payload) {
  PushedEdit e;
  e.map = withoutMalformedOptionalFields(std::move(payload));
  e.inboxSeq = takeInboxSeq(e.map, u"push_edit");
  e.sessionId = trimmedText(e.map, "session_id");
  e.msgId = trimmedText(e.map, "msg_id");
  e.createdAtMs = createdAtMillis(e.map);
  // Readers of the map then see the same milliseconds as createdAtMs. The guard matters because
  // indexing an array or a plain value by key throws.
  if (e.map.is_object()) e.map["created_at"] = e.createdAtMs;
  return e;
}

PushedRevoke PushedRevoke::read(const Json& payload) {
  PushedRevoke r;
  r.inboxSeq = inboxSeqOrZero(field(payload, "inbox_seq"), u"push_revoke");
  r.sessionId = trimmedText(payload, "session_id");
  r.msgId = trimmedText(payload, "msg_id");
  r.sessionUnreadCount = json::tryParseIntValue(field(payload, "session_unread_count"));
  return r;
}

} // namespace yorb::im
