#pragma once

// The room SDK's prebuilt library, opened at run time. It answers requests synchronously and
// reports everything else (the end of an asynchronous request, room and audio events, its own log
// lines) through one callback that it calls on its own threads; each event is copied there and
// handed to this object's thread, where it is read and delivered.
//
// One library per process: it is loaded and initialized once, and its object lives until the
// process ends, because the SDK may call back at any moment until it is disposed.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include "calls/roomsdk/RoomSdkProtocol.pb.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace yorb::calls {

class RoomSdkCallbackWait;

// A QObject only to receive the SDK's events on its thread.
class RoomSdkLibrary : public QObject {
public:
  struct Loaded {
    RoomSdkLibrary* library = nullptr;
    QString error; // why it did not load, when library is null
  };
  // Loads the stub of Node-API names and then the library at `path`, and initializes it. After a
  // success every later call gives the same library, whatever the path; a failure is retried.
  static Loaded load(const QString& path, const QString& stubPath);
  // The loaded library, or null.
  static RoomSdkLibrary* current();

  // Sends one request and reads its answer.
  core::Outcome<roomsdk::Response> request(const roomsdk::Request& request);
  // The event that ends the asynchronous request `asyncId`; none after `limitMs`, or once the
  // library is disposed. Register before returning to the event loop.
  core::Task<std::optional<roomsdk::Event>> callback(quint64 asyncId, int limitMs);
  // Calls `done` with the event that ends `asyncId`, if it comes.
  void onCallback(quint64 asyncId, std::function<void(const roomsdk::Event&)> done);
  void dropHandle(quint64 handle);

  using RoomListener = std::function<void(const roomsdk::RoomEvent&)>;
  using AudioStreamListener = std::function<void(const roomsdk::AudioStreamEvent&)>;
  // An empty listener removes the one of that handle.
  void setRoomListener(quint64 roomHandle, RoomListener listener);
  void setAudioStreamListener(quint64 streamHandle, AudioStreamListener listener);

  // Texts masked in the SDK's own log lines that are forwarded to ours.
  void addSecret(const QString& secret);

  // Ends every room of the library and stops its events; later requests fail. The SDK's runtime
  // keeps its worker threads until the process ends; nothing of a room is left running.
  void dispose();
  bool disposed() const { return disposed_; }

  // Called on the SDK's threads.
  static void receive(const quint8* data, size_t size);

private:
  RoomSdkLibrary() = default;
  void deliver(const QByteArray& bytes);
  void forwardLogs(const roomsdk::LogBatch& batch) const;

  using InitializeFn = void (*)(void (*)(const quint8*, size_t), bool, const char*, const char*);
  using RequestFn = quint64 (*)(const quint8*, size_t, const quint8**, size_t*);
  using DropHandleFn = bool (*)(quint64);
  using DisposeFn = void (*)();

  RequestFn request_ = nullptr;
  DropHandleFn dropHandle_ = nullptr;
  DisposeFn dispose_ = nullptr;
  bool disposed_ = false;
  std::map<quint64, RoomSdkCallbackWait*> waits_;
  std::map<quint64, std::function<void(const roomsdk::Event&)>> callbacks_;
  std::map<quint64, RoomListener> roomListeners_;
  std::map<quint64, AudioStreamListener> streamListeners_;
  QStringList secrets_;
};

// A line of the SDK's log as ours may show it: each secret, access tokens in URLs and anything
// shaped like a signed token are masked.
QString redactRoomSdkLogLine(QString line, const QStringList& secrets);

// The id that ends an asynchronous request, read from the event; none for other events.
std::optional<quint64> roomSdkCallbackId(const roomsdk::Event& event);

} // namespace yorb::calls
