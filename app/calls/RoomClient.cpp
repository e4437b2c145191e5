/*
 * Turns the ICE servers of a grant into connection options and picks the room client of this
 * machine. A malformed ICE entry becomes a failure value that names its index, so no partly filled
 * options reach a room. Where the SDK library file is absent, the fallback client hands out rooms
 * that refuse to connect, while calls that tidy up or change nothing succeed.
 */
#include "calls/RoomClient.h"

#include "calls/roomsdk/RoomSdkClient.h"
#include "core/log/Log.h"

#include <QFileInfo>

namespace yorb::calls {

namespace {

// A text field of an ICE entry: absent or null gives none, any other non-text fails.
bool optionalText(const json::Json& entry, const char* key, std::optional<QString>* out) {
  const json::Json& value = json::field(entry, key);
  // Leaves *out untouched, so the caller's optional stays empty; an empty text, by contrast, is
  // stored as a present value.
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  *out = QString::fromStdString(value.get<std::string>());
  return true;
}

// The client of a build without a LiveKit client: nothing connects.
class UnavailableRoom : public Room {
public:
  core::Task<core::Outcome<void>> connect(QString, QString, RoomConnectOptions) override {
    co_return core::Outcome<void>::failure(QString::fromLatin1(RoomClient::kUnavailable));
  }
  core::Task<core::Outcome<void>> disconnect() override {
    // Succeeds because there is no connection to end, so a teardown after the failed connect meets
    // no second error.
    co_return core::Outcome<void>::success();
  }
  bool hasLocalParticipant() const override { return false; }
  core::Task<core::Outcome<void>> setMicrophoneEnabled(bool) override {
    co_return core::Outcome<void>::failure(QString::fromLatin1(RoomClient::kUnavailable));
  }
  core::Outcome<QList<RoomAudioPublication>> audioTrackPublications() const override {
    return core::Outcome<QList<RoomAudioPublication>>::success({});
  }
  QStringList remoteParticipantIdentities() const override { return {}; }
  std::function<void()> subscribe(std::function<void(const RoomEvent&)>) override {
    // A callable that does nothing, since invoking an empty std::function would throw when the
    // subscriber cancels.
    return [] {};
  }
};

class UnavailableRoomClient : public RoomClient {
public:
  std::shared_ptr<Room> createRoom() override { return std::make_shared<UnavailableRoom>(); }
  core::Task<core::Outcome<void>> setSpeakerphoneOn(bool) override {
    co_return core::Outcome<void>::success();
  }
};

} // namespace

core::Outcome<RoomConnectOptions> roomConnectOptions(const std::optional<IceServers>& servers) {
  RoomConnectOptions options;
  // The options' iceServers stays unset here rather than becoming an empty list, which keeps the
  // client's default configuration.
  if (!servers || servers->isEmpty()) return core::Outcome<RoomConnectOptions>::success(options);
  QList<RoomIceServer> entries;
  for (qsizetype i = 0; i < servers->size(); ++i) {
    const json::Json& entry = servers->at(i);
    RoomIceServer server;
    const json::Json& urls = json::field(entry, "urls");
    // Absent urls count as well shaped and leave the server's list empty. With urls of one text
    // followed by the number 5, the text is collected, then the 5 clears this flag and the whole
    // conversion fails; for the first entry the message says "ICE server 0", as the index counts
    // from zero.
    bool shaped = urls.is_null() || urls.is_array();
    if (urls.is_array()) {
      for (const json::Json& url : urls) {
        if (!url.is_string()) {
          shaped = false;
          break;
        }
        server.urls << QString::fromStdString(url.get<std::string>());
      }
    }
    if (!shaped)
      return core::Outcome<RoomConnectOptions>::failure(
          QStringLiteral("ICE server %1: urls is not a list of texts").arg(i));
    if (!optionalText(entry, "username", &server.username) ||
        !optionalText(entry, "credential", &server.credential))
      return core::Outcome<RoomConnectOptions>::failure(
          QStringLiteral("ICE server %1: username and credential must be texts").arg(i));
    entries.append(std::move(server));
  }
  options.iceServers = std::move(entries);
  return core::Outcome<RoomConnectOptions>::success(std::move(options));
}

// Looks only at whether the file exists. A file that is there but does not load still gives the
// SDK client, and the reason then comes out when a room is made.
std::shared_ptr<RoomClient> RoomClient::platform() {
  const QString library = RoomSdkClient::libraryPath();
  if (QFileInfo::exists(library))
    return std::make_shared<RoomSdkClient>(library, RoomSdkClient::stubPath());
  core::writeLog(QStringLiteral("[RoomSdk] no room SDK library at %1 (scripts/install-room-sdk); "
                                "calls end at the room")
                     .arg(library));
  return std::make_shared<UnavailableRoomClient>();
}

} // namespace yorb::calls
