/*
 * Moves the open session's message window through its history, reading pages from the local store
 * and asking the service for older messages when the store runs short. The request methods let one
 * load run per direction, and the load methods do the reading. Session and user can change during
 * a wait, so both are compared again before the window is touched. New rows go into openList
 * first; then the id index is rebuilt, streams are tracked, the far end is trimmed and the anchors
 * are recomputed, since the next load starts from them.
 */
#include "im/messages/ImHistoryPaging.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/MessageRemovalLog.h"
#include "store/LocalDb.h"

namespace yorb::im {

namespace {

// The page's messages not in the window yet, nor revoked while the page was read, with their
// stream bookkeeping ended.
QList<MessageModel> newMessages(ImService& im, std::vector<MessageModel>& rows,
                                const ImMessageState& s, MessageRemovalLog::Mark readSince) {
  // The mark was taken before the store was read. Without this test, a message revoked during the
  // read would come back through the older rows.
  const MessageRemovalLog& removals = MessageRemovalLog::instance();
  QList<MessageModel> out;
  for (MessageModel& m : rows) {
    if (m.msgId.isEmpty() || s.messageIdIndex.contains(m.msgId) ||
        removals.removedSince(m.msgId, readSince))
      continue;
    // The service's copy of a message this device sent and still shows under its local id (its
    // acknowledgement was lost) takes that row's place instead of standing beside it.
    if (m.clientMsgId && !m.clientMsgId->isEmpty() && s.clientIdIndex.contains(*m.clientMsgId)) {
      // This changes the window at once, so a page can have had an effect even when the returned
      // list is empty.
      im.upsertCurrentMessage(std::move(m));
      continue;
    }
    // Rows of msgType 4 keep their bookkeeping; the loaders hand all new rows to
    // trackStreamingMessage once they are in the list.
    if (m.msgType != 4) im.forgetStreamingMessage(m.msgId);
    out << std::move(m);
  }
  return out;
}

} // namespace

// With no current session nothing counts as open, not even a blank id.
bool ImHistoryPaging::isOpen(const QString& sessionId) const {
  const QString current = text::trimmed(state_.messages.currentSessionId.value());
  return !current.isEmpty() && current == text::trimmed(sessionId);
}

core::Task<void> ImHistoryPaging::requestNewerMessages() {
  co_await core::bindTo(this);
  ImMessageState& s = state_.messages;
  const QString sid = text::trimmed(s.currentSessionId.value());
  if (sid.isEmpty() || s.loadingNewer || !s.hasMoreNewer) co_return;
  // Set before the load first waits, so a second request in the meantime returns at once instead
  // of inserting the same page twice.
  s.loadingNewer = true;
  auto load = loadNewerMessages(sid);
  co_await std::move(load);
  // Cleared here rather than in the load, whose many early returns would each have to do it.
  s.loadingNewer = false;
}

core::Task<void> ImHistoryPaging::requestOlderMessages() {
  co_await core::bindTo(this);
  ImMessageState& s = state_.messages;
  const QString sid = text::trimmed(s.currentSessionId.value());
  if (sid.isEmpty() || s.loadingOlder || !s.hasMoreOlder) co_return;
  s.loadingOlder = true;
  auto load = loadOlderMessages(sid);
  co_await std::move(load);
  s.loadingOlder = false;
}

core::Task<void> ImHistoryPaging::loadNewerMessages(QString sessionId) {
  co_await core::bindTo(this);
  ImMessageState& s = state_.messages;
  if (!s.newestBound) {
    s.hasMoreNewer = false;
    co_return;
  }
  // A copy, because the window and its bound can move while the store is read.
  const MessageWindowBound bound = *s.newestBound;
  const ImTicket ticket = state_.ticket();
  const MessageRemovalLog::Mark readSince = MessageRemovalLog::instance().mark();
  auto read = store::LocalDb::queryMessagesAfter(sessionId, bound.createdAt, bound.msgId,
                                                 kHistoryPageRead, store::LocalDb::activeUserId());
  core::Outcome<store::LocalDb::Records> page = co_await std::move(read);
  if (!page.ok()) {
    // A failed read leaves hasMoreNewer as it was, so the next request tries again.
    core::writeLog(QStringLiteral("Load newer messages error: ") + page.error().message);
    co_return;
  }
  if (!isOpen(sessionId) || !state_.isSameUser(ticket)) co_return;
  std::vector<MessageModel> rows = std::move(page).value();
  if (rows.empty()) {
    s.hasMoreNewer = false;
    co_return;
  }
  // One extra row is read to learn whether more exist. With a page of 40, 41 rows mean more, and
  // the last one, farthest from the bound, is dropped and read again by the next load; 40 rows or
  // fewer mean the end.
  const bool more = rows.size() > std::size_t(kHistoryPageSize);
  if (more) rows.resize(std::size_t(kHistoryPageSize));
  const QList<MessageModel> messages = newMessages(im_, rows, s, readSince);
  if (!messages.isEmpty()) {
    s.openList.insertRange(s.openList.size(), messages);
    im_.rebuildMessageIdIndex();
    for (const MessageModel& m : messages)
      im_.trackStreamingMessage(m);
  }
  s.hasMoreNewer = more;
  im_.trimOldest();
  im_.recomputeWindowAnchors();
  im_.reportSessionRead(sessionId);
}

core::Task<void> ImHistoryPaging::loadOlderMessages(QString sessionId) {
  co_await core::bindTo(this);
  ImMessageState& s = state_.messages;
  if (!s.oldestBound) {
    s.hasMoreOlder = false;
    co_return;
  }
  const MessageWindowBound bound = *s.oldestBound;
  const ImTicket ticket = state_.ticket();
  const MessageRemovalLog::Mark readSince = MessageRemovalLog::instance().mark();
  auto read = store::LocalDb::queryMessagesBefore(sessionId, bound.createdAt, bound.msgId,
                                                  kHistoryPageRead, store::LocalDb::activeUserId());
  core::Outcome<store::LocalDb::Records> page = co_await std::move(read);
  if (!page.ok()) {
    core::writeLog(QStringLiteral("Load older messages error: ") + page.error().message);
    co_return;
  }
  if (!state_.isSameUser(ticket)) co_return;
  std::vector<MessageModel> rows = std::move(page).value();
  // Only the user has been checked so far: an empty store is worth filling even when the session
  // has been left. The backfill itself checks that the session is open before it changes
  // hasMoreOlder.
  if (rows.empty()) startOlderBackfill(bound.msgId, sessionId);
  if (!isOpen(sessionId) || rows.empty()) co_return;
  const bool more = rows.size() > std::size_t(kHistoryPageSize);
  // The oldest row only told that more exist: the page is the 40 next to the bound.
  if (more) rows.erase(rows.begin());
  const QList<MessageModel> messages = newMessages(im_, rows, s, readSince);
  if (!messages.isEmpty()) {
    s.openList.insertRange(0, messages);
    im_.rebuildMessageIdIndex();
    for (const MessageModel& m : messages)
      im_.trackStreamingMessage(m);
  }
  im_.trimNewest();
  im_.recomputeWindowAnchors();
  // A short store does not prove that the history ends, so this stays true until the service
  // answers. It must be set before the backfill starts, or it could overwrite that answer.
  s.hasMoreOlder = true;
  if (!more) {
    // The store has run short: the service fills it from the oldest message now shown.
    const QString from = s.oldestBound ? s.oldestBound->msgId : bound.msgId;
    startOlderBackfill(from, sessionId);
  }
}

void ImHistoryPaging::startOlderBackfill(const QString& beforeId, const QString& sessionId) {
  core::Task<void> run = backfillOlderFromServer(beforeId, sessionId);
  // A run that ends at once, for instance because the same request is already under way, must not
  // replace the handle of the one still running.
  if (run.isFinished()) return;
  olderBackfill_ = std::move(run);
  olderBackfillSession_ = text::trimmed(sessionId);
}

// Gives an empty task when nothing runs for the open session; a backfill for a session since left
// is not reported.
core::Task<void> ImHistoryPaging::runningOlderBackfill() const {
  if (!olderBackfill_.isValid() || olderBackfill_.isFinished() || !isOpen(olderBackfillSession_))
    return core::Task<void>();
  return olderBackfill_;
}

core::Task<void> ImHistoryPaging::backfillOlderFromServer(QString beforeId, QString sessionId) {
  co_await core::bindTo(this);
  const QString sid = text::trimmed(sessionId);
  const QString before = text::trimmed(beforeId);
  if (sid.isEmpty() || before.isEmpty()) co_return;
  // Session "s1" before message "m9" gives the key "s1:m9". It blocks a second identical request
  // only while the first is running.
  const QString key = sid + QLatin1Char(':') + before;
  if (backfillKeys_.contains(key)) co_return;
  backfillKeys_.insert(key);
  const ImTicket ticket = state_.ticket();
  auto fetch = im_.fetchRemoteHistory(kBackfillLimit, sid, before, true);
  const std::optional<HistoryLoadResult> result = co_await std::move(fetch);
  if (isOpen(sid) && state_.isSameUser(ticket)) {
    if (!result || result->failed) {
      core::writeLog(QStringLiteral("Older message backfill error: history request failed for ") +
                     sid);
      // A failure says nothing about the history, so asking again stays possible.
      state_.messages.hasMoreOlder = true;
    } else {
      state_.messages.hasMoreOlder = result->hasMore;
    }
  }
  // Removed even when the answer was not applied; otherwise this stretch could not be requested
  // again.
  backfillKeys_.remove(key);
}

} // namespace yorb::im
