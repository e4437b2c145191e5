#pragma once

// LocalDb: the signed-in user's SQLite store, one file per user in the profile's databases folder.
//
// Every operation is a job on the one database thread (DbWorker); its FIFO queue is the
// process-wide lock, so jobs run one at a time in call order, for every user and operation.
// Each job carries the user it was queued for: when another user has become active by the time it
// runs, it is dropped (it gives none) and never touches the other user's file.
//
// An action runs on the database thread with the open SqliteDatabase; it may throw DbError (or
// any std::exception), which reaches the caller as the error of the returned Outcome. An action
// must not queue another store job: it would wait for its own end (such a job is refused).
// Results arrive on the thread that awaits them, after the job (and its commit) has ended.

#include "core/async/Awaiters.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/async/ThreadHandoff.h"
#include "store/LocalSearchHits.h"
#include "store/SessionDelta.h"
#include "store/SqliteDatabase.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace yorb::im {
struct MessageModel;
} // namespace yorb::im

namespace yorb::store {

// Row counts in this order: sessions, messages, users.
struct LocalDbCounts {
  qint64 sessions = 0;
  qint64 messages = 0;
  qint64 users = 0;
  bool operator==(const LocalDbCounts&) const = default;
};

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// The value a job gives: a void action gives true ("it ran").
template <class R> using JobValue = std::conditional_t<std::is_void_v<R>, bool, R>;

template <class F> using ActionResult = std::invoke_result_t<F&, SqliteDatabase&>;

} // namespace detail

class LocalDb {
public:
  LocalDb() = delete;

  // Resolves and creates the databases folder of the running profile; nothing once done.
  static core::Task<core::Outcome<bool>> initDatabaseFactory();
  // The databases folder; the state error "LocalDb database factory is not initialized." before
  // the first successful initDatabaseFactory.
  static core::Outcome<QString> databaseFactory();
  // The folder for the running profile: "databases" in the application-support folder for the
  // profile "default", in "profiles/<name>" for any other. Created with its parents.
  static core::Outcome<QString> resolveDatabasesFolder();

  // A user id becomes part of a file name: it must match ^[A-Za-z0-9_-]{1,64}$.
  static bool isValidUserId(const QString& userId);
  // "yorb_user_<id>.db" in the databases folder; fails before the folder is known or for an
  // invalid id.
  static core::Outcome<QString> databaseFilePath(const QString& userId);

  // Whether the user's database was found damaged and replaced by a fresh one since the last call
  // for them; the mark is taken. The history went with the file, not the user's place in the
  // service's inbox: the chat service keeps its stored cursor over the fresh store.
  static bool takeStoreReplaced(const QString& userId);

  // The user the next job is queued for: the id of the last switchUser call.
  static std::optional<QString> activeUserId();

  // Closes the open file and opens the user's (none: nobody). Queued like every job. The same id
  // as the active one does nothing (gives false). An id that is not a plain file name is refused:
  // the result is an error and no user is active afterwards, so nobody's data is written anywhere.
  static core::Task<core::Outcome<bool>> switchUser(std::optional<QString> userId);

  // Runs `action()` under the lock.
  template <class F>
  static core::Task<core::Outcome<detail::JobValue<std::invoke_result_t<F&>>>>
  runSerialized(QString opName, F action) {
    using R = std::invoke_result_t<F&>;
    return queue<detail::JobValue<R>>(std::move(opName), [action = std::move(action)]() mutable {
      if constexpr (std::is_void_v<R>) {
        action();
        return true;
      } else {
        return action();
      }
    });
  }

  // Runs `action(db)` on the active user's database; none when no user is active or the job's
  // user is no longer the active one. `forUser` binds the job to a user captured earlier (work
  // that awaited something); by default it is bound to activeUserId() at the call.
  template <class F>
  static core::Task<core::Outcome<std::optional<detail::JobValue<detail::ActionResult<F>>>>>
  withDatabase(QString opName, F action, std::optional<QString> forUser = std::nullopt) {
    using R = detail::ActionResult<F>;
    using V = detail::JobValue<R>;
    std::optional<QString> user = forUser ? std::move(forUser) : activeUserId();
    return queue<std::optional<V>>(
        opName,
        [user = std::move(user), opName, action = std::move(action)]() mutable -> std::optional<V> {
          SqliteDatabase* db = databaseForJob(user, opName);
          if (!db) return std::nullopt;
          if constexpr (std::is_void_v<R>) {
            action(*db);
            return true;
          } else {
            return action(*db);
          }
        });
  }

  // withDatabase with none (and an action's own none) replaced by `fallback`.
  template <class F, class T>
  static core::Task<core::Outcome<T>> readOr(QString opName, F action, T fallback,
                                             std::optional<QString> forUser = std::nullopt) {
    // Tasks and lambdas are named locals before co_await: GCC 12 miscompiles a lambda that
    // captures a coroutine parameter inside a co_await expression (the parameter is freed twice).
    auto job = withDatabase(std::move(opName), std::move(action), std::move(forUser));
    auto out = co_await std::move(job);
    if (!out.ok()) co_return core::Outcome<T>::fromError(out.error());
    auto value = std::move(out).value();
    if (!value) co_return core::Outcome<T>::success(std::move(fallback));
    if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(*value)>>::value) {
      if (!*value) co_return core::Outcome<T>::success(std::move(fallback));
      co_return core::Outcome<T>::success(T(std::move(**value)));
    } else {
      co_return core::Outcome<T>::success(T(std::move(*value)));
    }
  }

  // (0, 0, 0) when no user is active.
  static core::Task<core::Outcome<LocalDbCounts>> tableCounts();

  // The highest inbox_seq of the stored messages; 0 when there is none, no user is active or the
  // value is no integer (logged).
  static core::Task<core::Outcome<qint64>> getMaxInboxSeq();

  // Drops and recreates every table and index of the open database in one transaction.
  static core::Task<core::Outcome<bool>> recreateSchema();

  // Inserts or updates the message's row by `msg_id`; true when a row was written. A map without
  // a `msg_id` (or with a blank one) writes nothing.
  static core::Task<core::Outcome<bool>>
  upsertMessage(nlohmann::json map, QString opName = QStringLiteral("upsertMessage"),
                std::optional<QString> forUser = std::nullopt);

  // Stores the messages in one transaction, replacing rows with the same `msg_id` whole; gives the
  // number of rows stored. An empty list does no database work. A map that cannot be turned into
  // a row is skipped and logged; the rest of the batch is stored.
  static core::Task<core::Outcome<int>>
  batchInsertMessages(std::vector<nlohmann::json> maps,
                      QString opName = QStringLiteral("batchInsertMessages"),
                      std::optional<QString> forUser = std::nullopt);

  // Local search: any of the terms (trimmed, blank and case-repeated ones dropped) as a LIKE
  // pattern; at most 200 results; an empty list with no terms or no user.
  static core::Task<core::Outcome<std::vector<nlohmann::json>>>
  searchSessionRows(QStringList terms);
  static core::Task<core::Outcome<std::vector<LocalSessionHit>>> searchSessions(QStringList terms);
  static core::Task<core::Outcome<std::vector<LocalMessageHit>>> searchMessages(QStringList terms);

  // ---- Sessions (LocalDbSessions.cpp) ----
  // Reads give their empty value and writes do nothing when no user is active. `forUser` binds
  // the job to the user captured when the calling work began.
  using Rows = std::vector<nlohmann::json>;
  using ForUser = std::optional<QString>;

  // Every `sessions` row, ordered "is_pinned DESC, pinned_at DESC, updated_at DESC".
  static core::Task<core::Outcome<Rows>> loadSessionRows(ForUser forUser = std::nullopt);
  // For every session of `messages`, the row of its newest previewable message (neither of type
  // 4 nor holding a card link), by session id; an empty session id is left out.
  static core::Task<core::Outcome<QMap<QString, nlohmann::json>>>
  loadLatestPreviewMessages(ForUser forUser = std::nullopt);
  // The map's values (normalizeSessionRow) laid over the stored row, in one transaction; an
  // empty trimmed id writes nothing (false).
  static core::Task<core::Outcome<bool>> upsertSessionRow(nlohmann::json map,
                                                          ForUser forUser = std::nullopt);
  // Many rows as upsertSessionRow writes each, in one transaction: a page of the session list is
  // one write, not one per session. The rows before the first that does not normalise are
  // written and its error returned; the count written otherwise.
  static core::Task<core::Outcome<int>> upsertSessionRows(std::vector<nlohmann::json> maps,
                                                          ForUser forUser = std::nullopt);
  // Both ids trimmed and non-empty: sets peer id and type, and the nickname when it is not blank.
  static core::Task<core::Outcome<bool>> updateSessionPeerIdentity(QString sessionId,
                                                                   QString peerId, QString nickname,
                                                                   qint64 peerType,
                                                                   ForUser forUser = std::nullopt);
  // The row only; the session's messages stay.
  static core::Task<core::Outcome<bool>> deleteSessionRow(QString sessionId,
                                                          ForUser forUser = std::nullopt);
  // The row and the session's messages, in one transaction.
  static core::Task<core::Outcome<bool>> deleteSessionWithMessages(QString sessionId,
                                                                   ForUser forUser = std::nullopt);
  // Raises `updated_at` and `last_message_time` to the time (seconds scaled) only when both
  // stored times are older or absent; a time of 0 or less does nothing.
  static core::Task<core::Outcome<bool>> bumpSessionActivity(QString sessionId, qint64 time,
                                                             ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<std::optional<nlohmann::json>>>
  getSessionRecord(QString sessionId, ForUser forUser = std::nullopt);
  // The newest `limit` messages that are not of type 4, oldest first; `created_at` in ms. A
  // stored time or type that is no integer fails with "<label> must be integer number".
  static core::Task<core::Outcome<Rows>> getLatestMessages(QString sessionId, int limit,
                                                           ForUser forUser = std::nullopt);
  // The newest message that is neither of type 4 nor holds a card link, `created_at` in ms.
  static core::Task<core::Outcome<std::optional<nlohmann::json>>>
  getLatestPreviewableMessage(QString sessionId, ForUser forUser = std::nullopt);
  // One transaction: a missing row is created, a stored one takes the times (also backwards),
  // the content when not empty, the type, the peer when it has none, and the unread increment.
  static core::Task<core::Outcome<bool>>
  batchApplySessionDeltas(QMap<QString, SessionDelta> deltas, QHash<QString, QString> sessionTypes,
                          ForUser forUser = std::nullopt);
  // The row of a session that got a message: created when missing, else its times move to the
  // message (also backwards), its preview when not empty, its type when not blank and its peer
  // when it has none.
  static core::Task<core::Outcome<bool>>
  upsertSessionForMessage(QString sessionId, QString preview, qint64 time, QString peerId,
                          qint64 peerType, QString sessionType, ForUser forUser = std::nullopt);
  // Adds 1 to the stored unread count (a missing count counts as 0).
  static core::Task<core::Outcome<bool>> incrementUnread(QString sessionId,
                                                         ForUser forUser = std::nullopt);

  // ---- Session headers (LocalDbSessionHeaders.cpp) ----
  // Each in one transaction. A missing row is inserted as a header row (empty peer, not pinned,
  // not muted, no unread, `updated_at` now); an empty trimmed id writes nothing (false).
  // The title, and the type when it is not blank.
  static core::Task<core::Outcome<bool>> upsertSessionHeaderRow(QString sessionId, QString title,
                                                                QString type,
                                                                ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<bool>> setSessionMutedRow(QString sessionId, bool muted,
                                                            ForUser forUser = std::nullopt);
  // Pinning stores the time (seconds scaled); unpinning stores 0.
  static core::Task<core::Outcome<bool>> setSessionPinnedRow(QString sessionId, bool pinned,
                                                             qint64 pinnedAt,
                                                             ForUser forUser = std::nullopt);

  // ---- Unread counts and mentions (LocalDbUnread.cpp) ----
  static core::Task<core::Outcome<bool>> clearSessionUnread(QString sessionId,
                                                            ForUser forUser = std::nullopt);
  // An empty trimmed id writes nothing; a negative count is stored as 0.
  static core::Task<core::Outcome<bool>> setUnreadCount(QString sessionId, qint64 count,
                                                        ForUser forUser = std::nullopt);
  // One transaction: every count becomes 0, then each positive count of the map is set, on a
  // placeholder row for a session that has none.
  static core::Task<core::Outcome<bool>> replaceUnreadCounts(QMap<QString, qint64> counts,
                                                             ForUser forUser = std::nullopt);
  // The highest numeric `msg_id` among the session's messages without a local sequence; empty
  // when there is none.
  static core::Task<core::Outcome<QString>>
  getLatestServerMessageId(QString sessionId, ForUser forUser = std::nullopt);
  // The sessions among those with a positive count whose `count` newest messages from others
  // hold one whose `extra.mention_user_ids` names the user.
  static core::Task<core::Outcome<QSet<QString>>>
  findSessionsWithUnreadMentions(QMap<QString, qint64> unreadCounts, QString userId,
                                 ForUser forUser = std::nullopt);
  // ---- Messages by id (LocalDbMessages.cpp) ----
  // One stored row by server id; none when there is none, the id is blank or no user is active.
  static core::Task<core::Outcome<std::optional<nlohmann::json>>>
  getMessageByMsgId(QString msgId, ForUser forUser = std::nullopt);
  // Deletes the row; false when nothing was deleted (or the id is blank).
  static core::Task<core::Outcome<bool>> deleteMessageByMsgId(QString msgId,
                                                              ForUser forUser = std::nullopt);
  // ---- Agent delivery statuses (LocalDbDeliveryStatus.cpp) ----
  // Sets `agent_delivery_status` of the message; ids and statuses are trimmed, a pair with an
  // empty one is skipped. The batch writes every pair in list order in one transaction. Nothing
  // happens without an open database (false).
  static core::Task<core::Outcome<bool>> updateAgentDeliveryStatus(QString msgId, QString status,
                                                                   ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<bool>>
  updateAgentDeliveryStatusBatch(QList<QPair<QString, QString>> updates,
                                 ForUser forUser = std::nullopt);
  // The newest 30 stored messages of the session, placeholders included, oldest first
  // (sortMessageRows); a stored time or type that is no integer fails the read.
  static core::Task<core::Outcome<Rows>> getRecentMessageRows(QString sessionId,
                                                              ForUser forUser = std::nullopt);

  // ---- The outbox (LocalDbOutbox.cpp) ----
  // Rows of messages sent from this device carry the client message id in `local_seq` until the
  // acknowledgement.
  // A plain insert of the row form (toMessageRow): a stored row with the same `msg_id` fails it.
  static core::Task<core::Outcome<bool>> insertMessageRow(nlohmann::json map,
                                                          ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<std::optional<nlohmann::json>>>
  getMessageByLocalSeq(QString clientMsgId, ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<bool>>
  updateMessageStatusByLocalSeq(QString clientMsgId, QString status,
                                ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<bool>> deleteMessageByLocalSeq(QString clientMsgId,
                                                                 ForUser forUser = std::nullopt);
  // The delete of the row of `clientMsgId` and the insert of `map` in one transaction: when the
  // insert fails the old row stays.
  static core::Task<core::Outcome<bool>>
  replaceMessageByLocalSeq(QString clientMsgId, nlohmann::json map, ForUser forUser = std::nullopt);
  // Rows with a client id and status "sending", oldest first, at most 200.
  static core::Task<core::Outcome<Rows>> getPendingOutboundRows(ForUser forUser = std::nullopt);
  // One transaction: when no row holds the server id, the stub takes it ("success", the inbox
  // sequence, `local_seq` NULL and, when positive, the created time scaled from seconds); else the
  // stub is deleted, as the service's copy stands for it.
  static core::Task<core::Outcome<bool>> updateAckMsg(QString clientMsgId, QString serverMsgId,
                                                      qint64 inboxSeq, qint64 createdAt,
                                                      ForUser forUser = std::nullopt);

  // ---- The open session's window and history (LocalDbMessageWindow.cpp) ----
  // Read straight into records, oldest first (created_at, then msg_id as text), without type-4
  // placeholders; an unreadable row fails the read with the message reader's text.
  using Records = std::vector<im::MessageModel>;
  // The newest `limit` messages of the session.
  static core::Task<core::Outcome<Records>> getLatestMessageRecords(QString sessionId, int limit,
                                                                    ForUser forUser = std::nullopt);
  // Up to `limit` messages after / before the keyset position (created_at scaled from seconds,
  // then msg_id compared as text).
  static core::Task<core::Outcome<Records>> queryMessagesAfter(QString sessionId, qint64 createdAt,
                                                               QString msgId, int limit,
                                                               ForUser forUser = std::nullopt);
  static core::Task<core::Outcome<Records>> queryMessagesBefore(QString sessionId, qint64 createdAt,
                                                                QString msgId, int limit,
                                                                ForUser forUser = std::nullopt);
  // batchInsertMessages for rows that carry only some columns (history pages): a stored row with
  // the same `msg_id` keeps the columns the map does not carry (its status, delivery state, local
  // and inbox sequence).
  static core::Task<core::Outcome<int>>
  batchUpsertMessages(std::vector<nlohmann::json> maps,
                      QString opName = QStringLiteral("batchUpsertMessages"),
                      std::optional<QString> forUser = std::nullopt);

private:
  // Database thread: the open database for a job queued for `user`; null when nobody is active or
  // another user is. Opens the file on first use; throws DbError when it cannot.
  static SqliteDatabase* databaseForJob(const std::optional<QString>& user, const QString& opName);
  static bool onDatabaseThread();
  static void post(std::function<void()> job);

  template <class V, class Body>
  static core::Task<core::Outcome<V>> queue(QString opName, Body body) {
    if (onDatabaseThread()) co_return refusedNested<V>(opName);
    auto ends = core::makeHandoff<core::Outcome<V>>();
    // Only the job holds the action (and the data it carries), so that both are freed on the
    // database thread, not in this frame on the caller's thread. A job dropped unrun sends none.
    struct Job {
      core::HandoffSender<core::Outcome<V>> sender;
      Body body;
    };
    post([job = std::make_shared<Job>(Job{std::move(ends.first), std::move(body)})] {
      try {
        job->sender.send(core::Outcome<V>::success(job->body()));
      } catch (const std::exception& e) {
        job->sender.send(core::Outcome<V>::failure(QString::fromUtf8(e.what())));
      } catch (...) {
        job->sender.send(core::Outcome<V>::failure(QStringLiteral("unknown error")));
      }
    });
    auto ended = co_await std::move(ends.second);
    if (!ended)
      co_return core::Outcome<V>::failure(QStringLiteral("LocalDb op=") + opName +
                                          QStringLiteral(" ended without a result"));
    co_return std::move(*ended);
  }

  template <class V> static core::Outcome<V> refusedNested(const QString& opName) {
    logNestedRefusal(opName);
    return core::Outcome<V>::failure(QStringLiteral("LocalDb op=") + opName +
                                     QStringLiteral(" was queued from inside a store action"));
  }
  static void logNestedRefusal(const QString& opName);
};

} // namespace yorb::store
