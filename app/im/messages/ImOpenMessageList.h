#pragma once

// The open session's message list kept right while messages arrive and change: one entry per
// message (known by message id and by client message id, a second copy replacing the first and
// completed from it), ascending order, the window cap of 200, the window bounds and id indexes,
// and the index of stream placeholders.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "records/MessageModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::im {

class ImOpenMessageList : public ImPart {
public:
  ImOpenMessageList(ImService& im, ImState& state);

  void upsertCurrentMessage(MessageModel message);
  // Where a new message goes: after the entries that compare at or before it, except in front
  // of a first entry it equals.
  qsizetype insertionIndexOf(const MessageModel& message) const;
  void trimOldest();
  void trimNewest();
  void capWindowAfterInsert(const QList<MessageModel>& inserted,
                            const std::optional<MessageModel>& previousFirst);
  void recomputeWindowAnchors();
  void rebuildMessageIdIndex();
  void clearCurrentMessageIdIndex();
  void resetMessageWindow();
  void removeMessageFromView(const QString& msgId);
  bool isMessageInView(const QString& msgId) const;
  std::optional<MessageModel> findLiveMessage(const QString& msgId) const;
  void trackStreamingMessage(const MessageModel& message);
  qint64 resolveStreamCreatedAt(const json::Json& rawCreatedAt, const QString& msgId) const;
  void forgetMessage(const QString& msgId, const QString& sessionId);
  void applySendAckToList(const QString& clientMsgId, const QString& serverMsgId, qint64 createdAt);

  void onChannelClosed() override;
  void onRuntimeStateReset() override;

private:
  void addToIndexes(const MessageModel& message);
  void removeFromIndexes(const MessageModel& message);
};

// The newer copy `message` completed from an entry it replaces: what it lacks comes from the
// entry, except a local "sending"/"failed" status, which never sticks to the server's copy.
MessageModel mergeMessageFrom(MessageModel message, const MessageModel& entry);

} // namespace yorb::im
