#pragma once

// The records of a voice call. A CallSession never changes: every change builds a copy, which
// becomes the new value of the controller's current call, so every change reaches its listeners.

#include "core/enums/EnumText.h"

#include <QHash>
#include <QString>

#include <optional>

namespace yorb::calls {

// idle is never assigned: no call is a null record.
YORB_ENUM(CallState, idle, ringing, queued, connecting, active, aiDelegated, humanActive, ended)
// Who speaks for the user: the user, an AI agent, or the user after taking a call over.
YORB_ENUM(DelegationMode, human, aiDelegated, mixed)
// The user's own mode in a call an AI agent handles, in the order of the mode panel.
YORB_ENUM(CallMode, standby, listening, joined, takeover)
// A call the user started towards an agent: requested, then granted a room and awaiting the agent.
YORB_ENUM(ConnectingPhase, launching, waiting)

// What a copy replaces; a field left empty keeps the current value.
struct CallSessionChanges {
  std::optional<QString> callId;
  std::optional<CallState> state;
  std::optional<DelegationMode> delegationMode;
  std::optional<QString> agentId;
  std::optional<QString> agentName;
  std::optional<QString> roomToken;
  std::optional<QString> roomUrl;
  std::optional<ConnectingPhase> connectingPhase;
  std::optional<int> queuePosition;
  // Empties the phase; wins over a given phase.
  bool clearConnectingPhase = false;
};

struct CallSession {
  QString callId; // empty for a call this client starts, until the service names it
  QString peerId;
  QString peerName;
  int callModeCode = 1;
  CallState state = CallState::ringing;
  DelegationMode delegationMode = DelegationMode::human;
  std::optional<QString> agentId;
  std::optional<QString> agentName;
  std::optional<QString> roomToken;
  std::optional<QString> roomUrl;
  std::optional<ConnectingPhase> connectingPhase;
  bool isAgentCall = false;
  int queuePosition = 0;

  // peerId, peerName, callModeCode and isAgentCall stay as they were made.
  CallSession copyWith(const CallSessionChanges& changes) const;

  bool operator==(const CallSession&) const = default;
};

// An AI voice call running in one of the user's sessions.
struct ActiveVoiceCall {
  QString callId;
  QString peerName;

  bool operator==(const ActiveVoiceCall&) const = default;
};

// By session id.
using ActiveVoiceCalls = QHash<QString, ActiveVoiceCall>;

} // namespace yorb::calls
