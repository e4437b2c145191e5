/*
 * Applies one acknowledgement to the delegates by session: a true "active" stores the agent, any
 * other value removes the session, and no session id changes nothing.
 */
#include "calls/VoiceDelegates.h"

#include "calls/CallFrames.h"

namespace yorb::calls {

VoiceDelegates voiceDelegatesAfterAck(VoiceDelegates delegates, const json::Json& payload) {
  const CallPayloadReader ack(payload);
  const QString sessionId = ack.text("session_id");
  if (sessionId.isEmpty()) return delegates;
  const json::Json& active = ack.value("active");
  if (active.is_boolean() && active.get<bool>())
    delegates.insert(sessionId, ack.text("agent_id"));
  else
    delegates.remove(sessionId);
  return delegates;
}

} // namespace yorb::calls
