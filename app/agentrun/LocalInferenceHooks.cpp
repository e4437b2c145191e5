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

void ImAgentRunFacade::handleRelayLocalStreamStartAck(const json::Json& payload) {
  service().part<agentrun::LocalInferenceRelay>()->handleRelayLocalStreamStartAck(payload);
}

void ImAgentRunFacade::startLocalInference(const json::Json& hint, const QString& ackMsgId) {
  service().part<agentrun::LocalInferenceRelay>()->startLocalInference(hint, ackMsgId);
}

bool ImAgentRunFacade::hasLocalInferenceRun(const QString& sessionId) const {
  return service().part<agentrun::LocalInferenceRelay>()->hasLocalInferenceRun(sessionId);
}

} // namespace yorb::im
