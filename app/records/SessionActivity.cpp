/*
 * Reads presence entries from JSON, writes them back and tells whether an entry concerns a given
 * actor. Reading trims the texts, while matching also ignores the case of types, so fromMap leaves
 * a type's case as received. activityKey applies the same trimming and lower-casing to build a
 * lookup key.
 */
#include "records/SessionActivity.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

namespace yorb::im {

SessionActivity SessionActivity::fromMap(const nlohmann::json& map) {
  using namespace yorb::json;
  const auto text = [&](const char* key) { return trimmedOrEmpty(field(map, key)); };
  const auto id = [&](const char* key) { return idText(field(map, key)); };
  SessionActivity a;
  a.sessionId = text("session_id");
  a.kind = text("kind");
  const Json& active = field(map, "active");
  a.active = active.is_boolean() && active.get<bool>();
  a.actorId = id("actor_id");
  a.actorType = text("actor_type");
  a.executorId = id("executor_id");
  a.executorType = text("executor_type");
  a.source = text("source");
  a.refMsgId = id("ref_msg_id");
  a.refEventId = id("ref_event_id");
  a.statusText = text("status_text");
  // Read loosely and unscaled, so isExpired must be given milliseconds.
  a.updatedAt = toIntLoose(field(map, "updated_at"));
  a.expiresAt = toIntLoose(field(map, "expires_at"));
  return a;
}

nlohmann::ordered_json SessionActivity::toMap() const {
  nlohmann::ordered_json m;
  m["session_id"] = sessionId.toStdString();
  m["kind"] = kind.toStdString();
  m["active"] = active;
  m["actor_id"] = actorId.toStdString();
  m["actor_type"] = actorType.toStdString();
  m["executor_id"] = executorId.toStdString();
  m["executor_type"] = executorType.toStdString();
  m["source"] = source.toStdString();
  m["ref_msg_id"] = refMsgId.toStdString();
  m["ref_event_id"] = refEventId.toStdString();
  m["status_text"] = statusText.toStdString();
  m["updated_at"] = updatedAt;
  m["expires_at"] = expiresAt;
  return m;
}

bool SessionActivity::matchesActor(const QString& id, const QString& type) const {
  const QString wantedId = text::trimmed(id);
  const QString wantedType = text::trimmed(type).toLower();
  // Without this, a blank actor would match an entry whose own type and id are empty.
  if (wantedId.isEmpty() || wantedType.isEmpty()) return false;
  if (text::trimmed(actorType).toLower() == wantedType && actorId == wantedId) return true;
  // Also reached when the actor type fits but the id does not: with actor agent 7 and executor
  // agent 9, asking for "9" and "Agent" gives true.
  if (text::trimmed(executorType).toLower() == wantedType) return executorId == wantedId;
  return false;
}

// The type precedes the id in the key, unlike in the parameters: " s1 ", "7", "Agent" gives
// "s1:agent:7".
QString activityKey(const QString& sessionId, const QString& actorId, const QString& actorType) {
  return text::trimmed(sessionId) + u':' + text::trimmed(actorType).toLower() + u':' +
         text::trimmed(actorId);
}

} // namespace yorb::im
