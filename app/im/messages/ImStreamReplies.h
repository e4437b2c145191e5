#pragma once

// Streamed agent replies: a chunk grows the reply's placeholder and live text, the end of the
// stream (finished or failed) turns it into a stored message, announces it and touches its
// session; and the session-list preview of each reply while it streams.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QString>

namespace yorb::im {

class ImStreamReplies : public ImPart {
public:
  // The session-list preview: at most this many characters, first published this long after the
  // reply's first chunk, then at most once per interval.
  static constexpr qsizetype kPreviewChars = 120;
  static constexpr qint64 kFirstPreviewMs = 180;
  static constexpr qint64 kPreviewIntervalMs = 650;

  ImStreamReplies(ImService& im, ImState& state);

  void handleStreamChunk(const json::Json& payload);
  core::Task<void> handleStreamFinish(json::Json payload);
  core::Task<void> handleStreamError(json::Json payload);

  QString resolveStreamSessionId(const QString& frameSessionId, const QString& msgId) const;
  qint64 resolveMessageCreatedAt(const json::Json& raw, const QString& msgId) const;

  void updateStreamPreview(qint64 createdAt, bool isThinking, const QString& msgId,
                           const QString& sessionId);
  void flushStreamPreview(const QString& msgId);
  void dropStreamState(const QString& msgId);
  void cancelStreamStateTimers();

  void onRuntimeStateReset() override;

private:
  void logVisibleChunk(const QString& sessionId, const QString& msgId, qint64 chunkSeq) const;
  // The stream ended without being stored: the stopped-stream bookkeeping of it goes too.
  void forgetSuppressed(const QString& msgId, const QString& sessionId);
  void removePreview(const QString& sessionId);
};

} // namespace yorb::im
