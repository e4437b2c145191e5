// The media module: Qt Multimedia behind the application's media faces. Loaded on first use, it
// links Qt Multimedia so that the application does not.

#include "media/MediaBackend.h"
#include "media/module/QtMediaPlayerEngine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QIODevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace yorb::media {

namespace {

// Samples are signed 16-bit integers, so one frame takes 2 bytes per channel: 16000 Hz in mono
// comes to 32000 bytes per second, in stereo to 64000.
QAudioFormat pcmFormat(AudioFormat format) {
  QAudioFormat pcm;
  pcm.setSampleRate(format.sampleRate);
  pcm.setChannelCount(format.channels);
  pcm.setSampleFormat(QAudioFormat::Int16);
  return pcm;
}

// One class serves both directions: `Port` is QAudioSource for input and QAudioSink for output,
// which share the same start and stop calls. `device_` doubles as the running flag: it is null
// before start() and after stop().
template <typename Port> class QtAudioStream final : public AudioStream {
public:
  QtAudioStream(const QAudioDevice& device, const QAudioFormat& format) : port_(device, format) {}
  ~QtAudioStream() override { stop(); }
  bool start() {
    // Started without an argument, the port supplies its own QIODevice and keeps owning it; this
    // class only borrows the pointer.
    device_ = port_.start();
    return device_ != nullptr;
  }
  QIODevice* device() const override { return device_; }
  void stop() override {
    // Makes stop() repeatable: the destructor calls it again after an explicit stop, and it has
    // nothing to do for a stream whose start gave no device.
    if (!device_) return;
    port_.stop();
    // The port's device is not valid past its stop, so device() gives null from here on.
    device_ = nullptr;
  }

private:
  Port port_;
  QIODevice* device_ = nullptr;
};

// Opens a stream on `device` or returns null, with the reason in `error` when the caller passed
// one. `what` is only the word put into that message, so "input" gives "no audio input".
template <typename Port>
std::unique_ptr<AudioStream> startAudio(const QAudioDevice& device, AudioFormat format,
                                        const QString& what, QString* error) {
  const QAudioFormat pcm = pcmFormat(format);
  // Nothing here converts between formats: a device that cannot take exactly this rate and channel
  // count in 16 bits counts as no device.
  if (device.isNull() || !device.isFormatSupported(pcm)) {
    if (error) *error = QStringLiteral("no audio %1").arg(what);
    return nullptr;
  }
  auto stream = std::make_unique<QtAudioStream<Port>>(device, pcm);
  if (!stream->start()) {
    if (error) *error = QStringLiteral("the audio %1 did not start").arg(what);
    // The unique_ptr destroys the half-made stream on this path, and its stop() does nothing
    // because `device_` is null.
    return nullptr;
  }
  return stream;
}

// Delivers camera pictures as QImage through the frame handler. The session joins the camera to
// the sink, and `context_` is the receiver of the connections, so the handlers run in the thread
// that created the stream even when Qt emits from another one.
class QtCameraFrameStream final : public CameraFrameStream {
public:
  QtCameraFrameStream(const QCameraDevice& device, Handlers handlers)
      : handlers_(std::move(handlers)), camera_(device) {
    session_.setCamera(&camera_);
    session_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &context_,
                     [this](const QVideoFrame& frame) {
                       // A frame may still be on its way when the camera stops; it is dropped
                       // here, so the frame handler hears nothing from a camera that is no longer
                       // active.
                       if (!camera_.isActive() || !frame.isValid()) return;
                       const QImage image = frame.toImage();
                       // toImage() gives a null image when the frame cannot be converted; such a
                       // frame is skipped without an error.
                       if (!image.isNull() && handlers_.frame) handlers_.frame(image);
                     });
    QObject::connect(&camera_, &QCamera::errorOccurred, &context_,
                     [this](QCamera::Error, const QString& error) {
                       if (handlers_.error) handlers_.error(error);
                     });
  }
  ~QtCameraFrameStream() override { camera_.stop(); }

  void start() override { camera_.start(); }
  void stop() override { camera_.stop(); }
  bool isActive() const override { return camera_.isActive(); }

private:
  // Members are destroyed in reverse order, so the handlers outlive the camera, the session and
  // the sink that report to them.
  Handlers handlers_;
  QCamera camera_;
  QMediaCaptureSession session_;
  QVideoSink sink_;
  // Declared last so it goes first: no handler runs while the parts above are torn down.
  QObject context_;
};

// Takes one picture per object. start() switches the camera on, the capture becomes ready some
// time later, and shoot() then runs once; the result comes through the saved or the error handler.
class QtStillCamera final : public StillCamera {
public:
  QtStillCamera(QString path, Handlers handlers)
      : path_(std::move(path)), handlers_(std::move(handlers)),
        camera_(QMediaDevices::defaultVideoInput()) {
    session_.setCamera(&camera_);
    session_.setImageCapture(&capture_);
    QObject::connect(&capture_, &QImageCapture::imageSaved, &context_,
                     [this](int, const QString& saved) {
                       if (handlers_.saved) handlers_.saved(saved);
                     });
    QObject::connect(&capture_, &QImageCapture::errorOccurred, &context_,
                     [this](int, QImageCapture::Error, const QString& error) {
                       if (handlers_.error) handlers_.error(error);
                     });
    // Camera failures and capture failures arrive at the same error handler, so the caller cannot
    // tell them apart except by the text.
    QObject::connect(&camera_, &QCamera::errorOccurred, &context_,
                     [this](QCamera::Error, const QString& error) {
                       if (handlers_.error) handlers_.error(error);
                     });
    // The usual path: readiness comes after start() has returned, and the first time it does the
    // picture is taken.
    QObject::connect(&capture_, &QImageCapture::readyForCaptureChanged, &context_,
                     [this](bool ready) {
                       if (ready && !asked_) shoot();
                     });
  }
  ~QtStillCamera() override { camera_.stop(); }

  void start() override {
    camera_.start();
    // If the capture is ready already, no change signal follows, so the picture is asked for here.
    // `asked_` keeps the two paths from both shooting.
    if (capture_.isReadyForCapture() && !asked_) shoot();
  }
  void stop() override { camera_.stop(); }

private:
  void shoot() {
    // Set before the capture begins, because capturing makes readiness drop and come back, and
    // that second ready signal would otherwise take another picture. It is never cleared, so a
    // retry needs a new object.
    asked_ = true;
    capture_.captureToFile(path_);
  }

  QString path_;
  Handlers handlers_;
  QCamera camera_;
  QImageCapture capture_;
  QMediaCaptureSession session_;
  bool asked_ = false;
  // Last member, hence destroyed first: the lambdas are disconnected before the capture, the
  // camera and the handlers go.
  QObject context_;
};

// Keeps no state of its own: each call looks up the devices as they are at that moment and hands
// the caller an object it owns.
class QtMediaBackend final : public MediaBackend {
public:
  bool hasCamera() const override { return !QMediaDevices::videoInputs().isEmpty(); }

  std::unique_ptr<AudioStream> startAudioInput(AudioFormat format, QString* error) override {
    return startAudio<QAudioSource>(QMediaDevices::defaultAudioInput(), format,
                                    QStringLiteral("input"), error);
  }
  std::unique_ptr<AudioStream> startAudioOutput(AudioFormat format, QString* error) override {
    return startAudio<QAudioSink>(QMediaDevices::defaultAudioOutput(), format,
                                  QStringLiteral("output"), error);
  }

  std::unique_ptr<CameraFrameStream>
  openFrameCamera(CameraFrameStream::Handlers handlers) override {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) return nullptr;
    // The system's default camera is the fallback. A back-facing one replaces it, and since the
    // loop does not break, the last back-facing camera in the list wins: with front (default),
    // back A and back B, B is chosen.
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& device : inputs)
      if (device.position() == QCameraDevice::BackFace) chosen = device;
    return std::make_unique<QtCameraFrameStream>(chosen, std::move(handlers));
  }

  std::unique_ptr<StillCamera> openStillCamera(const QString& path,
                                               StillCamera::Handlers handlers) override {
    // Unlike openFrameCamera, this gives an object whether or not a camera is present; hasCamera()
    // answers that question beforehand.
    return std::make_unique<QtStillCamera>(path, std::move(handlers));
  }

  std::unique_ptr<MediaPlayerEngine> createPlayer(bool withAudio,
                                                  MediaPlayerEngine::Handlers handlers) override {
    return std::make_unique<QtMediaPlayerEngine>(withAudio, std::move(handlers));
  }

  bool playerAvailable() const override {
    // A throwaway player is made just to ask whether playback is supported here, so each call
    // costs the creation of one.
    QMediaPlayer probe;
    return probe.isAvailable();
  }
};

} // namespace

} // namespace yorb::media

// The module's entry point. C linkage keeps the name unmangled so that it can be looked up by its
// plain text, and default visibility exports it even from a build that hides its symbols. Renaming
// it breaks that lookup.
extern "C" __attribute__((visibility("default"))) yorb::media::MediaBackend*
yorb_media_backend_v1() {
  // Created on the first call and shared by later ones. The module keeps ownership, so the caller
  // must not delete the pointer.
  static yorb::media::QtMediaBackend backend;
  return &backend;
}
