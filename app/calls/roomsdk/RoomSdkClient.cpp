/*
 * Creates rooms on the SDK library and works out where that library and its stub lie. The
 * constructor just keeps the two paths; loading happens in createRoom(), and a failure there is
 * logged and passed into the room instead of being thrown.
 */
#include "calls/roomsdk/RoomSdkClient.h"

#include "calls/roomsdk/RoomSdkLibrary.h"
#include "calls/roomsdk/RoomSdkRoom.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace yorb::calls {

RoomSdkClient::RoomSdkClient(QString libraryPath, QString stubPath)
    : libraryPath_(std::move(libraryPath)), stubPath_(std::move(stubPath)) {}

std::shared_ptr<Room> RoomSdkClient::createRoom() {
  // After the first success this returns the library already loaded, whatever the paths are.
  const RoomSdkLibrary::Loaded loaded = RoomSdkLibrary::load(libraryPath_, stubPath_);
  if (!loaded.library) core::writeLog(QStringLiteral("[RoomSdk] ") + loaded.error);
  return std::make_shared<RoomSdkRoom>(loaded.library, loaded.error);
}

core::Task<core::Outcome<void>> RoomSdkClient::setSpeakerphoneOn(bool) {
  // The desktop has no speakerphone to switch.
  co_return core::Outcome<void>::success();
}

// The first non-empty source wins, and nothing here checks that the file exists. With no variable
// or setting and a home of /home/u, the path begins /home/u/.cache/yorb/room-sdk-0.12.75/.
QString RoomSdkClient::libraryPath() {
  const QString fromEnvironment = qEnvironmentVariable(kLibraryVariable);
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const core::Preferences::Opened settings =
      core::Preferences::open(core::Preferences::Scope::application);
  if (settings.store)
    if (const std::optional<QString> fromSetting =
            settings.store->getString(QString::fromLatin1(kLibrarySetting));
        fromSetting && !fromSetting->isEmpty())
      return *fromSetting;
  QString cache = qEnvironmentVariable("YORB_CACHE_DIR");
  if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache/yorb");
  return cache + QStringLiteral("/room-sdk-%1/node_modules/@livekit/rtc-ffi-bindings-linux-x64-gnu/"
                                "rtc-node.linux-x64-gnu.node")
                     .arg(QLatin1String(kVersion));
}

QString RoomSdkClient::stubPath() {
  const QString name = QStringLiteral("libyorb_room_sdk_napi_stub.so");
  // applicationDirPath() needs an application object, so without one the search beside the program
  // is skipped.
  if (QCoreApplication::instance()) {
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) return beside;
  }
#ifdef YORB_ROOM_SDK_STUB_BUILD_PATH
  return QStringLiteral(YORB_ROOM_SDK_STUB_BUILD_PATH);
#else
  // A bare name without a slash leaves the search to the dynamic loader's library path.
  return name;
#endif
}

} // namespace yorb::calls
