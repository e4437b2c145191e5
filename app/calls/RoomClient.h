#pragma once

// The LiveKit room of a call, behind an interface of our own: the room session gives it the
// client's operations (connect, microphone, events, disconnect, speaker). The call controller
// holds the connected room and hands it to the teardown when the call ends or leaves its media.

namespace yorb::calls {

class RoomClient {
public:
  virtual ~RoomClient() = default;
};

} // namespace yorb::calls
