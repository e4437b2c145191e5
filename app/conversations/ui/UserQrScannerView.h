#pragma once

// UserQrScannerView: the full-window QR scanner. It reads a code from the camera (when the system
// has one) or from a picture the user picks, and closes with the code's text. `handled` is set by
// the first accepted code and never cleared, so later detections and picks change nothing;
// `picking` brackets one gallery attempt, during which camera detections are ignored.

#include "core/async/Task.h"
#include "core/qr/QrCodeDetector.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QResizeEvent;

namespace yorb::core {
class IconButton;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::conversations {

class QrFrameSource;
class QrScanActions;

inline constexpr int kScannerDetectIntervalMs = 250;

enum class ImageSource { gallery, camera };

// One picture: a file dialog with image filters, or one still of the camera when there is one
// (else nothing). None when cancelled.
core::Task<std::optional<QString>> pickSingleImage(ImageSource source, QWidget* parent = nullptr);

class UserQrScannerView : public QWidget {
  Q_OBJECT
public:
  struct Environment {
    // Camera frames; none: the system has no camera (the view takes ownership).
    QrFrameSource* frames = nullptr;
    std::shared_ptr<const core::QrCodeDetector> detector;
    // The picked picture's path; none when cancelled.
    std::function<core::Task<std::optional<QString>>(QWidget* parent)> pickImage;
    // Leaves the scanner with the text (empty: without a code).
    std::function<void(const QString& text)> close;
    // Milliseconds of a steady clock, for the detection interval.
    std::function<qint64()> nowMs;
  };

  // The application's camera, the ZXing detector, the gallery pick.
  static Environment standardEnvironment();

  explicit UserQrScannerView(Environment environment, QWidget* parent = nullptr);
  ~UserQrScannerView() override;

  bool isHandled() const { return handled_; }
  bool isPicking() const { return picking_; }
  bool hasCamera() const { return frames_ != nullptr; }
  core::IconButton* galleryButton() const { return gallery_; }
  core::IconButton* backButton() const { return back_; }

  void pauseScanner();
  void resumeScanner();
  // A camera detection: the raw values of the codes found in one frame.
  void onDetection(const QStringList& rawValues);
  core::Task<void> scanFromGallery();

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void onFrame(const QImage& frame);
  void accept(const QString& text);
  void setPicking(bool picking);
  void placeHint();

  Environment env_;
  QrFrameSource* frames_ = nullptr;
  QWidget* bar_ = nullptr;
  core::IconButton* back_ = nullptr;
  core::IconButton* gallery_ = nullptr;
  QLabel* hint_ = nullptr;
  QImage preview_;
  bool handled_ = false;
  bool picking_ = false;
  bool decoding_ = false;
  std::optional<qint64> lastDecodeMs_;
};

// Installs the scanner page as what `actions` opens (a pushed page; its result is the scanned
// text) and the login confirmation dialog, unless the tests set their own.
void installQrScannerScreens(QrScanActions& actions);

} // namespace yorb::conversations
