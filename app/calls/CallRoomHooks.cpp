// The room session's operations of the call controller. The LiveKit room client is not part of
// this build yet: until it is, a room grant connects nothing and there is never a room to switch,
// re-route or tear down, so these steps are named no-ops that keep every caller complete.
#include "calls/CallController.h"

#include "calls/RoomClient.h"

namespace yorb::calls {

core::Task<void> CallController::connectRoom(QString, QString) {
  co_return;
}

core::Task<void> CallController::setMicMuted(bool) {
  co_return;
}

core::Task<void> CallController::teardownRoom(std::shared_ptr<RoomClient>) {
  co_return;
}

// The desktop has no audio session to reconfigure.
core::Task<void> CallController::reapplyAudio(QString, bool) {
  co_return;
}

void CallController::installAudioSessionHandler() {}

// The desktop asks for no microphone permission.
core::Task<bool> CallController::ensureMicPermission() {
  co_return true;
}

} // namespace yorb::calls
