#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QHttpMultiPart;
class QObject;

namespace yorb::http {

// A multipart/form-data body kept as values, so that a retried request can build it again
// (a QHttpMultiPart is consumed by the request that sends it).
class HttpMultipart {
public:
  struct Part {
    QByteArray name;
    QByteArray bytes; // a text field or in-memory file content
    QString filePath; // read at send time when not empty
    QString fileName; // empty for a plain field
    QByteArray contentType;
  };

  HttpMultipart& addField(const QByteArray& name, const QString& value);
  HttpMultipart& addBytes(const QByteArray& name, const QByteArray& bytes, const QString& fileName,
                          const QByteArray& contentType = "application/octet-stream");
  HttpMultipart& addFile(const QByteArray& name, const QString& filePath,
                         const QString& fileName = QString(),
                         const QByteArray& contentType = "application/octet-stream");

  const QList<Part>& parts() const noexcept { return parts_; }

  // A new form-data body under `parent`; null with `error` set when a file cannot be opened.
  QHttpMultiPart* build(QObject* parent, QString* error) const;

private:
  QList<Part> parts_;
};

} // namespace yorb::http
