#pragma once

// QrCodeDetector: finds the QR codes in an image and gives their raw texts, in the order found.
// One interface for picked images and camera frames alike; ZXing does the reading. Tests put a
// fake in its place.

#include <QImage>
#include <QStringList>

#include <memory>

namespace yorb::core {

class QrCodeDetector {
public:
  virtual ~QrCodeDetector() = default;
  // The raw texts of the QR codes in `image`; none for a null image or one without a code. Safe
  // to call from any thread: it holds no state.
  virtual QStringList detect(const QImage& image) const = 0;

  // The detector over ZXing.
  static std::shared_ptr<const QrCodeDetector> standard();
};

} // namespace yorb::core
