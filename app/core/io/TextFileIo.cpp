/*
 * Reads a whole file into memory and decodes it strictly as UTF-8, reporting each failure as a
 * text that includes the path.
 */
#include "core/io/TextFileIo.h"

#include <QFile>
#include <QStringDecoder>

namespace yorb::core {

TextFileResult readTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {{}, file.errorString() + QStringLiteral(": ") + path};
  const QByteArray bytes = file.readAll();
  // readAll() returns whatever it got before a failure, so without this test a partly read file
  // would pass as whole.
  if (file.error() != QFileDevice::NoError) {
    return {{}, file.errorString() + QStringLiteral(": ") + path};
  }
  // Stateless makes a sequence cut off at the end of the file an error instead of keeping it for a
  // next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) return {{}, QStringLiteral("Invalid UTF-8 in ") + path};
  return {std::move(text), {}};
}

} // namespace yorb::core
