#pragma once

// Bringing a staged image within the upload limit: images above 5 MiB are re-encoded as JPEG along
// a fixed ladder of sizes and qualities until one fits. An image is given as its bytes or as a
// file on disk; a file is decoded from disk and never read whole into memory first.

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::chat {

struct ImageInput {
  QByteArray bytes;
  QString path; // used when `bytes` is empty

  qint64 byteCount() const;
};

struct CompressedImage {
  QByteArray bytes;
  QString fileName;
  QString contentType;
};

struct JpegStep {
  int longerSide;
  int quality;
};
// 2560/88, 2160/80, 1920/72, 1600/64, 1280/56, tried in this order.
const QList<JpegStep>& jpegLadder();

struct ImageLimitPolicy {
  qint64 maxBytes = 5242880;
  // The size of the first frame as shown (orientation applied); none with `error` set when the
  // image cannot be decoded.
  std::function<std::optional<QSizeF>(const ImageInput&, QString* error)> decodeImageSize;
  // JPEG at exactly `target`, orientation corrected, no metadata; empty when it cannot be made.
  std::function<QByteArray(const ImageInput&, QSize target, int quality)> compressJpeg;

  static const ImageLimitPolicy& standard();
};

std::optional<QSizeF> decodeImageSize(const ImageInput& input, QString* error);
QByteArray compressJpeg(const ImageInput& input, QSize target, int quality);

// The input unchanged when it is within the limit (a file input is then read); otherwise the first
// ladder step that fits, named `compressedImageFileName(fileName)` as "image/jpeg". None when no
// step fits; none with `error` set when the image cannot be decoded.
std::optional<CompressedImage> compressImageToLimit(const ImageLimitPolicy& policy,
                                                    const ImageInput& input,
                                                    const QString& contentType,
                                                    const QString& fileName, QString* error);

// PNG data unchanged; anything else decoded (first frame) and encoded as PNG. Empty with `error`
// ("无法把剪贴板图片编码为 PNG" when encoding gives nothing) on failure.
QByteArray encodeClipboardImagePng(const QByteArray& bytes, QString* error);

} // namespace yorb::chat
