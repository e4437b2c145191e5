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

  bool operator==(const ChatPendingAttachment&) const = default;
};

} // namespace yorb::chat
