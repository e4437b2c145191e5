/*
 * Derives what the call screens show from a call record, the call mode and the elapsed time,
 * without keeping state of its own. The same test, whether an agent handles the call for the user,
 * steers the controls, the badge and the mode chips, so these change together. The two toggles at
 * the end are the only functions here that change the controller.
 */
#include "calls/CallPresentation.h"

#include "calls/CallController.h"
#include "core/i18n/Translations.h"

namespace yorb::calls {

namespace {

bool agentHandles(const CallSession& call) {
  return call.state == CallState::aiDelegated || call.state == CallState::humanActive;
}

QString agentSuffix(const CallSession& call) {
  if (!call.agentName || call.agentName->isEmpty()) return {};
  return QStringLiteral(" · ") + *call.agentName;
}

} // namespace

QList<CallControl> callControlsFor(const CallSession& call, CallMode mode) {
  QList<CallControl> out;
  if (call.state != CallState::queued) {
    // For a call delegated to an agent, standby gives leave and hang-up only, and listening adds
    // the speaker. Joined and takeover also give the microphone, since the user speaks there. A
    // queued call skips this block and keeps just hang-up.
    const bool microphone = call.isAgentCall || !agentHandles(call) || mode == CallMode::joined ||
                            mode == CallMode::takeover;
    if (microphone) out << CallControl::microphone;
    if (microphone || mode == CallMode::listening) out << CallControl::speaker;
  }
  if (!call.isAgentCall && agentHandles(call)) out << CallControl::leave;
  out << CallControl::hangUp;
  return out;
}

CallPresentationKind callPresentationFor(const std::optional<CallSession>& call) {
  if (!call) return CallPresentationKind::none;
  if (call->isAgentCall && call->delegationMode == DelegationMode::aiDelegated)
    return CallPresentationKind::agentCard;
  return CallPresentationKind::overlay;
}

QString formatCallDuration(qint64 elapsedMs) {
  // A negative time counts as zero. For example, 4503999 ms becomes 4503 s, shown as 75:03;
  // minutes are not split into hours.
  const qint64 seconds = std::max<qint64>(0, elapsedMs) / 1000;
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString callStatusText(const CallSession& call, qint64 elapsedMs, bool compact) {
  // A position of zero or less is shown as 1, so the text never reads as place 0.
  const int position = call.queuePosition > 0 ? call.queuePosition : 1;
  switch (call.state) {
  case CallState::queued:
    if (compact)
      return i18n::tr(u"call_queue_waiting") + QStringLiteral(" #") + QString::number(position);
    return i18n::tr(u"call_queue_waiting") + QLatin1Char(' ') +
           i18n::tr(u"call_queue_position")
               .replace(QStringLiteral("@pos"), QString::number(position));
  case CallState::connecting:
    if (call.connectingPhase == ConnectingPhase::launching)
      return i18n::tr(u"call_connecting_launching");
    if (call.connectingPhase == ConnectingPhase::waiting)
      return i18n::tr(u"call_connecting_waiting");
    return i18n::tr(u"call_connecting");
  default:
    return formatCallDuration(elapsedMs);
  }
}

bool callStatusShowsSpinner(const CallSession& call, bool compact) {
  return !compact && call.state == CallState::queued;
}

QString callPeerName(const CallSession& call) {
  return call.peerName.isEmpty() ? i18n::tr(u"call_unknown_caller") : call.peerName;
}

std::optional<CallBadge> callStatusBadge(const CallSession& call, CallMode mode) {
  // Here the mode picks the badge, not the state: an aiDelegated call in takeover mode already
  // shows the human-active text. An agent call skips this and is judged by its state below.
  if (!call.isAgentCall && agentHandles(call)) {
    switch (mode) {
    case CallMode::standby:
      return CallBadge{i18n::tr(u"call_standby_status") + agentSuffix(call),
                       CallBadgeTone::standby};
    case CallMode::listening:
      return CallBadge{i18n::tr(u"call_listening") + agentSuffix(call), CallBadgeTone::listening,
                       i18n::tr(u"call_listening_hint")};
    case CallMode::joined:
      return CallBadge{i18n::tr(u"call_joined_status") + agentSuffix(call), CallBadgeTone::joined};
    case CallMode::takeover:
      return CallBadge{i18n::tr(u"call_human_active"), CallBadgeTone::humanActive};
    }
  }
  if (call.state == CallState::humanActive)
    return CallBadge{i18n::tr(u"call_human_active"), CallBadgeTone::humanActive};
  if (call.state == CallState::aiDelegated)
    return CallBadge{i18n::tr(u"call_ai_answering") + agentSuffix(call),
                     CallBadgeTone::aiAnswering};
  // Other states, such as connecting, queued or active, have no badge; the status line alone
  // describes them.
  return std::nullopt;
}

bool callModePanelShowsChips(const CallSession& call) {
  return !call.isAgentCall && agentHandles(call);
}

QList<agents::Agent> voiceAnswerCandidates(const QList<agents::Agent>& ownAgents) {
  QList<agents::Agent> out;
  for (const agents::Agent& agent : ownAgents)
    if (agent.mediaCapability == u"voice" || agent.mediaCapability == u"multimodal") out << agent;
  return out;
}

void toggleCallMicrophone(CallController& controller) {
  const bool mute = !controller.muted.value();
  // setMicMuted leaves this flag to its caller, so it is set here. The room's switch is not waited
  // for, so the control changes at once.
  controller.muted = mute;
  controller.setMicMuted(mute);
}

void toggleCallSpeaker(CallController& controller) {
  const bool on = !controller.speakerOn.value();
  controller.speakerOn = on;
  controller.setSpeakerOn(on);
}

} // namespace yorb::calls
