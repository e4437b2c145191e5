/*
 * Fills the open session's message window and keeps recently left windows in a small cache.
 * Entering a session saves the old window, clears the list, then either restores a cached one or
 * loads from the store, and the service's history follows behind. Loads overlap with pushes,
 * revokes and session changes, so after their waits they check isOpen and the user ticket before
 * touching state_.messages. finishInitialLoad is where rows that were read replace the list. The
 * counters and quiet times kept here answer isSessionSyncBusy, which holds other refreshes back.
 */
#include "im/messages/ImSessionWindow.h"

#include "core/log/CrashReporter.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/ApiService.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/MessageOrder.h"
#include "im/messages/MessageRemovalLog.h"
#include "im/sessions/SessionService.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "store/LocalDb.h"

#include <QPointer>

#include <algorithm>

namespace yorb::im {

namespace {

using Json = nlohmann::json;

// How long a load in flight may count as busy; isSessionSyncBusy drops the count after that.
constexpr qint64 kStaleLoadMs = 8000;

core::Task<void> warmUpFromPipeline(QStringList texts, int limit) {
  auto warm = richtext::ChatMarkdownPipeline::shared().warmUpFromCache(std::move(texts), limit);
  // A cold cache only costs the first rendering its parse.
  co_await std::move(warm);
}

// `from` counts rows, blank ones included: with 50 rows and from 30, rows 30 to 49 are looked at
// and the blank ones left out. A `from` past the end gives an empty list.
QStringList contentsOf(const std::vector<MessageModel>& rows, std::size_t from = 0) {
  QStringList texts;
  for (std::size_t i = from; i < rows.size(); ++i)
    if (!text::isBlank(rows[i].content)) texts << rows[i].content;
  return texts;
}

void report(const QString& error) {
  core::CrashReporter::current().captureException(error, QString());
}

} // namespace

void messageWindowBreadcrumb(const QString& message, const Json& data, bool warning) {
  const QString level = warning ? QStringLiteral(" [warning] ") : QStringLiteral(" [info] ");
  core::CrashReporter::current().addBreadcrumb(
      QStringLiteral("msg_window"), message + level + QString::fromStdString(data.dump()));
}

ImSessionWindow::ImSessionWindow(ImService& im, ImState& state)
    : ImPart(im, state), warmUp_(warmUpFromPipeline), deferredLoadTimer_(*state.scheduler),
      loadRetryTimer_(*state.scheduler) {}

// An empty id is not open, even while no session is open and both sides would compare equal.
bool ImSessionWindow::isOpen(const QString& sessionId) const {
  const QString current = text::trimmed(state_.messages.currentSessionId.value());
  return !current.isEmpty() && current == text::trimmed(sessionId);
}

// The callback holds only a weak reference to alive_, so one that comes due after this object is
// gone does nothing.
void ImSessionWindow::later(qint64 delayMs, std::function<void()> fire) {
  std::weak_ptr<int> alive = alive_;
  state_.scheduler->start(delayMs, false, [alive, fire = std::move(fire)] {
    if (!alive.expired()) fire();
  });
}

// Keeps the cache in order of use. With A, B, C stored, saving A again gives B, C, A, and B is the
// first to go when kWindowCacheSessions is exceeded. cache_ and cacheOrder_ must change together.
void ImSessionWindow::saveWindow(const QString& sessionId) {
  const ImMessageState& s = state_.messages;
  cache_.insert(sessionId, SessionMessageCache{s.openList.items(), s.oldestBound, s.newestBound,
                                               s.hasMoreOlder});
  cacheOrder_.removeAll(sessionId);
  cacheOrder_.append(sessionId);
  while (cacheOrder_.size() > kWindowCacheSessions)
    cache_.remove(cacheOrder_.takeFirst());
}

// The order matters: the old window is saved, then cleared, then the session id is set, and only
// then are loads scheduled, since they check isOpen against that id.
void ImSessionWindow::enterSession(const QString& sessionId, qint64 loadDelayMs) {
  const QString sid = text::trimmed(sessionId);
  if (sid.isEmpty()) return;
  ImMessageState& s = state_.messages;
  const QString open = text::trimmed(s.currentSessionId.value());
  // Entering the session already open skips this block and keeps the list that is on screen.
  if (sid != open) {
    // Must come before the reset below, which would take away the bounds and rows that are to be
    // saved. An empty list is not worth an entry.
    if (!open.isEmpty() && !s.openList.isEmpty()) saveWindow(open);
    im_.stopComposing(open);
    im_.stopViewing(open);
    // The other session's messages never stand in the new one's window, nor get saved as its
    // window should it be left before its own load.
    im_.resetMessageWindow();
    s.openList.clear();
    im_.clearCurrentMessageIdIndex();
  }
  // Until then isSessionSyncBusy answers true, so a refresh does not compete with the entry.
  quietUntil_ = state_.monotonicMs() + kEnterQuietMs;
  im_.clearSessionUnread(sid);
  im_.requestSessionActivityList(sid);
  im_.requestAgentOutput(sid);
  im_.requestAgentToolbar(sid);
  im_.requestQueueSnapshot(sid);
  im_.startViewing(sid);
  s.currentSessionId = sid;
  im_.subscribeMessageChangeBus();

  const auto cached = cache_.constFind(sid);
  // An entry without messages counts as a miss, so it leads to a full load instead of an empty
  // window.
  const bool hit = cached != cache_.cend() && !cached->messages.isEmpty();
  core::writeLog(QStringLiteral("🔵 _enterSessionImpl sid=") + sid + QStringLiteral(" cached=") +
                 (hit ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(" cachedMsgs=") +
                 (cached != cache_.cend() ? QString::number(cached->messages.size())
                                          : QStringLiteral("null")));
  // Set only on a miss; the loads clear it through endFirstWindowWait once rows are shown or no
  // retry is left.
  s.firstWindowLoadingSession = hit ? QString() : sid;
  if (hit) {
    // Taken out of the cache, since the live list now holds the newer state; leaving the session
    // saves it afresh.
    SessionMessageCache entry = cache_.take(sid);
    cacheOrder_.removeAll(sid);
    const qsizetype n = entry.messages.size();
    restoreWindowFromCache(std::move(entry));
    core::writeLog(QStringLiteral("🟢 CACHE HIT: restored ") + QString::number(n) +
                   QStringLiteral(" messages for ") + sid);
    // A restored window is still read again from the store, which brings in what was stored while
    // the session was closed.
    later(0, [this, sid] {
      if (isOpen(sid)) loadInitialMessages(sid);
    });
    return;
  }
  // Removes an empty entry, if there was one, along with its place in the order.
  cache_.remove(sid);
  cacheOrder_.removeAll(sid);
  core::writeLog(QStringLiteral("🔴 CACHE MISS: full load for ") + sid);
  // After the next frame, so the chat page is laid out before its window is loaded.
  later(0, [this, sid, loadDelayMs] {
    const Json data{{"expected", sid.toStdString()},
                    {"current", state_.messages.currentSessionId.value().toStdString()}};
    if (!isOpen(sid)) {
      messageWindowBreadcrumb(QStringLiteral("postFrameCallback: session changed, skipping load"),
                              data, true);
      return;
    }
    // A delayed load left from an earlier entry must not run beside this one.
    deferredLoadTimer_.cancel();
    if (loadDelayMs <= 0) {
      startFullInitialLoad(sid);
      return;
    }
    // The delay gives the user time to leave, so the session is checked again when the timer
    // fires.
    deferredLoadTimer_.startOnce(loadDelayMs, [this, sid] {
      if (isOpen(sid)) {
        startFullInitialLoad(sid);
        return;
      }
      messageWindowBreadcrumb(
          QStringLiteral("timer: session changed, skipping load"),
          Json{{"expected", sid.toStdString()},
               {"current", state_.messages.currentSessionId.value().toStdString()}},
          true);
    });
  });
}

void ImSessionWindow::restoreWindowFromCache(SessionMessageCache cached) {
  ImMessageState& s = state_.messages;
  s.oldestBound = cached.oldestBound;
  s.newestBound = cached.newestBound;
  s.hasMoreOlder = cached.hasMoreOlder;
  // Loading flags are not part of a saved window: a load that was running when it was saved has
  // nothing to do with the restored one.
  s.hasMoreNewer = false;
  s.loadingOlder = false;
  s.loadingNewer = false;
  s.openList.replaceAll(std::move(cached.messages));
  // After the list is replaced, because the index is built from its rows.
  im_.rebuildMessageIdIndex();
}

void ImSessionWindow::startFullInitialLoad(const QString& sessionId) {
  // Entering cleared another session's rows; what the list holds now reached this session during
  // the load delay (the reconnect's refresh, a push, a send). It stays shown until the window
  // read replaces it in one step, rather than emptying the chat the user is looking at.
  loadRetryTimer_.cancel();
  // A new entry gets the full number of retries. The retry timer calls loadInitialMessages
  // directly and so leaves the count alone.
  loadRetryCount_ = 0;
  loadInitialMessages(sessionId);
}

// Without an id the current session is meant.
void ImSessionWindow::leaveSession(const std::optional<QString>& sessionId) {
  ImMessageState& s = state_.messages;
  const QString sid = text::trimmed(sessionId ? *sessionId : s.currentSessionId.value());
  const QString current = text::trimmed(s.currentSessionId.value());
  messageWindowBreadcrumb(QStringLiteral("leaveSession"),
                          Json{{"leaving", sid.toStdString()},
                               {"current", s.currentSessionId.value().toStdString()},
                               {"match", sid == current}},
                          false);
  im_.stopComposing(sid);
  im_.stopViewing(sid);
  if (!sid.isEmpty()) im_.clearSessionUnread(sid);
  // Leaving a session that is no longer the open one stops its activity and clears its unread
  // count, but must not touch the window of the session opened since.
  if (sid != current) return;
  core::writeLog(QStringLiteral("🟡 _leaveSessionImpl leaving=") + sid +
                 QStringLiteral(" currentMsgs=") + QString::number(s.openList.size()));
  // Saved before the reset, as on entering another session.
  if (!sid.isEmpty() && !s.openList.isEmpty()) saveWindow(sid);
  s.firstWindowLoadingSession = QString();
  deferredLoadTimer_.cancel();
  loadRetryTimer_.cancel();
  im_.cancelMessageChangeSubscription();
  // A load that is still waiting now finds isOpen false and drops its rows.
  s.currentSessionId = QString();
  im_.resetMessageWindow();
  s.openList.clear();
  im_.clearCurrentMessageIdIndex();
}

void ImSessionWindow::beginInitialLoad() {
  // Only the first of several overlapping loads sets the start time, so the staleness limit runs
  // from the oldest.
  if (loadsInFlight_ < 1) loadStartedAt_ = state_.monotonicMs();
  ++loadsInFlight_;
}

void ImSessionWindow::endInitialLoad() {
  // With two loads, the first end goes from 2 to 1 and returns, the second reaches 0 and clears
  // the time. An end that comes after the count was already dropped leaves it at 0, not below.
  if (loadsInFlight_ > 0 && --loadsInFlight_ > 0) return;
  loadsInFlight_ = 0;
  loadStartedAt_ = 0;
}

void ImSessionWindow::endFirstWindowWait(const QString& sessionId) {
  core::Observable<QString>& loading = state_.messages.firstWindowLoadingSession;
  // The mark may already name another session; a late load of the previous one must not end that
  // wait.
  if (!loading.value().isEmpty() && loading.value() == text::trimmed(sessionId))
    loading = QString();
}

// Not a plain query: it also forgets loads that hang. For a load started at 1000 the answer is
// busy up to 9000; at 9001 the count is dropped, and only the quiet time and the cooldown still
// decide.
bool ImSessionWindow::isSessionSyncBusy() {
  const qint64 now = state_.monotonicMs();
  if (loadsInFlight_ > 0) {
    if (loadStartedAt_ <= 0 || now - loadStartedAt_ <= kStaleLoadMs) return true;
    loadsInFlight_ = 0;
    loadStartedAt_ = 0;
  }
  // A tapped notification reloading the session holds the list's refresh back as well.
  return now < quietUntil_ || now < state_.sessions.sessionSyncCooldownUntilMs;
}

// Shows the store's rows first and asks the service afterwards. With rows, the window is up at
// once and reconcile adds to it; with none, loadRemoteFirstWindow has to bring the first page.
// Each way out ends the load count once.
core::Task<void> ImSessionWindow::loadInitialMessages(QString sessionId) {
  co_await core::bindTo(this);
  const QString sid = text::trimmed(sessionId);
  beginInitialLoad();
  const ImTicket ticket = state_.ticket();
  // Taken before the read starts, so that a revoke applied during the read or the warm-up is found
  // in the log.
  const MessageRemovalLog::Mark readSince = MessageRemovalLog::instance().mark();
  auto read = store::LocalDb::getLatestMessageRecords(sid, kFirstWindowRead,
                                                      store::LocalDb::activeUserId());
  core::Outcome<store::LocalDb::Records> rows = co_await std::move(read);
  if (!rows.ok()) {
    report(QStringLiteral("loadInitialMessages: ") + rows.error().message);
    core::writeLog(QStringLiteral("❌ loadInitialMessages error: ") + rows.error().message);
    // A retry is asked for only if the session is still open for the same user; if one is
    // scheduled, the first-window wait goes on until it has run.
    if (!isOpen(sid) || !state_.isSameUser(ticket) || !scheduleInitialLoadRetry(sid))
      endFirstWindowWait(sid);
    endInitialLoad();
    co_return;
  }
  if (!isOpen(sid) || !state_.isSameUser(ticket)) {
    messageWindowBreadcrumb(
        QStringLiteral("loadInitialMessages: session changed during local load"),
        Json{{"expected", sid.toStdString()},
             {"current", state_.messages.currentSessionId.value().toStdString()}},
        true);
    endInitialLoad();
    co_return;
  }
  // Asked now, because the rows are moved away in the next call.
  const bool empty = rows.value().empty();
  auto finish =
      finishInitialLoad(std::move(rows).value(), QStringLiteral("local_snapshot"), sid, readSince);
  co_await std::move(finish);
  // Checked again, since the warm-up inside finishInitialLoad is a wait of its own.
  if (isOpen(sid) && state_.isSameUser(ticket)) {
    if (empty) {
      // Not waited for: the load count ends here, while the first-window mark stays until the
      // service's answer has been dealt with.
      loadRemoteFirstWindow(sid);
    } else {
      endFirstWindowWait(sid);
      reconcile(sid);
    }
  }
  endInitialLoad();
}

// Runs behind a window that is already shown, so its failure is reported and logged but starts no
// retry.
core::Task<void> ImSessionWindow::reconcile(QString sessionId) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  // The service's newest messages reach the window through the change bus.
  auto fetch = fetchRemoteHistory(kFirstWindowSize, sessionId, std::nullopt, true);
  const std::optional<HistoryLoadResult> result = co_await std::move(fetch);
  // A store that held only the newest messages (a refresh, a pull) gave a short window; the
  // service tells whether older history is there to page back into.
  if (result && !result->failed) {
    // Only ever raises the flag. A "no more" from the service does not take back what the store
    // read found.
    if (result->hasMore && isOpen(sessionId) && state_.isSameUser(ticket))
      state_.messages.hasMoreOlder = true;
    co_return;
  }
  const QString error = QStringLiteral("history request failed for ") + sessionId;
  report(error);
  core::writeLog(QStringLiteral("Session history reconcile backfill error: ") + error);
}

core::Task<void> ImSessionWindow::loadRemoteFirstWindow(QString sessionId) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const MessageRemovalLog::Mark readSince = MessageRemovalLog::instance().mark();
  // Not announced on the bus: the rows are read back from the store below and reach the list in
  // one step.
  auto fetch = fetchRemoteHistory(kFirstWindowSize, sessionId, std::nullopt, false);
  const std::optional<HistoryLoadResult> result = co_await std::move(fetch);
  if (!isOpen(sessionId) || !state_.isSameUser(ticket)) co_return;
  // An absent result, such as for a missing service, is treated like a failed request and retried.
  if (!result || result->failed) {
    if (!scheduleInitialLoadRetry(sessionId)) endFirstWindowWait(sessionId);
    co_return;
  }
  // Reading the store rather than using the page also brings in messages stored by other paths
  // during the fetch.
  auto read = store::LocalDb::getLatestMessageRecords(sessionId, kFirstWindowRead,
                                                      store::LocalDb::activeUserId());
  core::Outcome<store::LocalDb::Records> rows = co_await std::move(read);
  if (!isOpen(sessionId) || !state_.isSameUser(ticket)) co_return;
  if (!rows.ok()) {
    report(QStringLiteral("loadRemoteFirstWindow: ") + rows.error().message);
    core::writeLog(QStringLiteral("❌ loadRemoteFirstWindow error: ") + rows.error().message);
    if (!scheduleInitialLoadRetry(sessionId)) endFirstWindowWait(sessionId);
    co_return;
  }
  auto finish = finishInitialLoad(std::move(rows).value(), QStringLiteral("backfill_reload"),
                                  sessionId, readSince, result->hasMore);
  co_await std::move(finish);
  endFirstWindowWait(sessionId);
}

// Replaces the list with the rows read, without losing what the read could not contain. Everything
// after the warm-up runs without another wait, so list, index and anchors change together as seen
// from other coroutines on this thread.
core::Task<void> ImSessionWindow::finishInitialLoad(std::vector<MessageModel> rows, QString phase,
                                                    QString sessionId,
                                                    MessageRemovalLog::Mark readSince,
                                                    bool olderOnService) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const std::size_t dbCount = rows.size();
  // More rows than kFirstWindowSize prove that the store holds older history; the first row is
  // then dropped, having served as that proof.
  const bool hasMore = dbCount > std::size_t(kFirstWindowSize);
  if (hasMore) rows.erase(rows.begin());
  // Only the part needed for the first showing is warmed up here, since the window waits for it.
  auto warm = warmUp_(contentsOf(rows), kWarmUpBeforeShow);
  co_await std::move(warm);
  // The window belongs to the session (and user) it was read for.
  if (!isOpen(sessionId) || !state_.isSameUser(ticket)) co_return;
  // A message revoked while the window was read or warmed up stays out of it.
  MessageRemovalLog::instance().dropRemovedSince(rows, readSince);

  ImMessageState& s = state_.messages;
  // A stored final message ends its stream. Done before the placeholders are gathered, so that a
  // finished one is not taken for live.
  for (const MessageModel& m : rows)
    if (m.msgType != 4) im_.forgetStreamingMessage(m.msgId);
  // Gathers what must outlive replaceAll: placeholders in the list, those only in the index, then
  // newer finished messages. keptIds keeps each id from entering twice.
  QList<MessageModel> kept;
  QSet<QString> keptIds;
  for (const MessageModel& m : s.openList.items()) {
    if (m.msgType != 4 || m.msgId.isEmpty() || m.sessionId != sessionId) continue;
    kept << m;
    keptIds.insert(m.msgId);
  }
  for (const MessageModel& m : s.placeholderIndex) {
    if (m.msgId.isEmpty() || m.sessionId != sessionId || keptIds.contains(m.msgId)) continue;
    kept << m;
  }
  // A message newer than the newest row read came into the list while the rows were read and
  // warmed up (a stream that finished meanwhile, a pushed message): the read cannot have it. After
  // an empty read, every message of the session in the list came that way.
  {
    const MessageModel* newestRead =
        rows.empty() ? nullptr
                     : &*std::max_element(rows.begin(), rows.end(),
                                          [](const MessageModel& a, const MessageModel& b) {
                                            return compareMessages(a, b) < 0;
                                          });
    QSet<QString> readIds;
    for (const MessageModel& m : rows)
      if (!m.msgId.isEmpty()) readIds.insert(m.msgId);
    for (const MessageModel& m : s.openList.items()) {
      if (m.msgType == 4 || m.msgId.isEmpty() || m.sessionId != sessionId) continue;
      if (readIds.contains(m.msgId) || keptIds.contains(m.msgId)) continue;
      // If the read ends at message 50, a list message that sorts after it is kept. One at or
      // before that place but missing from the read is left out: for that stretch the store
      // decides.
      if (newestRead && compareMessages(m, *newestRead) <= 0) continue;
      kept << m;
      keptIds.insert(m.msgId);
    }
  }
  // The count and the remaining texts are taken before the rows are moved into the list.
  const qsizetype shown = qsizetype(rows.size());
  QStringList later30;
  if (rows.size() > std::size_t(kWarmUpBeforeShow))
    later30 = contentsOf(rows, std::size_t(kWarmUpBeforeShow));
  s.openList.replaceAll(QList<MessageModel>(std::make_move_iterator(rows.begin()),
                                            std::make_move_iterator(rows.end())));
  messageWindowBreadcrumb(QStringLiteral("loadInitialMessages complete"),
                          Json{{"session_id", sessionId.toStdString()},
                               {"msg_count", shown},
                               {"db_count", dbCount},
                               {"remote_sync_failed", false},
                               {"remote_sync_skipped", false},
                               {"phase", phase.toStdString()}},
                          shown == 0);
  // Must come before the two reinserts, which ask this index whether a message is already in the
  // window.
  im_.rebuildMessageIdIndex();
  reinsertLivePlaceholders(sessionId);
  reinsertKeptPlaceholders(kept, sessionId);
  // After the reinserts, so that the anchors take the added messages into account.
  im_.recomputeWindowAnchors();
  // The service's first page is smaller than a window (it sends at most 100): the store then
  // runs short of the window while the service still holds older history.
  s.hasMoreOlder = hasMore || olderOnService;
  s.hasMoreNewer = false;
  im_.reportSessionRead(sessionId);
  if (!later30.isEmpty()) {
    // The rest is warmed up once the window stands, and nobody waits for it.
    later(0, [this, texts = std::move(later30)] { warmUp_(texts, kWarmUpAfterShow); });
  }
  // Only a window with rows wins the retries back; after an empty one the count goes on.
  if (shown > 0) loadRetryCount_ = 0;
}

// Puts back placeholders whose stream still runs. They are sorted first, as the index need not
// hold them in message order.
void ImSessionWindow::reinsertLivePlaceholders(const QString& sessionId) {
  const ImMessageState& s = state_.messages;
  if (s.placeholderIndex.isEmpty()) return;
  QList<MessageModel> live;
  for (const MessageModel& m : s.placeholderIndex)
    if (m.sessionId == sessionId && s.streamingMessageIds.contains(m.msgId)) live << m;
  std::sort(live.begin(), live.end(),
            [](const MessageModel& a, const MessageModel& b) { return compareMessages(a, b) < 0; });
  for (const MessageModel& m : live)
    if (!state_.messages.messageIdIndex.contains(m.msgId)) im_.upsertCurrentMessage(m);
}

void ImSessionWindow::reinsertKeptPlaceholders(const QList<MessageModel>& kept,
                                               const QString& sessionId) {
  for (const MessageModel& m : kept) {
    const ImMessageState& s = state_.messages;
    if (m.sessionId != sessionId || s.messageIdIndex.contains(m.msgId)) continue;
    // A message may have come back from the store under another msgId than the copy in the list;
    // the shared client id shows it is the same one.
    if (m.clientMsgId && !m.clientMsgId->isEmpty() && s.clientIdIndex.contains(*m.clientMsgId))
      continue;
    im_.upsertCurrentMessage(m);
  }
}

// Returns false once kInitialLoadRetries is used up, and the callers then end the first-window
// wait. Both the store's failures and the service's draw on the same count.
bool ImSessionWindow::scheduleInitialLoadRetry(const QString& sessionId) {
  if (loadRetryCount_ >= kInitialLoadRetries) {
    core::writeLog(QStringLiteral("⚠️ 初始消息加载重试已达上限 (") +
                   QString::number(loadRetryCount_) + QStringLiteral("/") +
                   QString::number(kInitialLoadRetries) + QStringLiteral(")，放弃重试 session=") +
                   sessionId);
    return false;
  }
  ++loadRetryCount_;
  core::writeLog(QStringLiteral("🔄 安排初始消息加载重试 第") + QString::number(loadRetryCount_) +
                 QStringLiteral("次 session=") + sessionId);
  loadRetryTimer_.startOnce(kInitialLoadRetryDelayMs, [this, sessionId] {
    if (isOpen(sessionId)) loadInitialMessages(sessionId);
  });
  return true;
}

// No value means nothing was asked: an empty session id, a limit below 1, or no service. Otherwise
// the result tells whether older history remains and whether the request or its store write
// failed.
core::Task<std::optional<HistoryLoadResult>>
ImSessionWindow::fetchRemoteHistory(int limit, QString sessionId, std::optional<QString> beforeId,
                                    bool announce) {
  co_await core::bindTo(this);
  const QString sid = text::trimmed(sessionId);
  if (sid.isEmpty() || limit <= 0) co_return std::nullopt;
  // A QPointer turns null when the service is destroyed, so the loop can check it again after each
  // wait.
  QPointer<SessionService> service = findSessionService(im_.registry());
  if (!service) co_return std::nullopt;
  const ImTicket ticket = state_.ticket();
  // The pages are stored for the user signed in when the fetch began, never for a later one.
  const std::optional<QString> forUser = store::LocalDb::activeUserId();
  std::optional<QString> before;
  if (beforeId) before = text::trimmed(*beforeId);
  const MessageRemovalLog& removals = MessageRemovalLog::instance();
  // Goes on only past empty pages. An empty page that says there is more and names "m40" leads to
  // a request before m40; a page with messages ends the fetch.
  for (int request = 0; request < kHistoryRequestsPerFetch; ++request) {
    if (!service) co_return HistoryLoadResult{true, true};
    // The page may have been read at the service before a revoke that this device applied
    // while it travelled: such a message is neither stored again nor shown again.
    const MessageRemovalLog::Mark readSince = removals.mark();
    auto fetch = ApiService(*service).fetchMessageHistory(before, limit, sid);
    MessageHistoryPage page = co_await std::move(fetch);
    if (page.code != 0) co_return HistoryLoadResult{true, true};
    if (!page.messages.empty()) {
      removals.dropRemovedSince(page.messages, readSince);
      // Every message of the page was revoked meanwhile: nothing to write, but no failure either.
      if (page.messages.empty()) co_return HistoryLoadResult{page.hasMore, false};
      // Upserted: a stored message keeps the delivery state that history rows do not carry.
      auto write = store::LocalDb::batchUpsertMessages(
          page.messages, QStringLiteral("batchUpsertMessages(/messages/history)"), forUser);
      const core::Outcome<int> stored = co_await std::move(write);
      if (!stored.ok()) {
        report(QStringLiteral("fetchRemoteHistory: ") + stored.error().message);
        core::writeLog(QStringLiteral("❌ History store error: ") + stored.error().message);
        co_return HistoryLoadResult{true, true};
      }
      // One removed during the write was deleted after it; the list must not get it either.
      removals.dropRemovedSince(page.messages, readSince);
      // The pages are stored for the earlier user in any case, but the list now belongs to whoever
      // is signed in.
      if (announce && state_.isSameUser(ticket)) emitLocalMessagesInserted(sid, page.messages);
      co_return HistoryLoadResult{page.hasMore, false};
    }
    if (!page.hasMore) co_return HistoryLoadResult{false, false};
    const QString next = text::trimmed(page.nextBeforeId);
    // Without a new position the next request would ask for the same page again.
    if (next.isEmpty() || (before && next == *before)) break;
    before = next;
  }
  // The requests ran out on empty pages: older history is still reported, so that a later fetch
  // may look for it.
  co_return HistoryLoadResult{true, false};
}

// Rows without an id are not listed in `ids`, yet they travel along in `rows` and count for the
// newest time. If no row has an id, nothing is announced.
void ImSessionWindow::emitLocalMessagesInserted(const QString& sessionId,
                                                const std::vector<Json>& rows) {
  QStringList ids;
  qint64 newest = 0;
  for (const Json& row : rows) {
    const QString id = text::trimmed(json::textForm(json::field(row, "msg_id")));
    if (!id.isEmpty()) ids << id;
    newest = std::max(newest,
                      json::normalizeEpochMillis(json::toIntLoose(json::field(row, "created_at"))));
  }
  if (ids.isEmpty()) return;
  LocalMessageChangeBus::instance().emitChange(LocalMessagesInserted{sessionId, ids, newest, rows});
}

core::Task<void> ImSessionWindow::refreshActiveSessionHistoryOnReconnect() {
  co_await core::bindTo(this);
  const QString sid = text::trimmed(state_.messages.currentSessionId.value());
  if (sid.isEmpty()) co_return;
  // The newest messages reach the window through the change bus. The result is not looked at, so a
  // failed fetch leaves the window as it is.
  auto fetch = fetchRemoteHistory(40, sid, std::nullopt, true);
  co_await std::move(fetch);
}

void ImSessionWindow::cancelWindowTimers() {
  deferredLoadTimer_.cancel();
  loadRetryTimer_.cancel();
}

// Drops everything tied to the state before the reset, so that no saved window is restored
// afterwards. A load that still ends later finds the count at 0 and leaves it there.
void ImSessionWindow::onRuntimeStateReset() {
  cancelWindowTimers();
  cache_.clear();
  cacheOrder_.clear();
  loadRetryCount_ = 0;
  loadsInFlight_ = 0;
  loadStartedAt_ = 0;
  quietUntil_ = 0;
  state_.messages.firstWindowLoadingSession = QString();
}

// Stops only the timers, so that no delayed load or retry starts while the service closes; the
// cached windows stay.
void ImSessionWindow::onServiceClosing() {
  cancelWindowTimers();
}

} // namespace yorb::im
