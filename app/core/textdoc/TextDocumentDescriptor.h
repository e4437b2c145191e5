#pragma once

// What the text document page knows of a document besides its bytes, and the document maps the
// "pub.qzm.yorb/text_document" channel carries.

#include "core/enums/EnumText.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace yorb::core {

// Where a document comes from; the member name is its text form on the channel.
YORB_ENUM(TextDocumentSource, androidContentUri, iosSecurityScopedUrl, localFile, remoteAttachment,
          remoteFileBrowser, importedCopy)

struct TextDocumentDescriptor {
  TextDocumentSource source = TextDocumentSource::importedCopy;
  QString handle;                                       // names the document to the native side
  QString displayName = QStringLiteral("document.txt"); // the page title and the suggested name
  QString mimeType;
  bool canWrite = false; // true only when it may be written back in place
  std::optional<qint64> byteLength;
  std::optional<qint64> modifiedAt; // milliseconds since the epoch
};

struct TextDocumentArrival {
  QByteArray bytes;
  TextDocumentDescriptor descriptor;
};

// A descriptor map: none when a text key (`handle`, `displayName`, `source`) holds a non-text or
// a number key (`byteLength`, `modifiedAt`) a non-number. An unknown `source` is importedCopy,
// `canWrite` is true only for the boolean true.
std::optional<TextDocumentDescriptor> parseTextDocumentDescriptor(const QVariant& value);

// A document map {descriptor: map, bytes: byte array}; none for anything else.
std::optional<TextDocumentArrival> parseTextDocumentMap(const QVariant& value);

} // namespace yorb::core
