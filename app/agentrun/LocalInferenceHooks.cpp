// The facade operations of the local inference relay: they forward to its part.
#include "agentrun/LocalInferenceParts.h"
#include "agentrun/LocalInferenceRelay.h"
#include "im/ImService.h"

namespace yorb::agentrun {

void addLocalInferenceParts(im::ImService& im, im::ImState& state) {
  im.addPart(std::make_unique<LocalInferenceRelay>(im, state));
}

} // namespace yorb::agentrun

namespace yorb::im {

void ImService::handleRelayLocalStreamStartAck(const json::Json& payload) {
  part<agentrun::LocalInferenceRelay>()->handleRelayLocalStreamStartAck(payload);
}

void ImService::startLocalInference(const json::Json& hint, const QString& ackMsgId) {
  part<agentrun::LocalInferenceRelay>()->startLocalInference(hint, ackMsgId);
}

bool ImService::hasLocalInferenceRun(const QString& sessionId) const {
  return part<agentrun::LocalInferenceRelay>()->hasLocalInferenceRun(sessionId);
}

void ImService::startLocalInferenceFromSendAck(const json::Json& payload) {
  const json::Json& hint = json::field(payload, "local_inference");
  if (json::field(payload, "client_msg_id").is_null() || json::field(payload, "msg_id").is_null() ||
      !hint.is_object())
    return;
  startLocalInference(hint, json::textForm(json::field(payload, "msg_id")));
}

} // namespace yorb::im
