#pragma once

// A staged attachment of the composer, and the kinds an attachment can have.

#include "core/enums/EnumText.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace yorb::chat {

YORB_ENUM(ChatAttachmentType, image, video, file)

struct ChatPendingAttachment {
  ChatAttachmentType type = ChatAttachmentType::file;
  QString fileName;
  QString contentType;
  QByteArray bytes;
  std::optional<qint64> contentLength;
  // Files and videos taken from disk stay there until the upload streams them: `bytes` is then
  // empty and `contentLength` holds the size seen when they were staged.
  QString sourcePath;

  bool isFileBacked() const { return bytes.isEmpty() && !sourcePath.isEmpty(); }
  // The size of the content: the held bytes, or the staged size of a file on disk.
  qint64 byteCount() const {
    return isFileBacked() ? contentLength.value_or(0) : qint64(bytes.size());
  }
  bool hasContent() const { return byteCount() > 0; }

  bool operator==(const ChatPendingAttachment&) const = default;
};

} // namespace yorb::chat
