/*
 * Joins one audio room through the SDK library and carries its sound: the microphone goes out as
 * one published track, and each subscribed remote audio track gets a speaker. Work goes to the
 * library as requests; slow ones answer with an async id, and the coroutine then waits for the
 * event with that id. Room events arrive through a listener set once connected; they update the
 * maps of participants and tracks, and some are passed on to subscribers. What the SDK hands out
 * is kept as numeric handles, with zero for none, and release() gives these back. A coroutine can
 * be overtaken by a disconnect while it waits, so closed_ and roomHandle_ are read again after
 * some waits.
 */
#include "calls/roomsdk/RoomSdkRoom.h"

#include "calls/roomsdk/RoomSdkAudio.h"
#include "calls/roomsdk/RoomSdkLibrary.h"
#include "core/log/Log.h"

namespace yorb::calls {

namespace {

using VoidOutcome = core::Outcome<void>;

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

// Gives a value for every number: anything above joinFailure, such as joinFailure + 1, becomes
// unknown. An empty reason arises only in onRoomEvent, when the event carries none.
std::optional<RoomDisconnectReason> disconnectReason(quint32 reason) {
  // The SDK numbers its first reasons as our list does; a newer one reads as unknown.
  if (reason <= quint32(RoomDisconnectReason::joinFailure)) return RoomDisconnectReason(reason);
  return RoomDisconnectReason::unknown;
}

} // namespace

RoomSdkRoom::RoomSdkRoom(RoomSdkLibrary* library, QString unavailable)
    : library_(library), unavailable_(std::move(unavailable)) {}

// alive_ goes first, so cancel functions still held by subscribers do nothing from here on and a
// running emitEvent stops. The listener captures this and is removed before the leave request. If
// closed_ is set, disconnect() has already asked to leave, so only the handles remain to be freed.
// A destructor cannot wait, so the end of the request is not awaited.
RoomSdkRoom::~RoomSdkRoom() {
  alive_.reset();
  if (!library_ || !roomHandle_) return;
  library_->setRoomListener(roomHandle_, {});
  if (!closed_) {
    roomsdk::Request request;
    roomsdk::DisconnectRequest* disconnect = request.mutable_disconnect();
    disconnect->set_room_handle(roomHandle_);
    disconnect->set_reason(roomsdk::CLIENT_INITIATED);
    library_->request(request);
  }
  release();
}

core::Task<VoidOutcome> RoomSdkRoom::connect(QString url, QString token,
                                             RoomConnectOptions options) {
  if (!library_) co_return VoidOutcome::failure(unavailable_);
  // No suspension lies between this check and setting connecting_, so two calls on this thread
  // cannot both pass. A room the server ended has its handle back at zero and passes again.
  if (roomHandle_ || connecting_)
    co_return VoidOutcome::failure(QStringLiteral("room is already connected"));
  roomsdk::Request request;
  roomsdk::ConnectRequest* connect = request.mutable_connect();
  connect->set_url(url.toStdString());
  connect->set_token(token.toStdString());
  // Registered before the request is sent, so that log lines the SDK writes about this connection
  // are already masked. The ICE user names and passwords below follow the same order.
  library_->addSecret(token);
  roomsdk::RoomOptions* roomOptions = connect->mutable_options();
  roomOptions->set_auto_subscribe(options.autoSubscribe);
  const qsizetype iceCount = options.iceServers ? options.iceServers->size() : 0;
  if (iceCount > 0) {
    roomsdk::RtcConfig* rtc = roomOptions->mutable_rtc_config();
    for (const RoomIceServer& server : *options.iceServers) {
      roomsdk::IceServer* entry = rtc->add_ice_servers();
      for (const QString& serverUrl : server.urls)
        entry->add_urls(serverUrl.toStdString());
      if (server.username) {
        entry->set_username(server.username->toStdString());
        library_->addSecret(*server.username);
      }
      if (server.credential) {
        entry->set_password(server.credential->toStdString());
        library_->addSecret(*server.credential);
      }
    }
  }
  // The token and the ICE credentials never reach the log: only their length and count do.
  core::writeLog(QStringLiteral("[RoomSdk] connect tokenLen=%1 iceServers=%2")
                     .arg(token.size())
                     .arg(iceCount));
  // The direct answer says only that the attempt was taken and gives its async id; whether the
  // room was joined comes with the event.
  const core::Outcome<roomsdk::Response> answer = library_->request(request);
  if (!answer.ok()) co_return VoidOutcome::fromError(answer.error());
  if (!answer.value().has_connect())
    co_return VoidOutcome::failure(QStringLiteral("room SDK did not take the connection"));
  connecting_ = true;
  // Reached without suspending after the answer, since the wait must be registered before control
  // returns to the event loop, or the event could pass unseen.
  core::Task<std::optional<roomsdk::Event>> waiting =
      library_->callback(answer.value().connect().async_id(), kConnectLimitMs);
  const std::optional<roomsdk::Event> event = co_await waiting;
  // Cleared before the result is looked at, so each failure below leaves the room free for another
  // attempt.
  connecting_ = false;
  if (!event || !event->has_connect())
    co_return VoidOutcome::failure(QStringLiteral("room connection did not end in time"));
  const roomsdk::ConnectCallback& callback = event->connect();
  if (callback.has_error()) co_return VoidOutcome::failure(text(callback.error()));
  if (!callback.has_result())
    co_return VoidOutcome::failure(QStringLiteral("room SDK connected no room"));
  const roomsdk::ConnectResult& result = callback.result();
  // From here this object owns the handles of the room, the local participant and everyone already
  // present. They are stored before closed_ is checked, because release() frees only what the
  // fields and maps hold.
  roomHandle_ = result.room().handle().id();
  localHandle_ = result.local_participant().handle().id();
  for (const roomsdk::ParticipantWithTracks& remote : result.participants())
    remote_[text(remote.participant().info().identity())] = remote.participant().handle().id();
  // disconnect() during the wait found no room handle, set closed_ and reported success, so
  // leaving falls to this branch. closed_ is never cleared: after disconnect(), this object does
  // not stay in a room again.
  if (closed_) {
    // The call let go of this room while it connected: leave at once.
    roomsdk::Request leave;
    leave.mutable_disconnect()->set_room_handle(roomHandle_);
    leave.mutable_disconnect()->set_reason(roomsdk::CLIENT_INITIATED);
    library_->request(leave);
    release();
    co_return VoidOutcome::failure(QStringLiteral("room was closed while it connected"));
  }
  // The listener is in place before the SDK is told that we are ready, so the first events find a
  // receiver. It holds a bare this, which is why release() and the destructor remove it.
  library_->setRoomListener(
      roomHandle_, [this](const roomsdk::RoomEvent& roomEvent) { onRoomEvent(roomEvent); });
  roomsdk::Request ready;
  ready.mutable_ready_for_room_event()->set_room_handle(roomHandle_);
  library_->request(ready);
  co_return VoidOutcome::success();
}

core::Task<VoidOutcome> RoomSdkRoom::disconnect() {
  closed_ = true;
  // Nothing to leave counts as success, also without a library or while connect() is still
  // waiting; closed_, set above, makes connect() leave by itself.
  if (!library_ || !roomHandle_) co_return VoidOutcome::success();
  if (microphone_) microphone_->stop();
  roomsdk::Request request;
  request.mutable_disconnect()->set_room_handle(roomHandle_);
  request.mutable_disconnect()->set_reason(roomsdk::CLIENT_INITIATED);
  const core::Outcome<roomsdk::Response> answer = library_->request(request);
  if (!answer.ok() || !answer.value().has_disconnect()) {
    release();
    co_return answer.ok()
        ? VoidOutcome::failure(QStringLiteral("room SDK did not take the disconnect"))
        : VoidOutcome::fromError(answer.error());
  }
  core::Task<std::optional<roomsdk::Event>> waiting =
      library_->callback(answer.value().disconnect().async_id(), kRequestLimitMs);
  const std::optional<roomsdk::Event> event = co_await waiting;
  // Freed whether the event came or the wait of 10000 ms ran out, so a failure returned below
  // still means that the room is gone here. A disconnected event may have released it during the
  // wait; the maps are then empty and the handles zero.
  release();
  if (!event) co_return VoidOutcome::failure(QStringLiteral("room disconnect did not end in time"));
  co_return VoidOutcome::success();
}

bool RoomSdkRoom::hasLocalParticipant() const {
  return library_ && roomHandle_ && localHandle_;
}

// The track is published once and afterwards only muted and unmuted. Enable, disable, enable
// gives: publish and start; stop and mute; unmute and start. If publishing or unmuting fails,
// capture is not started.
core::Task<VoidOutcome> RoomSdkRoom::setMicrophoneEnabled(bool enabled) {
  if (!library_) co_return VoidOutcome::failure(unavailable_);
  if (!hasLocalParticipant())
    co_return VoidOutcome::failure(QStringLiteral("no local participant"));
  if (enabled) {
    if (!publication_) {
      core::Task<VoidOutcome> publishing = publishMicrophone();
      const VoidOutcome published = co_await publishing;
      if (!published.ok()) co_return published;
      // During the wait the room may have been closed here or ended by the server, and release()
      // then reset the microphone, so the state is checked anew.
      if (closed_ || !roomHandle_)
        co_return VoidOutcome::failure(QStringLiteral("room was closed while publishing"));
    } else if (publication_->muted) {
      const VoidOutcome unmuted = muteTrack(false);
      if (!unmuted.ok()) co_return unmuted;
    }
    if (microphone_) microphone_->start();
    co_return VoidOutcome::success();
  }
  // Capture stops before the mute request, so it has ended even when that request fails.
  if (microphone_) microphone_->stop();
  if (publication_ && !publication_->muted) co_return muteTrack(true);
  co_return VoidOutcome::success();
}

// Builds a chain in which each step needs the handle of the one before: audio source, track on
// that source, publication of that track. The first two are answered directly, the last by an
// event. publication_ is set only at the end, and setMicrophoneEnabled takes its absence as not
// yet published.
core::Task<VoidOutcome> RoomSdkRoom::publishMicrophone() {
  roomsdk::Request sourceRequest;
  roomsdk::NewAudioSourceRequest* source = sourceRequest.mutable_new_audio_source();
  source->set_type(roomsdk::AUDIO_SOURCE_NATIVE);
  source->mutable_options()->set_echo_cancellation(true);
  source->mutable_options()->set_noise_suppression(true);
  source->mutable_options()->set_auto_gain_control(true);
  source->set_sample_rate(kRoomSdkSampleRate);
  source->set_num_channels(kRoomSdkChannels);
  source->set_queue_size_ms(200);
  const core::Outcome<roomsdk::Response> sourceAnswer = library_->request(sourceRequest);
  if (!sourceAnswer.ok()) co_return VoidOutcome::fromError(sourceAnswer.error());
  // Protobuf reads a missing submessage as its defaults, so an answer without a source gives id 0
  // here, caught by the next check. The track handle below works the same way.
  const quint64 sourceHandle = sourceAnswer.value().new_audio_source().source().handle().id();
  if (!sourceHandle)
    co_return VoidOutcome::failure(QStringLiteral("room SDK made no audio source"));
  microphone_ = std::make_unique<RoomSdkMicrophone>(library_, sourceHandle);

  roomsdk::Request trackRequest;
  trackRequest.mutable_create_audio_track()->set_name("microphone");
  trackRequest.mutable_create_audio_track()->set_source_handle(sourceHandle);
  const core::Outcome<roomsdk::Response> trackAnswer = library_->request(trackRequest);
  if (!trackAnswer.ok()) co_return VoidOutcome::fromError(trackAnswer.error());
  trackHandle_ = trackAnswer.value().create_audio_track().track().handle().id();
  if (!trackHandle_) co_return VoidOutcome::failure(QStringLiteral("room SDK made no audio track"));

  roomsdk::Request publishRequest;
  roomsdk::PublishTrackRequest* publish = publishRequest.mutable_publish_track();
  publish->set_local_participant_handle(localHandle_);
  publish->set_track_handle(trackHandle_);
  publish->mutable_options()->set_source(roomsdk::SOURCE_MICROPHONE);
  const core::Outcome<roomsdk::Response> publishAnswer = library_->request(publishRequest);
  if (!publishAnswer.ok()) co_return VoidOutcome::fromError(publishAnswer.error());
  core::Task<std::optional<roomsdk::Event>> waiting =
      library_->callback(publishAnswer.value().publish_track().async_id(), kRequestLimitMs);
  const std::optional<roomsdk::Event> event = co_await waiting;
  if (!event || !event->has_publish_track())
    co_return VoidOutcome::failure(QStringLiteral("microphone publication did not end in time"));
  if (event->publish_track().has_error())
    co_return VoidOutcome::failure(text(event->publish_track().error()));
  const roomsdk::OwnedTrackPublication& publication = event->publish_track().publication();
  publicationHandle_ = publication.handle().id();
  publication_ =
      RoomAudioPublication{publication.info().muted(), true, text(publication.info().sid())};
  co_return VoidOutcome::success();
}

// The state is taken from the SDK's answer, not from the argument: if it still says muted after an
// unmute, publication_ stays muted and the next enable asks again.
VoidOutcome RoomSdkRoom::muteTrack(bool mute) {
  roomsdk::Request request;
  request.mutable_local_track_mute()->set_track_handle(trackHandle_);
  request.mutable_local_track_mute()->set_mute(mute);
  const core::Outcome<roomsdk::Response> answer = library_->request(request);
  if (!answer.ok()) return VoidOutcome::fromError(answer.error());
  if (publication_) publication_->muted = answer.value().local_track_mute().muted();
  return VoidOutcome::success();
}

// Holds at most one entry, the own microphone; remote tracks are not listed. Before publishing,
// the result is a success with an empty list.
core::Outcome<QList<RoomAudioPublication>> RoomSdkRoom::audioTrackPublications() const {
  QList<RoomAudioPublication> publications;
  if (publication_) publications.append(*publication_);
  return core::Outcome<QList<RoomAudioPublication>>::success(publications);
}

QStringList RoomSdkRoom::remoteParticipantIdentities() const {
  QStringList identities;
  for (const auto& [identity, handle] : remote_)
    identities << identity;
  return identities;
}

// Ids only count up, so a cancel function never removes a later subscriber, and calling it twice
// is harmless. It holds alive_ weakly and may therefore outlive the room.
std::function<void()> RoomSdkRoom::subscribe(std::function<void(const RoomEvent&)> handler) {
  const int id = nextHandler_++;
  handlers_.emplace(id, std::move(handler));
  return [alive = std::weak_ptr<bool>(alive_), this, id] {
    if (alive.lock()) handlers_.erase(id);
  };
}

void RoomSdkRoom::emitEvent(const RoomEvent& event) {
  // A copy: a handler may cancel its own or another subscription, or let go of the room.
  const std::map<int, std::function<void(const RoomEvent&)>> handlers = handlers_;
  const std::weak_ptr<bool> alive = alive_;
  for (const auto& [id, handler] : handlers) {
    // A handler may have destroyed the room, so this is tested before handlers_ is touched. The
    // lookup then skips handlers cancelled during this round: with 0, 1 and 2 subscribed, if 0
    // cancels 1, only 0 and 2 run. One added meanwhile waits for the next event.
    if (!alive.lock()) return;
    if (handlers_.count(id)) handler(event);
  }
}

// Maps are updated before subscribers are told, so a handler asking for the identities sees the
// new state. A handler may destroy the room, so after emitEvent no member may be used without
// testing alive.
void RoomSdkRoom::onRoomEvent(const roomsdk::RoomEvent& event) {
  const std::weak_ptr<bool> alive = alive_;
  switch (event.message_case()) {
  case roomsdk::RoomEvent::kParticipantConnected: {
    const roomsdk::OwnedParticipant& participant = event.participant_connected().info();
    const QString identity = text(participant.info().identity());
    // An identity can join again before its leaving was seen; the old handle is dropped here
    // because the assignment below would lose it.
    if (auto old = remote_.find(identity); old != remote_.end()) library_->dropHandle(old->second);
    remote_[identity] = participant.handle().id();
    emitEvent({RoomEvent::Kind::participantConnected, identity, std::nullopt});
    break;
  }
  case roomsdk::RoomEvent::kParticipantDisconnected: {
    const QString identity = text(event.participant_disconnected().participant_identity());
    if (auto it = remote_.find(identity); it != remote_.end()) {
      library_->dropHandle(it->second);
      remote_.erase(it);
    }
    emitEvent({RoomEvent::Kind::participantDisconnected, identity, std::nullopt});
    break;
  }
  case roomsdk::RoomEvent::kTrackSubscribed:
    subscribeTrack(event.track_subscribed());
    break;
  case roomsdk::RoomEvent::kTrackUnsubscribed: {
    const QString sid = text(event.track_unsubscribed().track_sid());
    // The speaker goes before the handle of the track it plays; subscribeTrack and release() keep
    // the same order.
    speakers_.erase(sid);
    if (auto it = tracks_.find(sid); it != tracks_.end()) {
      library_->dropHandle(it->second);
      tracks_.erase(it);
    }
    break;
  }
  case roomsdk::RoomEvent::kDisconnected: {
    if (microphone_) microphone_->stop();
    speakers_.clear();
    const std::optional<RoomDisconnectReason> reason =
        event.disconnected().has_reason() ? disconnectReason(event.disconnected().reason())
                                          : std::nullopt;
    emitEvent({RoomEvent::Kind::disconnected, QString(), reason});
    // Released only after the handlers ran, so they can still read the participants of the ended
    // room, and only if none of them destroyed it. This zeroes roomHandle_, so a later
    // disconnect() returns success at once.
    if (alive.lock()) release();
    break;
  }
  case roomsdk::RoomEvent::kReconnecting:
    emitEvent({RoomEvent::Kind::reconnecting, QString(), std::nullopt});
    break;
  case roomsdk::RoomEvent::kReconnected:
    emitEvent({RoomEvent::Kind::reconnected, QString(), std::nullopt});
    break;
  default:
    break;
  }
}

void RoomSdkRoom::subscribeTrack(const roomsdk::TrackSubscribed& subscribed) {
  const roomsdk::OwnedTrack& track = subscribed.track();
  const quint64 handle = track.handle().id();
  // The event hands over a track handle for any kind of track. Other kinds are not played, so
  // theirs is given back at once instead of being stored.
  if (track.info().kind() != roomsdk::KIND_AUDIO) {
    library_->dropHandle(handle);
    return;
  }
  const QString sid = text(track.info().sid());
  if (auto old = tracks_.find(sid); old != tracks_.end()) {
    speakers_.erase(sid);
    library_->dropHandle(old->second);
  }
  // Stored before the stream is requested, so that unsubscribing or release() frees the track even
  // when no stream, and thus no speaker, comes of it.
  tracks_[sid] = handle;
  roomsdk::Request request;
  roomsdk::NewAudioStreamRequest* stream = request.mutable_new_audio_stream();
  stream->set_track_handle(handle);
  stream->set_type(roomsdk::AUDIO_STREAM_NATIVE);
  stream->set_sample_rate(kRoomSdkSampleRate);
  stream->set_num_channels(kRoomSdkChannels);
  const core::Outcome<roomsdk::Response> answer = library_->request(request);
  const quint64 streamHandle =
      answer.ok() ? answer.value().new_audio_stream().stream().handle().id() : 0;
  if (!streamHandle) {
    core::writeLog(QStringLiteral("[RoomSdk] no audio stream for track ") + sid);
    return;
  }
  speakers_[sid] = std::make_unique<RoomSdkSpeaker>(library_, streamHandle);
}

// Takes things down from the outside in: first the listener, then microphone and speakers, then
// the remote handles, and the room's own handle last. Zeroed handles make hasLocalParticipant()
// false and let a repeated call find nothing left. Subscribers and closed_ are kept.
void RoomSdkRoom::release() {
  if (!library_) return;
  if (roomHandle_) library_->setRoomListener(roomHandle_, {});
  microphone_.reset();
  speakers_.clear();
  for (const auto& [sid, handle] : tracks_)
    library_->dropHandle(handle);
  tracks_.clear();
  for (const auto& [identity, handle] : remote_)
    library_->dropHandle(handle);
  remote_.clear();
  for (quint64* handle : {&publicationHandle_, &trackHandle_, &localHandle_, &roomHandle_}) {
    library_->dropHandle(*handle);
    *handle = 0;
  }
  publication_.reset();
}

} // namespace yorb::calls
