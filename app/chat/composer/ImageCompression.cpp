#include "chat/composer/ImageCompression.h"

#include "chat/composer/AttachmentRules.h"
#include "chat/composer/ComposerRules.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <memory>

namespace yorb::chat {

namespace {

// A reader over the bytes or the file; the device lives as long as the reader.
struct OpenReader {
  std::unique_ptr<QIODevice> device;
  std::unique_ptr<QImageReader> reader;
};

OpenReader openReader(const ImageInput& input) {
  OpenReader open;
  if (!input.bytes.isEmpty()) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(input.bytes);
    open.device = std::move(buffer);
  } else {
    open.device = std::make_unique<QFile>(input.path);
  }
  if (!open.device->open(QIODevice::ReadOnly)) return open;
  open.reader = std::make_unique<QImageReader>(open.device.get());
  open.reader->setAutoTransform(true);
  return open;
}

bool swapsSides(const QImageReader& reader) {
  return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

qint64 ImageInput::byteCount() const {
  return bytes.isEmpty() && !path.isEmpty() ? QFileInfo(path).size() : qint64(bytes.size());
}

const QList<JpegStep>& jpegLadder() {
  static const QList<JpegStep> steps = {{2560, 88}, {2160, 80}, {1920, 72}, {1600, 64}, {1280, 56}};
  return steps;
}

const ImageLimitPolicy& ImageLimitPolicy::standard() {
  static const ImageLimitPolicy policy{5242880, &chat::decodeImageSize, &chat::compressJpeg};
  return policy;
}

std::optional<QSizeF> decodeImageSize(const ImageInput& input, QString* error) {
  OpenReader open = openReader(input);
  if (!open.reader) {
    if (error) *error = open.device->errorString();
    return std::nullopt;
  }
  QSize size = open.reader->size();
  if (!size.isValid()) {
    // Some formats tell their size only by decoding the frame.
    const QImage frame = open.reader->read();
    if (frame.isNull()) {
      if (error) *error = open.reader->errorString();
      return std::nullopt;
    }
    return QSizeF(frame.size());
  }
  if (swapsSides(*open.reader)) size.transpose();
  return QSizeF(size);
}

QByteArray compressJpeg(const ImageInput& input, QSize target, int quality) {
  OpenReader open = openReader(input);
  if (!open.reader || target.isEmpty()) return {};
  // Decoding straight at the target size lets JPEG skip most of the work; the reader scales
  // before it turns the frame upright.
  open.reader->setScaledSize(swapsSides(*open.reader) ? target.transposed() : target);
  const QImage frame = open.reader->read();
  if (frame.isNull()) return {};
  // A copy of the pixels alone: no text or other metadata of the source reaches the upload.
  const QImage pixels = frame.convertToFormat(QImage::Format_RGB32);
  const QImage clean = QImage(pixels.constBits(), pixels.width(), pixels.height(),
                              pixels.bytesPerLine(), pixels.format())
                           .copy();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(clean)) return {};
  return out;
}

std::optional<CompressedImage> compressImageToLimit(const ImageLimitPolicy& policy,
                                                    const ImageInput& input,
                                                    const QString& contentType,
                                                    const QString& fileName, QString* error) {
  if (input.byteCount() <= policy.maxBytes) {
    QByteArray bytes = input.bytes;
    if (bytes.isEmpty() && !input.path.isEmpty()) {
      QFile file(input.path);
      if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
      }
      bytes = file.readAll();
    }
    return CompressedImage{bytes, fileName, contentType};
  }
  const std::optional<QSizeF> size = policy.decodeImageSize(input, error);
  if (!size) return std::nullopt;
  for (const JpegStep& step : jpegLadder()) {
    const QSize target = fitImageSize(step.longerSide, size->width(), size->height());
    QByteArray encoded = policy.compressJpeg(input, target, step.quality);
    if (encoded.isEmpty() || encoded.size() > policy.maxBytes) continue;
    return CompressedImage{std::move(encoded), compressedImageFileName(fileName),
                           QStringLiteral("image/jpeg")};
  }
  return std::nullopt;
}

QByteArray encodeClipboardImagePng(const QByteArray& bytes, QString* error) {
  if (isPngData(bytes)) return bytes;
  QImageReader reader;
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  reader.setDevice(&source);
  const QImage frame = reader.read();
  if (frame.isNull()) {
    if (error) *error = reader.errorString();
    return {};
  }
  QByteArray out;
  QBuffer target(&out);
  target.open(QIODevice::WriteOnly);
  if (!frame.save(&target, "PNG") || out.isEmpty()) {
    if (error) *error = QStringLiteral("无法把剪贴板图片编码为 PNG");
    return {};
  }
  return out;
}

} // namespace yorb::chat
