#pragma once

// What the call screens show, computed from the call controller's state: which presentation, which
// controls, the status line, the status badge and the agents that may answer a call. The screens
// only lay these out, so every rule here is tested without widgets.

#include "calls/CallSession.h"
#include "core/enums/EnumText.h"
#include "records/Agent.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::calls {

class CallController;

// The controls of the overlay and of the agent call card, in their order from left to right.
YORB_ENUM(CallControl, microphone, speaker, leave, hangUp)
YORB_ENUM(CallPresentationKind, none, overlay, agentCard)
// The status colours of the badge.
YORB_ENUM(CallBadgeTone, standby, listening, joined, humanActive, aiAnswering)

QList<CallControl> callControlsFor(const CallSession& call, CallMode mode);

// None without a call; the agent call card for an agent call handled by its agent.
CallPresentationKind callPresentationFor(const std::optional<CallSession>& call);

// The connected time as minutes (at least two digits) and seconds: "00:00", "75:03".
QString formatCallDuration(qint64 elapsedMs);

// The status line; `compact` is the minimised bar's shorter queue text.
QString callStatusText(const CallSession& call, qint64 elapsedMs, bool compact = false);
// The status line of a queued call starts with a spinner, except in the compact form.
bool callStatusShowsSpinner(const CallSession& call, bool compact = false);

// The peer's name, or the unknown caller's text.
QString callPeerName(const CallSession& call);

struct CallBadge {
  QString text;
  CallBadgeTone tone = CallBadgeTone::standby;
  QString hint; // under the pill; empty for none

  bool operator==(const CallBadge&) const = default;
};
std::optional<CallBadge> callStatusBadge(const CallSession& call, CallMode mode);

// The mode panel shows its chips only for a call an agent handles for the user.
bool callModePanelShowsChips(const CallSession& call);

// The user's own agents that can take a voice call, in list order.
QList<agents::Agent> voiceAnswerCandidates(const QList<agents::Agent>& ownAgents);

// The microphone and speaker toggles as the controls do them: the flag first, then the room.
void toggleCallMicrophone(CallController& controller);
void toggleCallSpeaker(CallController& controller);

} // namespace yorb::calls
