/*
 * Copies a call record and overwrites just the fields that a change set fills. An empty optional
 * cannot erase a value, so emptying the phase needs a flag of its own.
 */
#include "calls/CallSession.h"

namespace yorb::calls {

CallSession CallSession::copyWith(const CallSessionChanges& changes) const {
  CallSession next = *this;
  if (changes.callId) next.callId = *changes.callId;
  if (changes.state) next.state = *changes.state;
  if (changes.delegationMode) next.delegationMode = *changes.delegationMode;
  if (changes.agentId) next.agentId = changes.agentId;
  if (changes.agentName) next.agentName = changes.agentName;
  if (changes.roomToken) next.roomToken = changes.roomToken;
  if (changes.roomUrl) next.roomUrl = changes.roomUrl;
  if (changes.connectingPhase) next.connectingPhase = changes.connectingPhase;
  // Has to follow the assignment above, or a given phase would survive the flag.
  if (changes.clearConnectingPhase) next.connectingPhase.reset();
  if (changes.queuePosition) next.queuePosition = *changes.queuePosition;
  return next;
}

} // namespace yorb::calls
