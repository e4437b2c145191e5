#pragma once

// Entering and leaving the open session: the per-session window cache, the first-window load
// from the store with its reconcile against the service's history, its retries, and the remote
// history fetch that paging, the post-auth refresh and push taps share.

#include "core/async/Task.h"
#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"
#include "im/messages/ImMessageState.h"
#include "im/messages/MessageRemovalLog.h"
#include "records/MessageModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::im {

// The window of a session left earlier.
struct SessionMessageCache {
  QList<MessageModel> messages;
  std::optional<MessageWindowBound> oldestBound;
  std::optional<MessageWindowBound> newestBound;
  bool hasMoreOlder = true;
};

// The first window: the 120 newest stored messages (121 read to know whether more exist).
inline constexpr int kFirstWindowSize = 120;
inline constexpr int kFirstWindowRead = kFirstWindowSize + 1;
inline constexpr int kInitialLoadRetries = 3;
inline constexpr qint64 kInitialLoadRetryDelayMs = 2000;
inline constexpr qint64 kEnterQuietMs = 3000;
// Windows of this many sessions left most recently are kept; the least recently left go first.
inline constexpr int kWindowCacheSessions = 40;
// Contents whose prepared texts are brought into memory before and after the window is shown.
inline constexpr int kWarmUpBeforeShow = 30;
inline constexpr int kWarmUpAfterShow = 80;
// Remote history pages followed past pages with nothing storable.
inline constexpr int kHistoryRequestsPerFetch = 5;

class ImSessionWindow : public ImPart {
public:
  // Brings stored prepared texts of message contents into memory (the Markdown pipeline's).
  using WarmUp = std::function<core::Task<void>(QStringList texts, int limit)>;

  ImSessionWindow(ImService& im, ImState& state);

  void enterSession(const QString& sessionId, qint64 loadDelayMs);
  void leaveSession(const std::optional<QString>& sessionId);
  core::Task<void> loadInitialMessages(QString sessionId);
  core::Task<std::optional<HistoryLoadResult>>
  fetchRemoteHistory(int limit, QString sessionId, std::optional<QString> beforeId, bool announce);
  // False when the retries are used up and none was scheduled.
  bool scheduleInitialLoadRetry(const QString& sessionId);
  void emitLocalMessagesInserted(const QString& sessionId, const std::vector<nlohmann::json>& rows);
  core::Task<void> refreshActiveSessionHistoryOnReconnect();
  bool isSessionSyncBusy();

  void setWarmUp(WarmUp warmUp) { warmUp_ = std::move(warmUp); }
  bool hasCachedWindow(const QString& sessionId) const { return cache_.contains(sessionId); }
  int cachedWindowCount() const { return int(cache_.size()); }
  int loadRetryCount() const { return loadRetryCount_; }
  int loadsInFlight() const { return loadsInFlight_; }

  void onRuntimeStateReset() override;
  void onServiceClosing() override;

private:
  void saveWindow(const QString& sessionId);
  void restoreWindowFromCache(SessionMessageCache cached);
  void startFullInitialLoad(const QString& sessionId);
  core::Task<void> loadRemoteFirstWindow(QString sessionId);
  core::Task<void> reconcile(QString sessionId);
  // Publishes rows read since `readSince`, leaving out what was removed after it.
  // `olderOnService`: the service said it holds history older than what it gave.
  core::Task<void> finishInitialLoad(std::vector<MessageModel> rows, QString phase,
                                     QString sessionId, MessageRemovalLog::Mark readSince,
                                     bool olderOnService = false);
  void beginInitialLoad();
  void endInitialLoad();
  // The session's first window is no longer awaited: what it shows now is what it has.
  void endFirstWindowWait(const QString& sessionId);
  void reinsertLivePlaceholders(const QString& sessionId);
  void reinsertKeptPlaceholders(const QList<MessageModel>& kept, const QString& sessionId);
  void cancelWindowTimers();
  bool isOpen(const QString& sessionId) const;
  // Runs `fire` after `delayMs` on the service's clock unless this part is gone by then.
  void later(qint64 delayMs, std::function<void()> fire);

  WarmUp warmUp_;
  ImTimer deferredLoadTimer_;
  ImTimer loadRetryTimer_;
  int loadRetryCount_ = 0;
  int loadsInFlight_ = 0;
  qint64 loadStartedAt_ = 0;
  qint64 quietUntil_ = 0;
  QHash<QString, SessionMessageCache> cache_;
  QStringList cacheOrder_; // least recently saved first
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A "msg_window" breadcrumb for the crash-report service: the message, then its data.
void messageWindowBreadcrumb(const QString& message, const nlohmann::json& data, bool warning);

} // namespace yorb::im
