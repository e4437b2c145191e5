/*
 * Holds each session's messages in memory, filled from the seeded accounts and then changed by
 * append, edit and revoke. These three look a message up through find, which points into the
 * stored list, so the pointer must be used before that list grows or shrinks. Readers get
 * references into the same lists, under the same limit.
 */
#include "DevHistory.h"

#include "DevState.h"

namespace yorb::devservice {

namespace {

// The fields that belong to one user's delivery, not to the message.
Json withoutDelivery(Json message) {
  for (const char* key : {"inbox_seq", "sync_event"})
    message.erase(key);
  return message;
}

// A seed may write the flag as a boolean or a number.
bool isRevoked(const Json& message) {
  const auto flag = message.find("is_revoked");
  if (flag == message.end()) return false;
  if (flag->is_boolean()) return flag->get<bool>();
  return flag->is_number() && flag->get<double>() != 0;
}

} // namespace

void DevHistory::seed(const DevState& state) {
  QSet<QString> seen;
  for (const DevAccount& account : state.accounts()) {
    for (const Json& entry : account.sessions) {
      if (!entry.is_object()) continue;
      const QString id = jsonText(entry, "session_id").trimmed();
      const auto it = entry.find("messages");
      // The id is marked seen only once a usable list turns up, so an entry without one does not
      // block a later account's copy.
      if (id.isEmpty() || it == entry.end() || !it->is_array() || seen.contains(id)) continue;
      seen.insert(id);
      bySession_[id] = it->get<std::vector<Json>>();
    }
  }
}

Json* DevHistory::find(const QString& sessionId, const QString& msgId) {
  const auto session = bySession_.find(sessionId);
  // An empty id matches nothing; otherwise it would match messages that have no msg_id. So append
  // never treats a message without an id as a duplicate.
  if (msgId.isEmpty() || session == bySession_.end()) return nullptr;
  for (auto it = session->rbegin(); it != session->rend(); ++it)
    if (it->is_object() && jsonText(*it, "msg_id").trimmed() == msgId) return &*it;
  return nullptr;
}

void DevHistory::append(const QString& sessionId, Json message) {
  if (sessionId.isEmpty()) return;
  const QString msgId = message.is_object() ? jsonText(message, "msg_id").trimmed() : QString();
  if (find(sessionId, msgId)) return;
  bySession_[sessionId].push_back(withoutDelivery(std::move(message)));
}

bool DevHistory::edit(const QString& sessionId, const Json& edited) {
  if (!edited.is_object()) return false;
  Json* held = find(sessionId, jsonText(edited, "msg_id").trimmed());
  if (!held) return false;
  const Json fields = withoutDelivery(edited);
  for (const auto& [key, value] : fields.items())
    (*held)[key] = value;
  return true;
}

bool DevHistory::revoke(const QString& sessionId, const QString& msgId) {
  Json* held = find(sessionId, msgId);
  // A repeated revoke finds no message any more, so the recorded id gives the answer.
  if (!held) return revoked_.value(sessionId).contains(msgId);
  revoked_[sessionId].insert(msgId);
  std::vector<Json>& messages = bySession_[sessionId];
  // The vector is contiguous, so the pointer difference is the index to erase.
  messages.erase(messages.begin() + (held - messages.data()));
  return true;
}

const std::vector<Json>& DevHistory::messagesOf(const QString& sessionId) const {
  // Static, so the returned reference outlives the call.
  static const std::vector<Json> kNone;
  const auto it = bySession_.constFind(sessionId);
  return it == bySession_.constEnd() ? kNone : *it;
}

const Json* DevHistory::latestOf(const QString& sessionId) const {
  const std::vector<Json>& messages = messagesOf(sessionId);
  for (auto it = messages.rbegin(); it != messages.rend(); ++it)
    if (it->is_object() && !isRevoked(*it)) return &*it;
  return nullptr;
}

} // namespace yorb::devservice
