/*
 * Moves 16-bit samples between the media module's devices and the room SDK. Microphone bytes are
 * gathered until they fill whole frames, and each frame is passed to the SDK by address and kept
 * until its capture callback. Remote frames arrive as stream events, are written to the output and
 * then given back by dropping their handle.
 */
#include "calls/roomsdk/RoomSdkAudio.h"

#include "calls/roomsdk/RoomSdkLibrary.h"
#include "core/log/Log.h"
#include "media/MediaBackend.h"

#include <QIODevice>

namespace yorb::calls {

namespace {

// The SDK takes audio in 10 ms frames.
constexpr int kFrameSamples = kRoomSdkSampleRate / 100;
// 48000 / 100 = 480 samples, times one channel and two bytes, makes 960 bytes.
constexpr int kFrameBytes = kFrameSamples * kRoomSdkChannels * int(sizeof(qint16));

constexpr media::AudioFormat kCallFormat{kRoomSdkSampleRate, kRoomSdkChannels};

// The default input or output in the call's format; none (and `error` set) without a device or
// without the media module.
std::unique_ptr<media::AudioStream> startAudio(bool input, QString* error) {
  media::MediaBackend* backend = media::mediaBackend(error);
  if (!backend) return nullptr;
  return input ? backend->startAudioInput(kCallFormat, error)
               : backend->startAudioOutput(kCallFormat, error);
}

} // namespace

RoomSdkMicrophone::RoomSdkMicrophone(RoomSdkLibrary* library, quint64 sourceHandle)
    : library_(library), sourceHandle_(sourceHandle) {}

RoomSdkMicrophone::~RoomSdkMicrophone() {
  // Capture ends before the handle goes, so no further frame names a dropped source.
  stop();
  library_->dropHandle(sourceHandle_);
}

void RoomSdkMicrophone::start() {
  if (source_) return;
  QString error;
  source_ = startAudio(true, &error);
  if (!source_) {
    core::writeLog(
        QStringLiteral("[RoomSdk] no microphone input (%1); the published track is silent")
            .arg(error));
    return;
  }
  device_ = source_->device();
  QObject::connect(device_, &QIODevice::readyRead, this, [this] { readAvailable(); });
}

void RoomSdkMicrophone::stop() {
  if (!source_) return;
  source_->stop();
  source_.reset();
  device_ = nullptr;
  // A leftover part of a frame must not be joined to the sound of a later start().
  pending_.clear();
}

// Cuts the gathered bytes into whole frames and keeps the rest for the next signal: 2000 bytes
// give two frames of 960 and leave 80.
void RoomSdkMicrophone::readAvailable() {
  if (!device_) return;
  pending_.append(device_->readAll());
  qsizetype offset = 0;
  while (pending_.size() - offset >= kFrameBytes) {
    sendFrame(pending_.mid(offset, kFrameBytes));
    offset += kFrameBytes;
  }
  pending_.remove(0, offset);
}

void RoomSdkMicrophone::sendFrame(QByteArray frame) {
  roomsdk::Request request;
  roomsdk::CaptureAudioFrameRequest* capture = request.mutable_capture_audio_frame();
  capture->set_source_handle(sourceHandle_);
  roomsdk::AudioFrameBufferInfo* buffer = capture->mutable_buffer();
  // The request carries only the address, so the bytes must not move. Moving the array into
  // inFlight_ below hands over its heap buffer, and the address stays the same.
  buffer->set_data_ptr(quint64(reinterpret_cast<quintptr>(frame.constData())));
  buffer->set_num_channels(kRoomSdkChannels);
  buffer->set_sample_rate(kRoomSdkSampleRate);
  buffer->set_samples_per_channel(kFrameSamples);
  const core::Outcome<roomsdk::Response> answer = library_->request(request);
  if (!answer.ok() || !answer.value().has_capture_audio_frame()) return;
  const quint64 id = answer.value().capture_audio_frame().async_id();
  // The frame's bytes stay where the request pointed until the SDK says it is done with them.
  (*inFlight_)[id] = std::move(frame);
  // Registered after the request yet in time, because deliver() runs from the event loop and not
  // inside request().
  library_->onCallback(id, [frames = inFlight_, id](const roomsdk::Event& event) {
    frames->erase(id);
    if (event.capture_audio_frame().has_error())
      core::writeLog(QStringLiteral("[RoomSdk] capture error: ") +
                     QString::fromStdString(event.capture_audio_frame().error()));
  });
}

RoomSdkSpeaker::RoomSdkSpeaker(RoomSdkLibrary* library, quint64 streamHandle)
    : library_(library), streamHandle_(streamHandle) {
  QString error;
  sink_ = startAudio(false, &error);
  if (sink_)
    device_ = sink_->device();
  else
    core::writeLog(
        QStringLiteral("[RoomSdk] no audio output (%1); remote audio is not played").arg(error));
  library_->setAudioStreamListener(
      streamHandle_, [this](const roomsdk::AudioStreamEvent& event) { onEvent(event); });
}

RoomSdkSpeaker::~RoomSdkSpeaker() {
  // Removed first, so that no event reaches an object being destroyed; deliver() frees the frames
  // that still come.
  library_->setAudioStreamListener(streamHandle_, {});
  if (sink_) sink_->stop();
  library_->dropHandle(streamHandle_);
}

void RoomSdkSpeaker::onEvent(const roomsdk::AudioStreamEvent& event) {
  if (!event.has_frame_received()) return;
  const roomsdk::OwnedAudioFrameBuffer& frame = event.frame_received().frame();
  const roomsdk::AudioFrameBufferInfo& info = frame.info();
  // The SDK owns the samples until the frame's handle is dropped.
  const qint64 bytes = qint64(info.samples_per_channel()) * info.num_channels() * 2;
  // A frame above 1048576 bytes, about 11 seconds of mono sound at 48 kHz, is not played.
  if (device_ && info.data_ptr() && bytes > 0 && bytes <= 1 << 20)
    device_->write(reinterpret_cast<const char*>(quintptr(info.data_ptr())), bytes);
  // Reached whether or not the frame was played, and only after the write, as the drop ends the
  // samples' life.
  library_->dropHandle(frame.handle().id());
}

} // namespace yorb::calls
