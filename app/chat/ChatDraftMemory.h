#pragma once

// The drafts every open chat of the process shares, by draft key: texts, reply ids and staged
// attachments. They outlive each chat, so a chat opened again restores before its first frame.

#include "chat/composer/ChatPendingAttachment.h"

#include <QHash>
#include <QList>
#include <QString>

namespace yorb::chat {

// The text a send gave back to the composer because its message could not be stored, and that
// message's content: a retry that stores the message takes the text out again.
struct RestoredSendText {
  QString text;
  QString content;
};

struct ChatDraftMemory {
  QHash<QString, QString> texts;                            // draft key -> non-empty text
  QHash<QString, QString> replyIds;                         // reply key -> non-empty id
  QHash<QString, QList<ChatPendingAttachment>> attachments; // attachment key -> list
  // Draft key -> sends of its text whose message is not stored yet: until they are, the stored
  // text stays, so that the process ending in between finds the text as a draft or a message.
  QHash<QString, int> unstoredSends;
  QHash<QString, RestoredSendText> restoredSends; // draft key -> the last text given back

  static ChatDraftMemory& instance();
  // Tests: empty every map.
  static void resetForTesting();
};

} // namespace yorb::chat
