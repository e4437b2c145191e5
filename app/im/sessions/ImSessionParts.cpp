/*
 * Builds the sessions parts on one shared service and state and hands ownership of them to the
 * service. The sync part is also registered as the action of the post-auth step
 * `sync_sessions_from_server`, so a run of that step starts a session sync.
 */
#include "im/sessions/ImSessionParts.h"

#include "im/ImService.h"
#include "im/sessions/ImAgentPresence.h"
#include "im/sessions/ImGroupEvents.h"
#include "im/sessions/ImPresence.h"
#include "im/sessions/ImSessionActions.h"
#include "im/sessions/ImSessionLifecycle.h"
#include "im/sessions/ImSessionList.h"
#include "im/sessions/ImSessionPreview.h"
#include "im/sessions/ImSessionReads.h"
#include "im/sessions/ImSessionSync.h"
#include "im/sessions/ImUnreadCounts.h"

namespace yorb::im {

void addSessionParts(ImService& im, ImState& state) {
  im.addPart(std::make_unique<ImSessionList>(im, state));
  // The unique_ptr moves into the service, and the returned pointer is kept because the step
  // action below captures it. The part therefore has to stay alive for as long as that action can
  // be called.
  auto* sync = im.addPart(std::make_unique<ImSessionSync>(im, state));
  im.addPart(std::make_unique<ImSessionPreview>(im, state));
  // The post-auth step sees the sync's failure itself, so it logs it under the step's name.
  im.postAuthSteps().setAction(QStringLiteral("sync_sessions_from_server"),
                               [sync] { return sync->syncSessionsFromServerImpl(false); });
  im.addPart(std::make_unique<ImSessionReads>(im, state));
  im.addPart(std::make_unique<ImUnreadCounts>(im, state));
  im.addPart(std::make_unique<ImPresence>(im, state));
  im.addPart(std::make_unique<ImAgentPresence>(im, state));
  im.addPart(std::make_unique<ImSessionLifecycle>(im, state));
  im.addPart(std::make_unique<ImGroupEvents>(im, state));
  im.addPart(std::make_unique<ImSessionActions>(im, state));
}

} // namespace yorb::im
