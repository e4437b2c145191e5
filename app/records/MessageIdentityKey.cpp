/*
 * Tries the ids first and falls back to what the message itself holds.
 */
#include "records/MessageIdentityKey.h"

#include "core/text/TextTrim.h"

namespace yorb::im {

QString messageIdentityKey(const MessageModel& message) {
  if (message.clientMsgId && !text::isBlank(*message.clientMsgId))
    return QStringLiteral("c:") + text::trimmed(*message.clientMsgId);
  if (!text::isBlank(message.msgId)) return QStringLiteral("m:") + text::trimmed(message.msgId);
  // Messages with the same sender, time and first 24 characters get the same key here.
  return QStringLiteral("f:") + QString::number(message.senderType) + u':' + message.senderId +
         u':' + QString::number(message.createdAt) + u':' + message.content.left(24);
}

} // namespace yorb::im
