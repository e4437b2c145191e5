/*
 * Orders messages by creation time and settles ties with a text key taken from their ids or,
 * without any, from sender and content.
 */
#include "im/messages/MessageOrder.h"

#include <QHash>

namespace yorb::im {

QString messageOrderKey(const MessageModel& message) {
  if (message.clientMsgId && !message.clientMsgId->isEmpty())
    return QStringLiteral("c:") + *message.clientMsgId;
  if (!message.msgId.isEmpty()) return QStringLiteral("m:") + message.msgId;
  // Seed 0: the same text hashes alike for the life of the process.
  return QStringLiteral("s:") + QString::number(message.senderType) + u':' + message.senderId +
         u':' + QString::number(qHash(message.content, 0));
}

int compareMessages(const MessageModel& a, const MessageModel& b) {
  if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt ? -1 : 1;
  // Keys compare as text, prefix included: "c:9" comes before "m:1", and "m:10" before "m:9".
  const int keys = QString::compare(messageOrderKey(a), messageOrderKey(b), Qt::CaseSensitive);
  return keys < 0 ? -1 : (keys > 0 ? 1 : 0);
}

} // namespace yorb::im
