#pragma once

// Where the scanner's camera frames come from: the default camera through Qt Multimedia, or a fake
// in tests. Frames arrive on the user-interface thread.

#include <QImage>
#include <QObject>

namespace yorb::conversations {

class QrFrameSource : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;

Q_SIGNALS:
  void frameReady(const QImage& frame);
};

// The system's default camera (back-facing where the system tells), or null when it lists no
// video input.
QrFrameSource* makeCameraFrameSource(QObject* parent = nullptr);

} // namespace yorb::conversations
