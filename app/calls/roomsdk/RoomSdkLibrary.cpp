/*
 * Loads the room SDK's shared library once per process and carries protobuf messages both ways. A
 * request is answered at once, and the answer may hold an async id; the event that ends the
 * operation comes later through receive() and is queued to the library object's thread. There
 * deliver() hands it to the coroutine or callback registered for its id, or else to the listener
 * of its room or audio stream. The maps have no lock, so registrations belong on that same thread.
 * After dispose() requests fail and events are dropped.
 */
#include "calls/roomsdk/RoomSdkLibrary.h"

#include "calls/roomsdk/RoomSdkCallbackWait.h"

#include "core/async/Awaiters.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <string>

namespace yorb::calls {

namespace {

// Set while the library delivers events; the SDK's threads read it.
std::atomic<RoomSdkLibrary*> deliveringLibrary{nullptr};
// Set by the load that succeeds and kept after dispose(), so a later load() returns the same
// instance, whose requests then fail.
RoomSdkLibrary* loadedLibrary = nullptr;

// dlerror() clears the message it returns, so it is called once and the pointer kept.
QString dlError() {
  const char* text = dlerror();
  return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Wraps the signal in a task, the form in which callback() passes it to withTimeout().
core::Task<std::optional<QByteArray>> arrival(RoomSdkCallbackWait* wait) {
  co_return co_await core::awaitSignal(wait, &RoomSdkCallbackWait::arrived);
}

const char* levelText(roomsdk::LogLevel level) {
  switch (level) {
  case roomsdk::LOG_ERROR:
    return "ERROR";
  case roomsdk::LOG_WARN:
    return "WARN";
  case roomsdk::LOG_INFO:
    return "INFO";
  case roomsdk::LOG_DEBUG:
    return "DEBUG";
  case roomsdk::LOG_TRACE:
    return "TRACE";
  }
  return "?";
}

} // namespace

// Each failing step returns a null library with a reason and leaves loadedLibrary null, so the
// next call tries again from the start.
RoomSdkLibrary::Loaded RoomSdkLibrary::load(const QString& path, const QString& stubPath) {
  if (loadedLibrary) return {loadedLibrary, {}};
  if (!QFileInfo::exists(path))
    return {nullptr, QStringLiteral("room SDK library not found: ") + path};
  // The SDK binds these names when it loads; only a global stub can provide them.
  if (!dlopen(QFile::encodeName(stubPath).constData(), RTLD_NOW | RTLD_GLOBAL))
    return {nullptr, QStringLiteral("room SDK stub did not load: ") + dlError()};
  // RTLD_NOW makes an unresolved function fail here instead of at its first use; RTLD_LOCAL keeps
  // the SDK's symbols out of the lookups of libraries loaded later.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {nullptr, QStringLiteral("room SDK library did not load: ") + dlError()};
  auto initialize = reinterpret_cast<InitializeFn>(dlsym(handle, "livekit_ffi_initialize"));
  auto request = reinterpret_cast<RequestFn>(dlsym(handle, "livekit_ffi_request"));
  auto dropHandle = reinterpret_cast<DropHandleFn>(dlsym(handle, "livekit_ffi_drop_handle"));
  auto dispose = reinterpret_cast<DisposeFn>(dlsym(handle, "livekit_ffi_dispose"));
  if (!initialize || !request || !dropHandle || !dispose)
    return {nullptr, QStringLiteral("room SDK library lacks its entry points: ") + path};

  // Never destroyed: the SDK may call back until the process ends.
  auto* library = new RoomSdkLibrary();
  // Queued calls run on the thread the object lives in, so a library loaded from another thread is
  // moved to the application's.
  if (QCoreApplication* app = QCoreApplication::instance())
    if (library->thread() != app->thread()) library->moveToThread(app->thread());
  library->request_ = request;
  library->dropHandle_ = dropHandle;
  library->dispose_ = dispose;
  loadedLibrary = library;
  // Stored before initialize() registers receive(), since an event that finds a null pointer is
  // dropped. The release pairs with the acquire in receive(): a thread that sees the pointer also
  // sees the fields set above.
  deliveringLibrary.store(library, std::memory_order_release);
  initialize(&RoomSdkLibrary::receive, /*captureLogs=*/true, "cpp", "0.1.0");
  // Rooms end before the application's objects go.
  qAddPostRoutine([] {
    if (loadedLibrary) loadedLibrary->dispose();
  });
  core::writeLog(QStringLiteral("[RoomSdk] loaded ") + path);
  return {library, {}};
}

RoomSdkLibrary* RoomSdkLibrary::current() {
  return loadedLibrary;
}

void RoomSdkLibrary::receive(const quint8* data, size_t size) {
  RoomSdkLibrary* library = deliveringLibrary.load(std::memory_order_acquire);
  if (!library) return;
  // The SDK's buffer is valid only during this call.
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // Parsing is left to deliver(), so the maps and listeners are not touched on the SDK's thread.
  // An event still queued when dispose() runs is dropped by the check there.
  QMetaObject::invokeMethod(
      library, [library, bytes = std::move(bytes)] { library->deliver(bytes); },
      Qt::QueuedConnection);
}

core::Outcome<roomsdk::Response> RoomSdkLibrary::request(const roomsdk::Request& request) {
  if (disposed_)
    return core::Outcome<roomsdk::Response>::failure(QStringLiteral("room SDK disposed"));
  const std::string bytes = request.SerializeAsString();
  const quint8* answer = nullptr;
  size_t answerSize = 0;
  const quint64 answerHandle =
      request_(reinterpret_cast<const quint8*>(bytes.data()), bytes.size(), &answer, &answerSize);
  roomsdk::Response response;
  const bool parsed = answer && response.ParseFromArray(answer, int(answerSize));
  // Dropped only after parsing has copied the fields out, because the answer's buffer goes with
  // its handle. Zero means there is nothing to drop.
  if (answerHandle) dropHandle_(answerHandle);
  if (!parsed || response.message_case() == roomsdk::Response::MESSAGE_NOT_SET)
    return core::Outcome<roomsdk::Response>::failure(
        QStringLiteral("room SDK gave no answer to request %1").arg(int(request.message_case())));
  return core::Outcome<roomsdk::Response>::success(std::move(response));
}

// Gives none after the limit, on dispose() or when the bytes do not parse. The wait must be
// registered before the thread returns to its event loop, since deliver() discards an event whose
// id nobody has registered.
core::Task<std::optional<roomsdk::Event>> RoomSdkLibrary::callback(quint64 asyncId, int limitMs) {
  if (disposed_) co_return std::nullopt;
  auto wait = std::make_unique<RoomSdkCallbackWait>();
  waits_[asyncId] = wait.get();
  core::Task<std::optional<QByteArray>> arrived = arrival(wait.get());
  core::Task<std::optional<QByteArray>> limited =
      core::withTimeout(std::move(arrived), limitMs, std::optional<QByteArray>());
  const std::optional<QByteArray> bytes = co_await limited;
  // After a timeout the entry is still there and would dangle once this coroutine frees the wait;
  // after an arrival deliver() has already erased it. The pointer is compared because a newer wait
  // may have taken the same id.
  auto it = waits_.find(asyncId);
  if (it != waits_.end() && it->second == wait.get()) waits_.erase(it);
  if (!bytes || bytes->isEmpty()) co_return std::nullopt;
  roomsdk::Event event;
  if (!event.ParseFromArray(bytes->constData(), int(bytes->size()))) co_return std::nullopt;
  co_return event;
}

// The function runs at most once, as deliver() erases it before the call, and is discarded
// uncalled after dispose(). A coroutine waiting for the same id takes precedence.
void RoomSdkLibrary::onCallback(quint64 asyncId, std::function<void(const roomsdk::Event&)> done) {
  if (!disposed_) callbacks_[asyncId] = std::move(done);
}

// Zero stands for no handle. After dispose() the call does nothing, so owners such as the
// microphone may be destroyed later than the SDK is shut down.
void RoomSdkLibrary::dropHandle(quint64 handle) {
  if (handle && !disposed_) dropHandle_(handle);
}

// A room has one listener: another replaces it, and an empty function removes it.
void RoomSdkLibrary::setRoomListener(quint64 roomHandle, RoomListener listener) {
  if (listener)
    roomListeners_[roomHandle] = std::move(listener);
  else
    roomListeners_.erase(roomHandle);
}

void RoomSdkLibrary::setAudioStreamListener(quint64 streamHandle, AudioStreamListener listener) {
  if (listener)
    streamListeners_[streamHandle] = std::move(listener);
  else
    streamListeners_.erase(streamHandle);
}

// Skipping duplicates keeps the list short, as each forwarded log line is searched for each entry.
void RoomSdkLibrary::addSecret(const QString& secret) {
  if (!secret.isEmpty() && !secrets_.contains(secret)) secrets_.append(secret);
}

void RoomSdkLibrary::dispose() {
  if (disposed_) return;
  roomsdk::Request message;
  message.mutable_dispose()->set_async(false);
  // Sent while disposed_ is still false, because request() refuses afterwards. The synchronous
  // form is asked for, so there is no later event to wait for.
  request(message);
  disposed_ = true;
  deliveringLibrary.store(nullptr, std::memory_order_release);
  dispose_();
  roomListeners_.clear();
  streamListeners_.clear();
  callbacks_.clear();
  // Each waiting request ends without its event.
  const std::map<quint64, RoomSdkCallbackWait*> waits = std::exchange(waits_, {});
  // The map was emptied first because an emission can resume callback(), which searches waits_ in
  // the middle of this loop. The empty array is what it reads as no event.
  for (const auto& [id, wait] : waits)
    Q_EMIT wait->arrived(QByteArray());
  core::writeLog(QStringLiteral("[RoomSdk] disposed"));
}

void RoomSdkLibrary::deliver(const QByteArray& bytes) {
  if (disposed_) return;
  roomsdk::Event event;
  if (!event.ParseFromArray(bytes.constData(), int(bytes.size()))) {
    core::writeLog(QStringLiteral("[RoomSdk] unreadable event of %1 bytes").arg(bytes.size()));
    return;
  }
  if (const std::optional<quint64> id = roomSdkCallbackId(event)) {
    if (auto wait = waits_.find(*id); wait != waits_.end()) {
      RoomSdkCallbackWait* target = wait->second;
      // Erased before the emission, which may resume the coroutine at once and let it register
      // further waits.
      waits_.erase(wait);
      Q_EMIT target->arrived(bytes);
    } else if (auto done = callbacks_.find(*id); done != callbacks_.end()) {
      // Moved out so that the handler outlives its entry and may register new callbacks while it
      // runs.
      const std::function<void(const roomsdk::Event&)> handler = std::move(done->second);
      callbacks_.erase(done);
      handler(event);
    }
    // An event with an id ends here even when nobody is registered for it, for instance after a
    // timeout.
    return;
  }
  switch (event.message_case()) {
  case roomsdk::Event::kRoomEvent:
    // A copy: the listener may remove itself or another while it runs.
    if (auto it = roomListeners_.find(event.room_event().room_handle());
        it != roomListeners_.end()) {
      const RoomListener listener = it->second;
      listener(event.room_event());
    }
    break;
  case roomsdk::Event::kAudioStreamEvent:
    if (auto it = streamListeners_.find(event.audio_stream_event().stream_handle());
        it != streamListeners_.end()) {
      const AudioStreamListener listener = it->second;
      listener(event.audio_stream_event());
    } else if (event.audio_stream_event().has_frame_received()) {
      // A frame of a stream already closed: it is still ours to free.
      dropHandle(event.audio_stream_event().frame_received().frame().handle().id());
    }
    break;
  case roomsdk::Event::kLogs:
    forwardLogs(event.logs());
    break;
  case roomsdk::Event::kPanic:
    core::writeLog(QStringLiteral("[RoomSdk] panic: ") +
                   redactRoomSdkLogLine(QString::fromStdString(event.panic().message()), secrets_));
    break;
  default:
    break;
  }
}

void RoomSdkLibrary::forwardLogs(const roomsdk::LogBatch& batch) const {
  for (const roomsdk::LogRecord& record : batch.records()) {
    // The SDK's debug and trace lines are the media engine's chatter.
    if (record.level() > roomsdk::LOG_INFO) continue;
    const QString line =
        QStringLiteral("[RoomSdk] %1 %2: %3")
            .arg(QLatin1String(levelText(record.level())), QString::fromStdString(record.target()),
                 QString::fromStdString(record.message()));
    // The finished line is masked, so a secret in the target is caught as well as one in the
    // message.
    core::writeLog(redactRoomSdkLogLine(line, secrets_));
  }
}

// Masks the known secrets first, then token patterns, then whatever core::redactSecrets() finds. A
// known secret of 20 characters leaves a marker with len=20, which tells an empty or cut value
// from a full one without showing it.
QString redactRoomSdkLogLine(QString line, const QStringList& secrets) {
  for (const QString& secret : secrets)
    if (!secret.isEmpty())
      line.replace(secret, QStringLiteral("<secret len=%1>").arg(secret.size()));
  static const QRegularExpression accessToken(QStringLiteral("(access_token=)[^&\\s\"']+"));
  // The match stops at an ampersand, white space or a quote, so in "access_token=abc&x=1" the
  // "&x=1" stays readable.
  line.replace(accessToken, QStringLiteral("\\1<redacted>"));
  // Three base64url parts: a signed token the SDK may quote.
  static const QRegularExpression signedToken(
      QStringLiteral("eyJ[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]+"));
  line.replace(signedToken, QStringLiteral("<token>"));
  return core::redactSecrets(line);
}

// Decides in deliver() whether an event ends a request or goes to a listener. A request whose
// closing event has no case here would not wake its callback(), which would then run to its limit,
// so a newly awaited kind needs its own case.
std::optional<quint64> roomSdkCallbackId(const roomsdk::Event& event) {
  switch (event.message_case()) {
  case roomsdk::Event::kConnect:
    return event.connect().async_id();
  case roomsdk::Event::kDisconnect:
    return event.disconnect().async_id();
  case roomsdk::Event::kDispose:
    return event.dispose().async_id();
  case roomsdk::Event::kPublishTrack:
    return event.publish_track().async_id();
  case roomsdk::Event::kCaptureAudioFrame:
    return event.capture_audio_frame().async_id();
  default:
    return std::nullopt;
  }
}

} // namespace yorb::calls
