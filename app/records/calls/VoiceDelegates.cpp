#include "records/calls/VoiceDelegates.h"

namespace yorb::calls {

namespace {

// A field's text form (a number as its decimal text); empty when missing or null.
QString textOf(const json::Json& payload, const char* key) {
  const json::Json& value = json::field(payload, key);
  return value.is_null() ? QString() : json::textForm(value);
}

} // namespace

VoiceDelegates voiceDelegatesAfterAck(VoiceDelegates delegates, const json::Json& payload) {
  if (!payload.is_object()) return delegates;
  const QString sessionId = textOf(payload, "session_id");
  if (sessionId.isEmpty()) return delegates;
  const json::Json& active = json::field(payload, "active");
  if (active.is_boolean() && active.get<bool>())
    delegates.insert(sessionId, textOf(payload, "agent_id"));
  else
    delegates.remove(sessionId);
  return delegates;
}

} // namespace yorb::calls
