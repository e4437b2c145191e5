#pragma once

// A room client whose rooms do what the test scripts: every waiting operation succeeds or fails
// with a text, at once or after a delay on the test's clock, or raises; the test seats and
// removes participants and sends the room's events by hand, and reads what the rooms were asked.

#include "calls/RoomClient.h"
#include "core/async/Awaiters.h"
#include "core/async/TimerSource.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace yorb::test {

// What one fake operation does.
struct FakeRoomStep {
  std::optional<QString> failure; // fails with this text
  int delayMs = 0;                // waits this long on the client's clock first
  bool raises = false;            // the operation throws instead of ending with an outcome

  // Waits and gives the scripted outcome; the operation that awaited it calls raiseIfScripted()
  // in its own body, so that its own task is the one that fails.
  core::Task<core::Outcome<void>> run(core::TimerSource* timers) const {
    const FakeRoomStep step = *this;
    if (step.delayMs > 0 && timers) co_await core::delay(step.delayMs, *timers);
    co_return step.failure ? core::Outcome<void>::failure(*step.failure)
                           : core::Outcome<void>::success();
  }
  void raiseIfScripted() const {
    if (raises) throw std::runtime_error("fake room step raised");
  }
};

class FakeRoom : public calls::Room {
public:
  using Event = calls::RoomEvent;

  explicit FakeRoom(core::TimerSource* timers) : timers_(timers) {}

  // ---- Script ------------------------------------------------------------------------------
  FakeRoomStep connectStep;
  FakeRoomStep disconnectStep;
  FakeRoomStep microphoneStep;
  QStringList remote;                 // the remote participants' identities
  std::optional<QString> readFailure; // reading the publications fails with it

  // ---- What it was asked -------------------------------------------------------------------
  QString url;
  QString token;
  calls::RoomConnectOptions options;
  int connects = 0;
  int disconnects = 0;
  std::vector<bool> microphone; // every switch, in order
  bool connected = false;
  QList<calls::RoomAudioPublication> publications;

  // ---- Driving it ----------------------------------------------------------------------------
  void send(const Event& event) {
    // A copy: a handler may cancel its own or another subscription while it runs.
    const std::map<int, std::function<void(const Event&)>> handlers = handlers_;
    for (const auto& [id, handler] : handlers)
      if (handlers_.count(id)) handler(event);
  }
  void join(const QString& identity) {
    remote << identity;
    send({Event::Kind::participantConnected, identity, std::nullopt});
  }
  void leave(const QString& identity) {
    remote.removeAll(identity);
    send({Event::Kind::participantDisconnected, identity, std::nullopt});
  }
  void drop(std::optional<calls::RoomDisconnectReason> reason) {
    connected = false;
    send({Event::Kind::disconnected, QString(), reason});
  }
  int subscribers() const { return int(handlers_.size()); }

  // ---- calls::Room -----------------------------------------------------------------------------
  core::Task<core::Outcome<void>> connect(QString toUrl, QString withToken,
                                          calls::RoomConnectOptions withOptions) override {
    ++connects;
    url = toUrl;
    token = withToken;
    options = std::move(withOptions);
    core::Task<core::Outcome<void>> step = connectStep.run(timers_);
    const core::Outcome<void> outcome = co_await step;
    connectStep.raiseIfScripted();
    connected = outcome.ok();
    co_return outcome;
  }
  core::Task<core::Outcome<void>> disconnect() override {
    ++disconnects;
    core::Task<core::Outcome<void>> step = disconnectStep.run(timers_);
    const core::Outcome<void> outcome = co_await step;
    disconnectStep.raiseIfScripted();
    if (outcome.ok()) connected = false;
    co_return outcome;
  }
  bool hasLocalParticipant() const override { return connected; }
  core::Task<core::Outcome<void>> setMicrophoneEnabled(bool enabled) override {
    microphone.push_back(enabled);
    core::Task<core::Outcome<void>> step = microphoneStep.run(timers_);
    const core::Outcome<void> outcome = co_await step;
    microphoneStep.raiseIfScripted();
    if (outcome.ok()) {
      // Publishing creates the track; switching off mutes it.
      if (enabled && publications.isEmpty())
        publications.append({false, true, QStringLiteral("TR_fake%1").arg(++tracks_)});
      for (calls::RoomAudioPublication& publication : publications)
        publication.muted = !enabled;
    }
    co_return outcome;
  }
  core::Outcome<QList<calls::RoomAudioPublication>> audioTrackPublications() const override {
    if (readFailure)
      return core::Outcome<QList<calls::RoomAudioPublication>>::failure(*readFailure);
    return core::Outcome<QList<calls::RoomAudioPublication>>::success(publications);
  }
  QStringList remoteParticipantIdentities() const override { return remote; }
  std::function<void()> subscribe(std::function<void(const Event&)> handler) override {
    const int id = nextHandler_++;
    handlers_.emplace(id, std::move(handler));
    return [alive = std::weak_ptr<bool>(alive_), this, id] {
      if (alive.lock()) handlers_.erase(id);
    };
  }

private:
  core::TimerSource* timers_;
  std::map<int, std::function<void(const Event&)>> handlers_;
  int nextHandler_ = 0;
  int tracks_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FakeRoomClient : public calls::RoomClient {
public:
  // `timers` runs the scripted delays; without it every step ends at once.
  explicit FakeRoomClient(core::TimerSource* timers = nullptr) : timers_(timers) {}

  // ---- Script, copied into each room it creates ------------------------------------------------
  FakeRoomStep connectStep;
  FakeRoomStep disconnectStep;
  FakeRoomStep microphoneStep;
  QStringList remote;
  FakeRoomStep speakerStep;

  // ---- What it was asked -------------------------------------------------------------------
  std::vector<std::shared_ptr<FakeRoom>> rooms; // every room created, oldest first
  std::vector<bool> speaker;                    // every speakerphone setting, in order

  FakeRoom& last() { return *rooms.back(); }

  std::shared_ptr<calls::Room> createRoom() override {
    auto room = std::make_shared<FakeRoom>(timers_);
    room->connectStep = connectStep;
    room->disconnectStep = disconnectStep;
    room->microphoneStep = microphoneStep;
    room->remote = remote;
    rooms.push_back(room);
    return room;
  }
  core::Task<core::Outcome<void>> setSpeakerphoneOn(bool on) override {
    speaker.push_back(on);
    core::Task<core::Outcome<void>> step = speakerStep.run(timers_);
    const core::Outcome<void> outcome = co_await step;
    speakerStep.raiseIfScripted();
    co_return outcome;
  }

private:
  core::TimerSource* timers_;
};

} // namespace yorb::test
