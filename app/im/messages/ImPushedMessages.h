#pragma once

// Pushed messages, edits and revokes as the service sends them over the chat socket: accepted or
// not for a deleted session, completed from a streamed text, stored, announced on the change bus,
// counted in their session, and acknowledged; the inbox cursor moves only past what was stored.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "im/messages/PushedFrames.h"
#include "records/MessageModel.h"

#include <QString>

namespace yorb::im {

class ImPushedMessages : public ImPart {
public:
  ImPushedMessages(ImService& im, ImState& state);

  core::Task<void> handlePushMsg(json::Json payload);
  core::Task<void> handlePushEdit(json::Json payload);
  core::Task<void> handlePushRevoke(json::Json payload);

  bool acceptMessageForSession(const QString& sessionId, qint64 createdAtMs);
  // The revoke of a message that arrived already revoked. `handled`: the message was revoked
  // (and deleted when both ids were given); `stored`: no store delete failed.
  struct RevokeResult {
    bool handled = false;
    bool stored = true;
  };
  core::Task<RevokeResult> handleRevokedPushMessage(RevokedMark mark, QString label,
                                                    bool refreshPreview);
  QString fallbackStreamText(const QString& text, const QString& msgId) const;
  void clearChannelUnavailable(const QString& sessionId);
  void clearSenderComposing(const QString& sessionId, const QString& msgId, const QString& senderId,
                            qint64 senderType);
  // The banner of an exec-approval card an agent posted in a session that is not open.
  void notifyApprovalIfDue(const MessageModel& record, const QString& sessionType);

private:
  void logGap(const char* what, qint64 prev, qint64 seq);
};

} // namespace yorb::im
