#pragma once

// How the call controller is created and how the chat service reaches it: the start-up step that
// registers it, the hand-over of the call events and of the pull-sync's AI voice calls (both only
// while a controller is registered), and the call-frame sender the screens hand to its operations.

#include "calls/CallController.h"
#include "calls/IncomingCallDialog.h"

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::im {
class ImService;
}

namespace yorb::calls {

// Creates and registers a permanent CallController (running its onInit) unless one is registered,
// and gives the registered one. A given opener becomes the process-wide incoming-call dialog
// opener. Without a socket reader in `setup`, the registry's chat service is read.
CallController* registerCallController(core::ServiceRegistry& registry,
                                       CallControllerSetup setup = {},
                                       IncomingCallDialogOpener dialogOpener = {});

// A call event for the registered controller; dropped without one. False for a command that is
// no call event of the controller (`call:voice_delegate_ack` is the chat service's own).
bool forwardCallEvent(core::ServiceRegistry& registry, const QString& command,
                      const json::Json& payload);

// The AI voice calls of a `pull_sync_resp` payload, for its last page only (`has_more` not true)
// and only when `active_voice_calls` is a list; each entry is read as an object.
void forwardPullSyncVoiceCalls(core::ServiceRegistry& registry, const json::Json& payload);
// The known AI voice calls replaced by these (entries that are no object are left out); nothing
// without a registered controller.
void forwardActiveVoiceCalls(core::ServiceRegistry& registry, const QList<json::Json>& entries);

// Whether the registered controller has a live call; false without one.
bool hasActiveCall(core::ServiceRegistry& registry);

// Sends through the chat socket on authenticated connections only: dropped, never queued.
CallFrameSender chatCallFrameSender(im::ImService& im);

} // namespace yorb::calls
