#pragma once

// The outbox: the user's messages stored as local stubs ("sending", a client message id, a
// "temp_" id), sent in send_msg frames and settled by the service's send_ack or send_nack. A
// missing acknowledgement keeps the message pending, then forces a pull and finally a reconnect;
// after every authentication the pending messages go out again, each once. The user can resend a
// failed message and ask for the delivery of a message to an agent to be retried.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"
#include "im/messages/OutboxRules.h"
#include "records/MessageModel.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace yorb::im {

class ImOutbox : public ImPart {
public:
  ImOutbox(ImService& im, ImState& state);

  // True once the stub is stored (and the frame handed on); false when nothing was stored, and
  // then nothing is sent: the open list shows the message failed and the user is told why.
  core::Task<bool> insertLocalStub(QString content, QString sessionId, SendMessageOptions options);
  void sendMsgFrame(const QString& clientMsgId, const QString& content,
                    const std::optional<json::Json>& extra,
                    const std::optional<QString>& quotedMessageId, const QString& sessionId,
                    const std::optional<QStringList>& visibleTo);

  void startSendAckTimer(const QString& clientMsgId, bool delegate, qint64 timeoutMs);
  void cancelSendAckTimer(const QString& clientMsgId);
  void cancelAllSendAckTimers();
  bool hasSendAckTimer(const QString& clientMsgId) const;
  core::Task<void> onSendAckTimeout(QString clientMsgId, bool delegate);

  core::Task<void> handleSendAck(json::Json payload);
  core::Task<void> handleSendNack(json::Json payload);
  core::Task<void> onSendNack(QString clientMsgId, qint64 code, QString text);

  void retryMessage(const QString& msgId, const QString& sessionId);
  core::Task<void> handleRetryMsgAck(json::Json payload);
  void markMessageQueued(const QString& msgId);

  // True when a copy of the message was stored (and so goes out).
  core::Task<bool> resendMessage(std::optional<QString> clientMsgId, std::optional<QString> msgId);
  core::Task<void> resendSendingMessagesInMemory();
  core::Task<void> resendPendingFromDb();
  void requestDelegateList();

  void onChannelClosed() override;
  void onRuntimeStateReset() override;

private:
  // The effective status of a client id: the stored row's when not empty, else the open list's.
  struct PendingLookup {
    std::optional<json::Json> row;
    QString listStatus;
    QString storedStatus;
    QString effective() const { return storedStatus.isEmpty() ? listStatus : storedStatus; }
  };
  core::Task<PendingLookup> lookUpPending(QString clientMsgId);
  QString openListStatus(const QString& clientMsgId) const;
  bool socketReady() const;
  // After a frame that could not go out: a reconnect, unless a socket is open.
  void reconnectUnlessOpen();
  // The retry of a message whose stub could not be stored: it is sent as a new one.
  core::Task<bool> resendUnstored(MessageModel failed);
  // Stores "failed_delegate" for the client id, then announces the row's change.
  core::Task<void> markFailedDelegate(QString clientMsgId, QString sessionId, QString msgId);

  std::map<QString, std::unique_ptr<ImTimer>> ackTimers_;
  // The client ids the in-memory resend sent on the socket of `resentGeneration_`: the store
  // resend of the same authentication leaves them out, so each goes out once.
  QSet<QString> resentInMemory_;
  qint64 resentGeneration_ = -1;
};

} // namespace yorb::im
