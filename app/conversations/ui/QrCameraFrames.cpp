#include "conversations/ui/QrFrameSource.h"

#include "core/log/Log.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace yorb::conversations {

namespace {

class CameraFrameSource final : public QrFrameSource {
public:
  CameraFrameSource(const QCameraDevice& device, QObject* parent)
      : QrFrameSource(parent), camera_(device) {
    session_.setCamera(&camera_);
    session_.setVideoSink(&sink_);
    connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      if (!camera_.isActive() || !frame.isValid()) return;
      const QImage image = frame.toImage();
      if (!image.isNull()) Q_EMIT frameReady(image);
    });
    connect(&camera_, &QCamera::errorOccurred, this, [](QCamera::Error, const QString& error) {
      core::writeLog(QStringLiteral("UserQrScannerView camera error: ") + error);
    });
  }
  ~CameraFrameSource() override { camera_.stop(); }

  void start() override { camera_.start(); }
  void stop() override { camera_.stop(); }
  bool isRunning() const override { return camera_.isActive(); }

private:
  QCamera camera_;
  QMediaCaptureSession session_;
  QVideoSink sink_;
};

} // namespace

QrFrameSource* makeCameraFrameSource(QObject* parent) {
  const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
  if (inputs.isEmpty()) return nullptr;
  QCameraDevice chosen = QMediaDevices::defaultVideoInput();
  for (const QCameraDevice& device : inputs)
    if (device.position() == QCameraDevice::BackFace) chosen = device;
  return new CameraFrameSource(chosen, parent);
}

} // namespace yorb::conversations
