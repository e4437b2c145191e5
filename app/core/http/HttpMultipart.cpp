/*
 * Collects form parts as plain values and turns them into a QHttpMultiPart on demand. The add
 * methods only store a part and return the object for chaining. Files are opened in build(), so a
 * missing file shows up there and not in addFile(). build() leaves the parts untouched and can be
 * called again.
 */
#include "core/http/HttpMultipart.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkRequest>

namespace yorb::http {

namespace {

// Quotes and backslashes would end the quoted parameter early; line breaks would start a header.
QByteArray quotedParameter(const QByteArray& value) {
  QByteArray out;
  out.reserve(value.size());
  for (const char c : value) {
    // For example, a"b becomes a\"b, while line breaks are dropped and not escaped.
    if (c == '"' || c == '\\') out.append('\\');
    if (c == '\r' || c == '\n') continue;
    out.append(c);
  }
  return out;
}

QByteArray disposition(const QByteArray& name, const QString& fileName) {
  QByteArray text = "form-data; name=\"" + quotedParameter(name) + '"';
  if (!fileName.isEmpty()) text += "; filename=\"" + quotedParameter(fileName.toUtf8()) + '"';
  return text;
}

} // namespace

HttpMultipart& HttpMultipart::addField(const QByteArray& name, const QString& value) {
  parts_.append(Part{name, value.toUtf8(), {}, {}, {}});
  return *this;
}

HttpMultipart& HttpMultipart::addBytes(const QByteArray& name, const QByteArray& bytes,
                                       const QString& fileName, const QByteArray& contentType) {
  parts_.append(Part{name, bytes, {}, fileName, contentType});
  return *this;
}

HttpMultipart& HttpMultipart::addFile(const QByteArray& name, const QString& filePath,
                                      const QString& fileName, const QByteArray& contentType) {
  // Without a name the last piece of the path is used: "/tmp/a.png" is sent as "a.png".
  const QString shown = fileName.isEmpty() ? QFileInfo(filePath).fileName() : fileName;
  parts_.append(Part{name, {}, filePath, shown, contentType});
  return *this;
}

QHttpMultiPart* HttpMultipart::build(QObject* parent, QString* error) const {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
  for (const Part& p : parts_) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition(p.name, p.fileName));
    if (!p.contentType.isEmpty()) part.setHeader(QNetworkRequest::ContentTypeHeader, p.contentType);
    // The path decides the source; when it is set, the part's bytes are not used.
    if (!p.filePath.isEmpty()) {
      // Qt reads the device during the upload, so it has to live as long as the multipart that
      // owns it.
      auto* file = new QFile(p.filePath, multi);
      if (!file->open(QIODevice::ReadOnly)) {
        if (error)
          *error = QStringLiteral("Cannot read file %1: %2").arg(p.filePath, file->errorString());
        // Frees the files opened for this and earlier parts as well, so the error text has to be
        // read before it.
        delete multi;
        return nullptr;
      }
      part.setBodyDevice(file);
    } else {
      part.setBody(p.bytes);
    }
    multi->append(part);
  }
  return multi;
}

} // namespace yorb::http
