#pragma once

// The drafts every open chat of the process shares, by draft key: texts, reply ids and staged
// attachments. They outlive each chat, so a chat opened again restores before its first frame.

#include "chat/composer/ChatPendingAttachment.h"

#include <QHash>
#include <QList>
#include <QString>

namespace yorb::chat {

struct ChatDraftMemory {
  QHash<QString, QString> texts;                            // draft key -> non-empty text
  QHash<QString, QString> replyIds;                         // reply key -> non-empty id
  QHash<QString, QList<ChatPendingAttachment>> attachments; // attachment key -> list

  static ChatDraftMemory& instance();
  // Tests: empty every map.
  static void resetForTesting();
};

} // namespace yorb::chat
