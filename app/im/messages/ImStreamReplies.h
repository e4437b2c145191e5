#pragma once

// Streamed agent replies: a chunk grows the reply's placeholder and live text (and its
// session-list preview, agentrun/ImStreamPreviews), the end of the stream (finished or failed)
// turns it into a stored message, announces it and touches its session.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "im/ImState.h"
#include "records/MessageModel.h"

#include <QString>

namespace yorb::im {

class ImStreamReplies : public ImPart {
public:
  ImStreamReplies(ImService& im, ImState& state);

  void handleStreamChunk(const json::Json& payload);
  core::Task<void> handleStreamFinish(json::Json payload);
  core::Task<void> handleStreamError(json::Json payload);

  QString resolveStreamSessionId(const QString& frameSessionId, const QString& msgId) const;
  qint64 resolveMessageCreatedAt(const json::Json& raw, const QString& msgId) const;

  void onRuntimeStateReset() override;

private:
  void logVisibleChunk(const QString& sessionId, const QString& msgId, qint64 chunkSeq) const;
  // After an ended stream's message was stored: touches its session, drops the stream's state,
  // marks the message read where its session is open, and keeps a stopped stream's id for the
  // session. False when the user changed meanwhile.
  core::Task<bool> settleEndedStream(QString sessionId, QString msgId, MessageModel record,
                                     bool wasStopped, QString label, ImTicket ticket);
  // The stream ended without being stored: the stopped-stream bookkeeping of it goes too.
  void forgetSuppressed(const QString& msgId, const QString& sessionId);
};

} // namespace yorb::im
