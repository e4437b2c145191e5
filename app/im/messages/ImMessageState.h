#pragma once

#include "core/json/JsonReaders.h"
#include "core/state/Observable.h"
#include "im/connection/ImScheduler.h"
#include "im/messages/MessageListModel.h"
#include "records/MessageModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::im {

// The open list holds at most this many messages after an insertion.
inline constexpr qsizetype kMessageWindowCap = 200;

// The keyset position of one message, from which older and newer pages are read.
struct MessageWindowBound {
  qint64 createdAt = 0;
  QString msgId;
  bool operator==(const MessageWindowBound&) const = default;
};

// What a remote history fetch found: whether the service holds older history than what was
// stored, and whether the fetch failed.
struct HistoryLoadResult {
  bool hasMore = false;
  bool failed = false;
  bool operator==(const HistoryLoadResult&) const = default;
};

// A pending time-out that would mark a message's agent delivery as timed out.
struct DeferredDeliveryTimeout {
  QString msgId;
  QString sessionId;
  ImScheduler::TimerId timer = 0;
};

// The session-list preview of one streamed reply while it streams.
struct StreamPreviewEntry {
  QString sessionId;
  qint64 lastChunkAt = 0; // the latest creation time seen for the stream (ms)
  QString text;           // at most 120 code points
  qint64 lastFlushAt = 0; // ms on the monotonic clock; 0 before the first write
  bool flushed = false;
  bool capped = false; // the text reached its length limit and no longer changes
  std::shared_ptr<ImTimer> flushTimer;
};

// The fields of the open session's messages that other parts read: the current session id, the
// open message list and its window, the outbox and stream tracking.
struct ImMessageState {
  // The open session; empty when none is open. Observed: the open session counts no unread.
  core::Observable<QString> currentSessionId;
  // The open session while its first window is still on its way (nothing stored yet, the
  // service's history not answered); empty otherwise. The chat shows a loading state meanwhile,
  // and its empty state only once the history answered with nothing.
  core::Observable<QString> firstWindowLoadingSession;

  // The open session's messages, oldest first, one entry per message.
  MessageListModel openList;
  // Exactly the non-empty `msg_id` and `client_msg_id` values of the open list.
  QSet<QString> messageIdIndex;
  QSet<QString> clientIdIndex;
  // Placeholders (type 4) of replies still streaming, by message id, also those not in the list.
  QHash<QString, MessageModel> placeholderIndex;

  // The first and last entry with a message id that is no placeholder; none when there is none.
  std::optional<MessageWindowBound> oldestBound;
  std::optional<MessageWindowBound> newestBound;
  bool hasMoreOlder = true;
  bool hasMoreNewer = false;
  bool loadingOlder = false;
  bool loadingNewer = false;

  // Messages whose reply is being streamed right now.
  QSet<QString> streamingMessageIds;
  // In the order they were deferred.
  QList<DeferredDeliveryTimeout> deferredDeliveryTimeouts;

  // ---- Streamed replies: their session-list previews and the streams the user stopped.
  QHash<QString, StreamPreviewEntry> streamPreviewEntries; // by message id
  QHash<QString, QString> streamPreviewMessageIds; // session -> the stream whose preview it shows
  QHash<QString, qint64> streamPreviewTimes;       // session -> when its preview was written (ms)
  core::Observable<QHash<QString, QString>> streamPreviewTexts; // session -> preview text
  // Raised on every preview write and removal, so lists re-read the previews.
  core::Observable<qint64> streamPreviewRevision{0};
  QSet<QString> stoppedStreamIds;
  // The last message of a stopped stream, put back when the service refuses the stop.
  QHash<QString, MessageModel> stoppedStreamMessages;
  QHash<QString, json::Json> stopRestoreStates; // by session id
  QHash<QString, QString> stoppedStreamIdBySession;
};

} // namespace yorb::im
