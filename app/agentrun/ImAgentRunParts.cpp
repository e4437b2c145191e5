#include "agentrun/ImAgentRunParts.h"

#include "agentrun/ImAgentDelivery.h"
#include "agentrun/ImAgentQueue.h"
#include "agentrun/ImAgentRun.h"
#include "agentrun/ImAgentToolbar.h"
#include "agentrun/ImStreamPreviews.h"
#include "im/ImService.h"

namespace yorb::agentrun {

// Parts of the agent-run area:
//   ImStreamPreviews  the streaming set's tests, the conversation list's stream previews
//   ImAgentRun        each session's run state, its prune, the stop ack, the entry queries
//   ImAgentToolbar    the toolbar snapshots, the pending toolbar action, the action ack
//   ImAgentDelivery   delivery statuses of the user's messages to agents, delivery errors
//   ImAgentQueue      each session's agent queue, its result frames, hold and edit requests
void addAgentRunParts(im::ImService& im, im::ImState& state) {
  im.addPart(std::make_unique<ImStreamPreviews>(im, state));
  im.addPart(std::make_unique<ImAgentRun>(im, state));
  im.addPart(std::make_unique<ImAgentToolbar>(im, state));
  im.addPart(std::make_unique<ImAgentDelivery>(im, state));
  im.addPart(std::make_unique<ImAgentQueue>(im, state));
}

} // namespace yorb::agentrun
