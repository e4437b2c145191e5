#pragma once

// QrCodeDetector: finds the QR codes in an image and gives their raw texts, in the order found.
// One interface for picked images and camera frames alike; ZXing does the reading, in a module of
// its own (libyorb_qr.so) loaded the first time the standard detector is asked for, so that a
// start maps none of it. Tests put a fake in its place.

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

  // The detector of the QR module. Without the module (missing, unloadable, of another build) a
  // detector that finds no code, as a camera showing none would; the reason is logged once.
  static std::shared_ptr<const QrCodeDetector> standard();
};

// The module's entry point, a C name so that it is found by name; the number changes with the
// face above. The module sees this header only.
inline constexpr const char* kQrModuleEntry = "yorb_qr_detector_v1";
using QrModuleEntry = const QrCodeDetector* (*)();
inline constexpr const char* kQrModuleFileName = "libyorb_qr.so";

// The detector of the first of `candidates` (module files) that loads; null with `error` set when
// none does or the loaded one lacks the entry point.
const QrCodeDetector* loadQrCodeDetector(const QStringList& candidates, QString* error);

} // namespace yorb::core
