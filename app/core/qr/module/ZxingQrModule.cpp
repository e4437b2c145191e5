// The QR module: the detector over ZXing, behind the face of core/qr/QrCodeDetector.h.

#include "core/qr/QrCodeDetector.h"

// The reader gives its texts as UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

class ZxingQrCodeDetector final : public yorb::core::QrCodeDetector {
public:
  QStringList detect(const QImage& image) const override {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    // One luminance plane: the reader's cheapest input, and the same whatever the source format.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
      if (!result.isValid()) continue;
      texts << QString::fromStdString(result.text());
    }
    return texts;
  }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const yorb::core::QrCodeDetector*
yorb_qr_detector_v1() {
  static const ZxingQrCodeDetector detector;
  return &detector;
}
