#include "conversations/ui/QrFrameSource.h"

#include "core/log/Log.h"
#include "media/MediaBackend.h"

#include <memory>

namespace yorb::conversations {

namespace {

class CameraFrameSource final : public QrFrameSource {
public:
  explicit CameraFrameSource(QObject* parent) : QrFrameSource(parent) {}
  ~CameraFrameSource() override {
    if (camera_) camera_->stop();
  }

  // False when the system lists no camera.
  bool open(media::MediaBackend& backend) {
    media::CameraFrameStream::Handlers handlers;
    handlers.frame = [this](const QImage& frame) { Q_EMIT frameReady(frame); };
    handlers.error = [](const QString& error) {
      core::writeLog(QStringLiteral("UserQrScannerView camera error: ") + error);
    };
    camera_ = backend.openFrameCamera(std::move(handlers));
    return camera_ != nullptr;
  }

  void start() override { camera_->start(); }
  void stop() override { camera_->stop(); }
  bool isRunning() const override { return camera_->isActive(); }

private:
  std::unique_ptr<media::CameraFrameStream> camera_;
};

} // namespace

QrFrameSource* makeCameraFrameSource(QObject* parent) {
  QString failure;
  media::MediaBackend* backend = media::mediaBackend(&failure);
  // Without the media module the scanner is as on a machine without a camera.
  if (!backend) {
    core::writeLog(QStringLiteral("UserQrScannerView camera error: ") + failure);
    return nullptr;
  }
  auto* source = new CameraFrameSource(parent);
  if (!source->open(*backend)) {
    delete source;
    return nullptr;
  }
  return source;
}

} // namespace yorb::conversations
