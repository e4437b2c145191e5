#pragma once

// The room client on the room SDK's prebuilt library. The library is opened when the first room
// is made; when it cannot be, that room fails to connect with the reason, so the call ends
// cleanly.

#include "calls/RoomClient.h"

#include <QString>

namespace yorb::calls {

class RoomSdkClient : public RoomClient {
public:
  RoomSdkClient(QString libraryPath, QString stubPath);

  std::shared_ptr<Room> createRoom() override;
  core::Task<core::Outcome<void>> setSpeakerphoneOn(bool on) override;

  // Where the library is: the environment variable, else the application's setting, else where
  // scripts/install-room-sdk puts it.
  static QString libraryPath();
  // The Node-API stand-ins: beside the program, else where the build put them.
  static QString stubPath();

  static constexpr const char* kLibraryVariable = "YORB_ROOM_SDK_LIBRARY";
  static constexpr const char* kLibrarySetting = "room_sdk_library";
  // The SDK version whose protocol RoomSdkProtocol.proto follows.
  static constexpr const char* kVersion = "0.12.75";

private:
  QString libraryPath_;
  QString stubPath_;
};

} // namespace yorb::calls
