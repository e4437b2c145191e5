#pragma once

// ImService: the one chat service of the process. It is a thin facade: its operations forward to
// part objects (ImPart), which share one ImState (stage, connection generation, signed-in user
// epoch, pending requests and each area's group).
//
// Parts of the connection area (app/im/connection/):
//   ImConnection           socket attempts, close, reconnect with backoff, disconnect, watchdog
//   ImAuthHandshake        auth and re_auth, their answers, the kick, refresh after a refusal
//   ImPostAuthSteps        the named steps after an accepted auth
//   ImHeartbeat            ping every 30 s, pong silence limit
//   ImConnectionIndicator  the stage the user sees and the grace windows of the banner
//   ImLifecycle            entry points that start or revive the socket, application state
//   ImFrameSender          the one send operation, sequence numbers, push_ack
//   ImReplyMatcher         replies that complete pending requests by sequence number (the
//                          requests are sent and awaited through ImRequestCall.h)
//   ImInboundRouter        received frames: stale-socket drop, pre-router, the stream and main
//                          lanes, the dispatcher; the command table is filled by ImCommandChain
//                          (every received command, each calling its area's facade operation)
//   ImInboxCursor          the inbox cursor, its bootstrap floor, pull_sync and its coalescing
//   ImPullSyncPages        the pages of pull_sync_resp
//
// How a later part plugs in:
//   - Its area builds it in the area's assembly function (addSessionParts in
//     app/im/sessions/ImSessionParts.cpp, addMessageParts in app/im/messages/ImMessageParts.cpp;
//     the connection area in ImService's constructor) with addPart(); it is found with part<P>().
//     The areas beside the chat service (agent runs, folders on agent hosts, local inference) are
//     added after all of these through Environment::neighbours, which also sets the links to the
//     friend service and the call controller (ImNeighbourLinks.h); the chat service names none of
//     them.
//   - Every received command already has its entry in commands(), calling the facade operation
//     of the area that owns it; the area defines that operation (or replaces the entry).
//   - The facade operations of its area are declared below under the area's heading and defined
//     in the area's own file (ImInboxHooks.cpp, ImSessionHooks.cpp, ImMessageHooks.cpp,
//     ImFriendSync.cpp, ImGroupMembers.cpp, ImNeighbourHooks.cpp); until the area is built they
//     are named no-ops. The post-auth steps
//     and init call them by name, so the sequences are complete from the start.
//   - It overrides the ImPart hooks to drop its per-socket state (onChannelClosed), its state at a
//     disconnect (onDisconnected) and the user's state (onRuntimeStateReset).
//   - Work that awaits checks state().isCurrent(ticket) (same socket, same user) afterwards.
//   - Its timers are ImTimers on state().scheduler, and it reads time from there, so tests run
//     every delay on a fake clock.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImAgentRunFacade.h"
#include "im/ImAuditFacade.h"
#include "im/ImNeighbourLinks.h"
#include "im/ImPart.h"
#include "im/ImState.h"
#include "im/connection/ImAuthLink.h"
#include "im/connection/ImConnectionStage.h"
#include "im/connection/ImPostAuthSteps.h"
#include "im/connection/ImScheduler.h"
#include "im/connection/ImSocketChannel.h"
#include "im/messages/MessageListModel.h"
#include "im/messages/OutboxRules.h"
#include "im/sessions/SessionSnapshot.h"
#include "records/MessageModel.h"
#include "records/SessionActivity.h"
#include "records/SessionModel.h"
#include "records/calls/VoiceDelegates.h"
#include "records/connector/AgentFileListReply.h"
#include "store/SessionDelta.h"

#include <QBindable>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::core {
class Preferences;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::im {

class AgentPresenceStore;
class ImAuthHandshake;
class ImCommandTable;
class ImConnection;
class ImConnectionIndicator;
class ImFrameSender;
class ImHeartbeat;
class ImInboundRouter;
class ImInboxCursor;
class ImPullSyncPages;
class ImLifecycle;
class ImReplyMatcher;

class ImService : public QObject, public ImAgentRunFacade, public ImAuditFacade {
  Q_OBJECT
public:
  // What the service runs on; empty members take the real ones (the process-wide registry, the
  // wall clock with Qt timers, the registry's AuthService, QWebSocket, the profile's preference
  // store).
  struct Environment {
    core::ServiceRegistry* registry = nullptr;
    std::shared_ptr<ImScheduler> scheduler;
    std::shared_ptr<ImAuthLink> auth;
    ImChannelFactory channels;
    std::function<std::shared_ptr<core::Preferences>(QString* error)> preferences;
    // Adds the parts of the areas beside the chat service (agent runs, folders on agent hosts,
    // local inference) and sets its links to them, after its own parts and before anything
    // starts; none when empty. The application's is startup::wireChatService.
    std::function<void(ImService&)> neighbours;
  };

  ImService(QObject* parent = nullptr) : ImService(Environment{}, parent) {}
  explicit ImService(Environment environment, QObject* parent = nullptr);
  ~ImService() override;

  // The registered chat service: an existing one, or a new permanent one (joined to its
  // neighbours, see Environment), registered and then started with init().
  static core::Task<ImService*> registerIn(core::ServiceRegistry& registry,
                                           std::function<void(ImService&)> neighbours = {});

  ImState& state() { return *state_; }
  const ImState& state() const { return *state_; }
  ImAuthLink& auth() { return *auth_; }
  core::ServiceRegistry& registry() { return *registry_; }
  ImCommandTable& commands() { return *commands_; }
  ImPostAuthSteps& postAuthSteps() { return *postAuth_; }
  ImPendingRequests& pendingRequests() { return state_->requests; }
  ImChannelPtr makeChannel() { return channels_(); }

  // Takes the part over; hooks run in the order parts were added.
  template <class P> P* addPart(std::unique_ptr<P> part) {
    P* raw = part.get();
    parts_.push_back(std::move(part));
    return raw;
  }
  template <class P> P* part() const {
    for (const auto& p : parts_)
      if (auto* typed = dynamic_cast<P*>(p.get())) return typed;
    return nullptr;
  }
  // Runs one of the ImPart hooks over every part.
  void runPartHook(void (ImPart::*hook)());

  // ---- The object: start, reset, close --------------------------------------------------------
  // Chooses the endpoint and loads the signed-in user's state; never connects, never fails.
  core::Task<void> init();
  // A non-empty URL becomes the endpoint of the next connection.
  void setEndpoint(const QString& wsUrl);
  QString endpoint() const;
  // Clears the signed-in user's runtime state (not the socket).
  void resetRuntimeState();
  // The chat side of a sign-out: closed for good, the user's floor key removed, timers of the
  // open session stopped, then the runtime state cleared.
  core::Task<void> resetForLogout();
  // After a sign-in or an account switch: the runtime state is cleared and the new user's reloaded.
  core::Task<core::Outcome<void>> reloadUserState();
  void onClose();
  // The profile's preference store, or none when it is unavailable (logged once).
  std::shared_ptr<core::Preferences> preferences();
  // An agent is producing output in the session or someone else is composing in it. False for an
  // empty id. Follows agentOutputStates and sessionActivities.
  bool hasLiveActivity(const QString& sessionId);
  // The conversation lists' "agent at work" marker: the same rule.
  bool isSessionBusy(const QString& sessionId) { return hasLiveActivity(sessionId); }

  // ---- Observable connection state
  // ---------------------------------------------------------------
  bool isConnected() const { return state_->connection.isConnected.value(); }
  bool isAuthenticated() const { return state_->connection.isAuthenticated.value(); }
  ImConnectionStage connectionStage() const { return state_->connection.connectionStage.value(); }
  // The last kick came from a sign-in of this account elsewhere (the local sign-in stays).
  bool wasKickedBySignInElsewhere() const { return state_->connection.kickedBySignInElsewhere; }
  qint64 connectionIndicatorRevision() const {
    return state_->connection.connectionIndicatorRevision.value();
  }
  QBindable<bool> bindableIsConnected() { return &state_->connection.isConnected; }
  QBindable<bool> bindableIsAuthenticated() { return &state_->connection.isAuthenticated; }
  QBindable<ImConnectionStage> bindableConnectionStage() {
    return &state_->connection.connectionStage;
  }
  QBindable<qint64> bindableConnectionIndicatorRevision() {
    return &state_->connection.connectionIndicatorRevision;
  }

  // ---- Socket, authentication, reconnect
  // --------------------------------------------------------- Member names follow the chat
  // protocol's own (connect, disconnect); QObject's are reached as QObject::connect inside this
  // class.
  core::Task<void> connect();
  core::Task<void> authenticate();
  void sendReAuth();
  void closeChannel(std::optional<ImConnectionStage> stage = std::nullopt);
  void scheduleReconnect(bool immediate = false);
  void disconnect(ImConnectionStage finalStage = ImConnectionStage::disconnected);
  core::Task<void> refreshTokenAfterAuthFailure(bool forReAuth);
  core::Task<void> runPostAuthSteps();
  core::Task<void> runPostAuthStep(QString name, ImPostAuthAction action);
  void startPostAuthStep(QString name, ImPostAuthAction action);
  void armHandshakeTimeout(const QString& label);
  void cancelHandshakeTimeout();
  void armConnectWatchdog(qint64 generation);
  void cancelConnectWatchdog();
  void setAutoReconnect(bool enabled);
  core::Task<void> handleAuthAck(json::Json payload);
  core::Task<void> handleReAuthAck(json::Json payload);
  core::Task<void> handleKicked(json::Json payload);
  // A disconnect completes the pending file lists empty and fails the requests that have no
  // time-out of their own with "连接已断开".
  void failPendingRequestsOnDisconnect();

  // ---- Heartbeat, stage, application lifecycle
  // ---------------------------------------------------
  void startConnection(const QString& wsUrl);
  void reconnectIfConfigured();
  void ensureConnected();
  void markInitialConnectPending();
  void startHeartbeat();
  void recordPongTime();
  void setConnectionStage(ImConnectionStage stage);
  void updateConnectionGraceTimers(ImConnectionStage stage);
  bool isInConnectingGrace() const;
  bool isInReconnectGrace() const;
  bool isInLifecycleGrace();
  void openLifecycleGrace();
  void setAppState(const QString& appState);
  void sendAppState();
  void onAppResumed();
  core::Task<void> recoverConnectionAfterResume();
  void resumePullSync();

  // ---- Frames and request replies ---------------------------------------------------------------
  // False when the frame was not written (no socket, not authenticated when required, or the
  // write failed, which closes the socket). Nothing is queued.
  bool send(const json::Json& frame, bool requireAuth = false);
  qint64 nextRequestSeq();
  void sendPushAck(const QString& msgId);
  void completePendingRequest(const QString& command, const json::Json& frame);

  // ---- Received frames (connection/: ImInboundRouter, ImCommandChain, ImInlineCommands) -----
  // The socket listener: drops a frame of an older attempt.
  void onSocketData(qint64 generation, const QString& text);
  // The pre-router: what must not wait is handled at once, the rest goes on a lane.
  void onInboundFrame(const QString& text);
  // Puts the frame on its lane (stream frames on the stream lane, the rest on the main lane).
  void enqueueInboundFrame(const QString& text, const QString& command);
  // The dispatcher: completes when the frame's handler has; never fails.
  core::Task<void> processFrame(QString text, qint64 arrivalMs);
  const ImDelegateStates& delegateStates() const { return state_->delegateStates.value(); }
  QBindable<ImDelegateStates> bindableDelegateStates() { return &state_->delegateStates; }
  // The given limit when it is a positive integer, else the session's stored positive one, else
  // 10.
  qint64 delegateMaxConsecutiveReplies(const json::Json& raw, const QString& sessionId) const;
  // The AI delegate of a session, started (a limit below 1 asks for 10) or stopped on the
  // socket; the service's delegate_ack then changes delegateStates. False when nothing was sent
  // (not connected, no socket or not authenticated).
  bool startDelegate(const QString& sessionId, const QString& agentId,
                     qint64 maxConsecutiveReplies);
  bool stopDelegate(const QString& sessionId);

  // ---- Inbox cursor and pull-sync (connection/ImInboxHooks.cpp)
  // ----------------------------------
  qint64 inboxSeqCursor() const { return state_->inbox.inboxSeqCursor; }
  qint64 bootstrapInboxSeqFloor() const { return state_->inbox.bootstrapInboxSeqFloor; }
  // Resolves the cursor once per sign-in.
  core::Task<void> loadInboxSeqCursor();
  // Raises the cursor to a larger positive value and stores it.
  void advanceInboxSeq(const json::Json& value);
  // Raises the cursor to at least the value; gives the cursor.
  qint64 advanceInboxSeqAtLeast(qint64 value);
  // A fresh store of a user with history on the service starts at the service's newest message.
  core::Task<void> applyLatestInboxSeq(json::Json authAckPayload);
  // Sends one pull_sync (from the cursor when no since value is given).
  core::Task<void> pullSync(std::optional<qint64> sinceSeq = std::nullopt);
  // At most one pull_sync per 2000 ms; the smallest since value asked for wins.
  void schedulePullSync(std::optional<qint64> sinceSeq = std::nullopt);
  core::Task<void> runScheduledPullSync();
  void clearBootstrapInboxFloor();
  // A per-user map preference as JSON text; an empty map removes the key.
  core::Task<void> savePreferenceMap(QString key, json::Json map);
  // One page of pull_sync_resp (connection/ImPullSyncPages).
  core::Task<void> handlePullSyncResp(json::Json payload);

  // ---- Sessions (sessions/ImSessionHooks.cpp) ---------------------------------------------------
  // Deleted and revoked sessions (sessions/ImSessionLifecycle). The marks are read once per
  // signed-in user; persisting writes them (an empty map removes the key), not awaited.
  core::Task<void> loadDeletedSessions();
  core::Task<void> loadRevokedSessions();
  void persistDeletedSessions();
  void persistRevokedSessions();
  // The query, then every mark again in ascending session id order; only when authenticated.
  core::Task<void> syncDeletedSessionHistoryResets();
  core::Task<void> queueDeletedSessionReadClears();
  // Marks the session deleted, tells the service, queues its read receipt and removes it here.
  core::Task<void> applySessionDeletion(QString sessionId);
  // Nothing is sent unless authenticated; a mark below 1 is sent as now.
  void sendSessionHistoryReset(const QString& sessionId, qint64 deletedAt);
  void querySessionHistoryResets();
  bool isLocallyDeletedSession(const QString& sessionId, qint64 time = 0) const;
  const QHash<QString, qint64>& deletedSessionMarks() const {
    return state_->sessions.deletedSessions;
  }
  const QHash<QString, qint64>& revokedSessionMarks() const {
    return state_->sessions.revokedSessions;
  }
  // Records the reason and raises the session's removal revision.
  void recordSessionRevocation(const QString& sessionId, const QString& reason);
  // Empty for an empty id or when none is recorded.
  QString sessionRemovalReason(const QString& sessionId) const {
    return state_->sessions.sessionRemovalReasons.value(sessionId.trimmed());
  }
  // 0 for an empty id or when the service never dropped the session.
  qint64 sessionRemovalRevision(const QString& sessionId) const {
    return state_->sessions.sessionRemovalRevisions.value().value(sessionId.trimmed());
  }
  const QHash<QString, qint64>& sessionRemovalRevisions() const {
    return state_->sessions.sessionRemovalRevisions.value();
  }
  QBindable<QHash<QString, qint64>> bindableSessionRemovalRevisions() {
    return &state_->sessions.sessionRemovalRevisions;
  }
  // Marks the session revoked and removes its row and list entry; its messages stay.
  core::Task<void> markSessionRevoked(QString sessionId);
  // Asks the service for the session's detail; lost access deletes the session.
  core::Task<void> probeSessionAccess(QString sessionId);
  // The stored row (and, unless kept, the messages), the list entry, the presence entries, and
  // the open session when it is this one.
  core::Task<void> removeSessionLocally(QString sessionId, bool keepMessages);
  core::Task<void> loadPendingReadStates();
  core::Task<void> flushPendingSessionReads();
  core::Task<void> restoreCurrentSessionRealtimeState();
  bool hasOthersComposing(const QString& sessionId);
  void markBadgeDirty();
  void refreshBadge();
  // Received session commands.
  void applySessionReadSync(const json::Json& payload);
  void applyUnreadSync(const json::Json& payload);
  void onSessionReadAck(const QString& sessionId, qint64 code, const QString& lastReadMsgId);
  void applySessionActivity(const SessionActivity& activity);
  void applySessionActivityList(const QString& sessionId,
                                const std::vector<SessionActivity>& activities);
  core::Task<void> handleSessionAccessRevoked(QString sessionId);
  // Group events (sessions/ImGroupEvents): `session_member_changed` after its revision moved.
  core::Task<void> applySessionSystemEvent(QString sessionId, json::Json payload);
  // The local system message of a group event ("sys_evt_" + a UUID), stored and announced.
  core::Task<void> buildSystemEventMessage(QString sessionId, QString action, json::Json payload);
  // True when the session is listed (or open) afterwards.
  core::Task<bool> restoreSessionFromStore(QString sessionId);
  core::Task<bool> ensureSessionListed(QString sessionId);
  // Stores the session's title (blank or the id clears it) and type, and brings a deleted session
  // back; the list entry takes the title, or a new entry is listed when the title is real.
  core::Task<void> upsertSessionHeader(QString sessionId, QString title, QString type,
                                       QString peerId = {}, qint64 peerType = 0);
  // The session is open or listed.
  bool isSessionActive(const QString& sessionId) const;
  // Session actions (sessions/ImSessionActions): true when the service accepted and the store and
  // the list follow; a refused call changes nothing.
  core::Task<bool> setSessionMuted(QString sessionId, bool muted);
  core::Task<bool> setSessionPinned(QString sessionId, bool pinned);
  core::Task<void> renameSessionLocally(QString sessionId, QString title, QString type);
  // Only a real title (not blank, not the id) is stored.
  core::Task<void> applySessionTitle(QString sessionId, QString title, QString peerId,
                                     qint64 peerType, QString type);
  // A chat opened with a title its session lacks: the title (a real one only) and the type go
  // into the store and the list, which lists the session when it is missing.
  core::Task<void> updateSessionLocally(QString sessionId, QString title, QString type,
                                        QString peerId = {}, qint64 peerType = 0);
  const QHash<QString, PendingPin>& pendingPins() const { return state_->sessions.pendingPins; }
  void onSessionHistoryResetAck(const json::Json& payload);
  void applySessionHistoryResetSync(const json::Json& payload);
  void applySessionHistoryResets(const json::Json& payload);
  core::Task<void> syncBadgeIfDirty();

  // Unread counts and read receipts (sessions/ImSessionReads, sessions/ImUnreadCounts).
  // The positive effective counts of the listed sessions; muted ones only with includeMuted.
  qint64 sumUnreadCounts(bool includeMuted) const;
  // Muted sessions and the open session do not count.
  qint64 totalUnreadCount() const;
  // The user opened, left or read the session: count 0 everywhere, the receipt queued.
  void clearSessionUnread(const QString& sessionId);
  // As clearSessionUnread; with nothing stored, the receipt names the service's newest message.
  void markSessionRead(const QString& sessionId);
  // The user marked the session unread: count 1, which wins over pushed counts.
  void markSessionUnread(const QString& sessionId);
  // Queues a receipt for the newest readable message.
  core::Task<void> reportSessionRead(QString sessionId);
  // The newest server message id of the session, from the open list, then the store; or empty.
  core::Task<QString> latestReadableMessageId(QString sessionId);
  // Only a strictly newer server id replaces a session's receipt; then the due ones are sent.
  core::Task<void> queueSessionRead(QString sessionId, QString msgId);
  void scheduleReadFlush();
  void persistPendingReadStates();
  // A message from someone else arrived in the open session.
  void autoMarkReadIfOpen(const QString& sessionId, const QString& senderId, const QString& msgId);
  // The count the user's own action decided for the session (trimmed id); none when there is
  // none or the id is blank.
  std::optional<qint64> unreadOverrideOf(const QString& sessionId) const;
  // The sessions among `unreadCounts` whose unread messages from others mention the user.
  core::Task<core::Outcome<QSet<QString>>>
  findSessionsWithUnreadMentions(QMap<QString, qint64> unreadCounts, QString userId);
  // A count decided locally (the count a revoke reports); an override still wins.
  core::Task<void> setUnreadCount(QString sessionId, qint64 count);
  QMap<QString, qint64> filterUnreadSnapshot(const QMap<QString, qint64>& snapshot) const;
  core::Task<core::Outcome<bool>> replaceUnreadCounts(QMap<QString, qint64> counts);
  core::Task<core::Outcome<bool>> clearPendingReadSessionUnread(QString sessionId);
  // The unread snapshot of a pull-sync page: on the last page it replaces every stored count
  // (overrides decide their sessions, the open session stays 0); other pages change nothing.
  core::Task<void> applyUnreadSnapshot(json::Json payload);
  // Plain refreshes are skipped while a forced one is pending (markBadgeDirty).
  void syncBadge(bool force = false, bool clearDirty = false);
  // Hands the total on: appBadgeRequested.
  void applyAppBadge(qint64 total, bool force);
  const QHash<QString, qint64>& readRevisions() const {
    return state_->sessions.readRevisions.value();
  }
  QBindable<QHash<QString, qint64>> bindableReadRevisions() {
    return &state_->sessions.readRevisions;
  }

  // Presence (sessions/ImPresence).
  const SessionActivities& sessionActivities() const {
    return state_->sessions.sessionActivities.value();
  }
  QBindable<SessionActivities> bindableSessionActivities() {
    return &state_->sessions.sessionActivities;
  }
  // Fire and forget; a refused forced announcement while disconnected starts a reconnect.
  void sendSessionActivity(const QString& sessionId, bool active, const QString& kind,
                           bool force = false);
  void startViewing(const QString& sessionId);
  // An empty id stops the viewed session.
  void stopViewing(const QString& sessionId = {});
  void setComposing(const QString& sessionId, bool isComposing);
  // An empty id stops the composing session.
  void stopComposing(const QString& sessionId = {});
  void requestSessionActivityList(const QString& sessionId);
  // Keeps the latest time the actor (id and kind) sent a message or stopped composing.
  void recordActorMessageTime(const QString& sessionId, const QString& senderId,
                              const QString& kind, qint64 createdAt);
  void scheduleActivityExpiry();
  // Active, unexpired composing entries, but the signed-in user's own.
  QList<SessionActivity> othersComposing(const QString& sessionId) const;

  // The session list in list order; `sessionListVersion` rises after every rebuild from the store.
  SessionListModel& sessionList() { return state_->sessions.sessionList; }
  qint64 sessionListVersion() const { return state_->sessions.sessionListVersion.value(); }
  QBindable<qint64> bindableSessionListVersion() { return &state_->sessions.sessionListVersion; }
  std::optional<SessionModel> findSession(const QString& sessionId) const;
  void sortSessionList();
  // The entry of a new message: created when missing, else its preview (when not empty), both
  // times and its unread count follow; the list is re-sorted.
  void applySessionListUpdate(const QString& sessionId, const QString& preview, qint64 timeMs,
                              bool incrementUnread, const QString& peerId, qint64 peerType);
  QString sessionTypeOf(const QString& sessionId,
                        const QString& fallback = QStringLiteral("private")) const;
  // The peer's name for a private session, else its own title, else the fallback, else the id;
  // the type hint callers may pass changes nothing.
  QString sessionDisplayTitle(const QString& sessionId, const QString& fallbackTitle,
                              const QString& typeHint = {}) const;
  QString titleOfSession(const SessionModel& session) const;
  bool hasSessionTitle(const QString& sessionId) const;
  // The trimmed id is not empty and its type was learned or the list holds it.
  bool isSessionKnown(const QString& sessionId) const;
  bool isOpenSession(const QString& sessionId) const;
  // 0 for the open session or a negative count, else the count.
  qint64 effectiveUnreadCount(const QString& sessionId, qint64 count) const;
  bool isOwnUser(const QString& senderId) const;
  void forgetDeletedSession(const QString& sessionId);
  void bumpSessionActivityTime(const QString& sessionId, qint64 timeMs);
  // Private agent sessions follow their agents' names; the error text of a failed row write.
  core::Task<QString> applyAgentProfilesToSessions(QHash<QString, QString> names,
                                                   QHash<QString, QString> previousNames);

  // Rebuilds from the store, then (by default) a forced, non-pruning full sync is started.
  core::Task<void> syncSessionsFromServer();
  core::Task<void> syncSessionsFromServer(bool syncWithServer);
  core::Task<void> loadAndMergeSessions(bool syncWithServer);
  // The coalesced full sync; a store failure ends it with that failure.
  core::Task<core::Outcome<void>> requestSessionSync(bool force, bool prune);
  // One full sync outside the coalescing; a failure is logged.
  core::Task<void> syncSessionsFromServerImpl(bool prune);
  core::Task<core::Outcome<void>> refreshSessionListLight();
  core::Task<core::Outcome<void>> refreshSessionList();
  core::Task<void> syncSessionsPeriodically();
  core::Task<core::Outcome<void>> syncSessionsIncrementally();
  // True when a page with sessions was merged.
  core::Task<bool> loadMoreSessions();
  core::Task<void> loadSessionSyncCursor();
  void advanceSessionSyncCursor(qint64 cursor);
  core::Task<core::Outcome<void>> applyServerSessions(QList<SessionSnapshot> snapshots);
  core::Task<core::Outcome<void>> pruneSessionsMissingOnServer(QList<SessionSnapshot> snapshots);
  void applySessionPageState(const SessionListPage& page);
  void publishSessionList(QList<SessionModel> records);
  core::Task<void> backfillSessionPeerIdentity(QSet<QString> attempted = {});
  bool sessionsSyncedRecently() const;
  void setLastSessionResyncAt(qint64 timeMs);

  // Previews. Store failures reach the caller, which logs them under its own label.
  core::Task<core::Outcome<void>> touchSession(MessageModel message, bool countUnread);
  core::Task<core::Outcome<void>> updateSessionListEntry(QString sessionId, QString preview,
                                                         qint64 timeMs, bool countUnread,
                                                         QString sessionType, QString peerId = {},
                                                         qint64 peerType = 0);
  core::Task<core::Outcome<void>> refreshSessionPreview(QString sessionId, qint64 activityAt = 0,
                                                        bool clearWhenEmpty = false);
  core::Task<core::Outcome<bool>> batchApplySessionDeltas(QMap<QString, store::SessionDelta> deltas,
                                                          QHash<QString, QString> sessionTypes);

  // ---- Messages of the open session (messages/ImMessageHooks.cpp)
  // --------------------------------
  // The open session; empty when none is open.
  QString currentSessionId() const { return state_->messages.currentSessionId.value(); }
  QBindable<QString> bindableCurrentSessionId() { return &state_->messages.currentSessionId; }
  // The open session while its first window is loading; empty otherwise.
  QBindable<QString> bindableFirstWindowLoadingSession() {
    return &state_->messages.firstWindowLoadingSession;
  }
  // Raised whenever a streamed reply's preview text changes.
  qint64 streamPreviewRevision() const { return state_->messages.streamPreviewRevision.value(); }
  QBindable<qint64> bindableStreamPreviewRevision() {
    return &state_->messages.streamPreviewRevision;
  }
  // The outbox (messages/ImOutbox): a stub stored and shown at once, then sent; settled by
  // send_ack or send_nack; pending messages go out again after every authentication, each once.
  // Completes when the stub is stored and the frame handed to the socket, with true; false when
  // nothing was stored (an empty session id, or a store that failed: the message then shows
  // failed with its retry, is not sent, and the user is told why).
  core::Task<bool> sendMessage(QString content, QString sessionId, SendMessageOptions options = {});
  core::Task<bool> insertLocalStub(QString content, QString sessionId,
                                   SendMessageOptions options = {});
  // Sends on an authenticated socket; otherwise a reconnect when signed in.
  void sendMsgFrame(const QString& clientMsgId, const QString& content,
                    const std::optional<json::Json>& extra,
                    const std::optional<QString>& quotedMessageId, const QString& sessionId,
                    const std::optional<QStringList>& visibleTo);
  void sendChatMessage(const QString& clientMsgId, const QString& content,
                       const std::optional<json::Json>& extra,
                       const std::optional<QString>& quotedMessageId, const QString& sessionId,
                       const std::optional<QStringList>& visibleTo = std::nullopt);
  void startSendAckTimer(const QString& clientMsgId, bool delegate,
                         qint64 timeoutMs = kSendAckTimeoutMs);
  void cancelSendAckTimer(const QString& clientMsgId);
  bool hasSendAckTimer(const QString& clientMsgId) const;
  void resetAckTimeoutStreak();
  core::Task<void> onSendAckTimeout(QString clientMsgId, bool delegate);
  core::Task<void> onSendNack(QString clientMsgId, qint64 code, QString text);
  // Asks the service to deliver a message to an agent again.
  void retryMessage(const QString& msgId, const QString& sessionId);
  // The user's resend: a failed message goes out again under a new client id (same time); a
  // message id alone retries a failed delivery to an agent. True when a copy of the message was
  // stored, and so goes out.
  core::Task<bool> resendMessage(std::optional<QString> clientMsgId,
                                 std::optional<QString> msgId = std::nullopt);
  void markMessageQueued(const QString& msgId);
  core::Task<void> requestDelegateList();
  // The delegate list request, only on an authenticated, open socket.
  void requestDelegateListIfReady();
  core::Task<void> resendSendingMessagesInMemory();
  core::Task<void> resendPendingFromDb();
  // When a session is open: its newest 40 messages again, announced.
  core::Task<void> refreshActiveSessionHistoryOnReconnect();
  void clearCurrentMessageIdIndex();
  void resetMessageWindow();
  void cancelMessageChangeSubscription();
  void cancelStreamStateTimers();
  void cancelStreamStallTimers();
  void cancelAllSendAckTimers();

  // The open list (messages/ImOpenMessageList): one entry per message in ascending order, at most
  // 200 after an insertion, its bounds, id indexes and the index of stream placeholders.
  MessageListModel& openMessages() { return state_->messages.openList; }
  // Inserts the message in order, or replaces (and completes itself from) the entries it
  // duplicates by message id or client message id.
  void upsertCurrentMessage(MessageModel message);
  qsizetype insertionIndexOf(const MessageModel& message) const;
  void removeMessageFromView(const QString& msgId);
  void recomputeWindowAnchors();
  void rebuildMessageIdIndex();
  bool isMessageInView(const QString& msgId) const;
  // The open list's entry with the id, else its stream placeholder.
  std::optional<MessageModel> findLiveMessage(const QString& msgId) const;
  // Keeps the placeholder index in step with the message.
  void trackStreamingMessage(const MessageModel& message);
  qint64 resolveStreamCreatedAt(const json::Json& rawCreatedAt, const QString& msgId) const;
  // Drops a message that is suppressed instead of shown, with all its stream state.
  void forgetMessage(const QString& msgId, const QString& sessionId);
  void trimOldest();
  void trimNewest();
  // Trims the newest end when everything went in at or before the previous first entry, else
  // the oldest; then the bounds follow.
  void capWindowAfterInsert(const QList<MessageModel>& inserted,
                            const std::optional<MessageModel>& previousFirst);
  // The stub with the client message id becomes the acknowledged message.
  void applySendAckToList(const QString& clientMsgId, const QString& serverMsgId, qint64 createdAt);
  // The one subscription to the local message change bus while a session is open.
  void subscribeMessageChangeBus();
  core::Task<void> reloadInsertedMessages(QString sessionId, QStringList msgIds);
  core::Task<void> reloadUpdatedMessage(QString sessionId, QString msgId);

  // Entering and leaving the open session, its first window and its history
  // (messages/ImSessionWindow, messages/ImHistoryPaging).
  // Makes the session the open one and shows its window: the cached one at once (then reloaded),
  // else loaded after the next frame and the load delay.
  void _enterSessionImpl(const QString& sessionId, qint64 loadDelayMs = 0);
  // None: the open session.
  void _leaveSessionImpl(const std::optional<QString>& sessionId = std::nullopt);
  void leaveCurrentSession();
  // Completes when the local part of the load is done.
  core::Task<void> loadInitialMessages(QString sessionId);
  // Stores (and with `announce`, announces) the service's history before the id (none: the
  // newest); none when the id is blank, the limit not positive or no session client exists.
  core::Task<std::optional<HistoryLoadResult>>
  fetchRemoteHistory(int limit, QString sessionId, std::optional<QString> beforeId = std::nullopt,
                     bool announce = true);
  bool scheduleInitialLoadRetry(const QString& sessionId);
  void emitLocalMessagesInserted(const QString& sessionId, const std::vector<json::Json>& rows);
  // A first window is loading, or a session was entered less than 3 s ago.
  bool isSessionSyncBusy();
  core::Task<void> requestNewerMessages();
  core::Task<void> requestOlderMessages();
  core::Task<void> loadNewerMessages(QString sessionId);
  core::Task<void> loadOlderMessages(QString sessionId);
  core::Task<void> backfillOlderFromServer(QString beforeId, QString sessionId);
  // The server backfill the last older page started, while it runs for the open session.
  core::Task<void> runningOlderBackfill();
  bool hasMoreOlder() const { return state_->messages.hasMoreOlder; }
  bool hasMoreNewer() const { return state_->messages.hasMoreNewer; }

  // Stream bookkeeping (messages/ImStreamChunkTracker).
  void dropStreamState(const QString& msgId);
  // A gap in the chunk numbers asks for a pull-sync after 2 s, at most 3 times.
  void trackStreamChunkSeq(qint64 chunkSeq, const QString& msgId);
  void scheduleChunkGapCheck(const QString& msgId);
  void clearStreamTracking(const QString& msgId);
  void cancelAgentDeliveryTimeouts(const QString& sessionId);

  // Local removal (messages/ImMessageRemoval): store, open list, streamed text and stream state;
  // announced as LocalMessageRevoked. `label` names the store delete in the guard's log lines.
  core::Task<void> deleteMessage(QString label, QString msgId, bool refreshPreview,
                                 QString sessionId,
                                 std::optional<qint64> unreadCount = std::nullopt);
  core::Task<void> applyRevokedMessage(QString label, QString msgId, QString sessionId,
                                       std::optional<qint64> unreadCount = std::nullopt);
  // Received message commands: pushed messages, edits and revokes, the outbox's answers and the
  // streamed replies.
  core::Task<void> handlePushMsg(json::Json payload);
  core::Task<void> handlePushEdit(json::Json payload);
  core::Task<void> handlePushRevoke(json::Json payload);
  core::Task<void> handleSendAck(json::Json payload);
  core::Task<void> handleSendNack(json::Json payload);
  core::Task<void> handleRetryMsgAck(json::Json payload);
  void handleStreamChunk(const json::Json& payload);
  core::Task<void> handleStreamFinish(json::Json payload);
  core::Task<void> handleStreamError(json::Json payload);

  // Pushed messages, edits and revokes; streamed replies (messages/ImPushedMessages,
  // messages/ImStreamReplies). The handlers above fail a frame whose payload is no object.
  // False for a message of a deleted session that predates the deletion; a later one brings the
  // session back.
  bool acceptMessageForSession(const QString& sessionId, qint64 createdAtMs);
  // A message that arrived revoked is deleted here; false when it is not revoked.
  core::Task<bool> handleRevokedPushMessage(json::Json message, QString label,
                                            bool refreshPreview = true);
  // deleteMessage that tells whether the store delete ended without failing.
  core::Task<bool> deleteStoredMessage(QString label, QString msgId, bool refreshPreview,
                                       QString sessionId,
                                       std::optional<qint64> unreadCount = std::nullopt);
  // An empty text of a message is replaced by what was streamed for it, else by the open list's.
  QString fallbackStreamText(const QString& text, const QString& msgId) const;
  void clearChannelUnavailable(const QString& sessionId);
  // The sender's "composing" entries end with the message they announced.
  void clearSenderComposing(const QString& sessionId, const QString& msgId, const QString& senderId,
                            qint64 senderType);
  // The approval banner of an exec-approval card an agent posted in a session that is not open.
  void notifyApprovalIfDue(const MessageModel& record, const QString& sessionType);
  // The frame's values, else those of the open list's message or the placeholder; the time falls
  // back to now.
  QString resolveStreamSessionId(const QString& frameSessionId, const QString& msgId) const;
  qint64 resolveMessageCreatedAt(const json::Json& rawCreatedAt, const QString& msgId) const;
  // The session list's live preview of a streamed reply (agentrun/ImStreamPreviews).
  void updateStreamPreview(qint64 timeMs, bool isThinking, const QString& msgId,
                           const QString& sessionId);
  void flushStreamPreview(const QString& msgId);
  // Session id -> the preview text of its streaming reply.
  const QHash<QString, QString>& streamPreviewTexts() const {
    return state_->messages.streamPreviewTexts.value();
  }
  QBindable<QHash<QString, QString>> bindableStreamPreviewTexts() {
    return &state_->messages.streamPreviewTexts;
  }

  // ---- Neighbouring areas (ImNeighbourHooks.cpp)
  // -------------------------------------------------
  // Friends (ImFriendSync.cpp). The friend event cursor follows the signed-in user: 0 and not
  // loaded after a reset, read once from "friend_event_seq_" + the user id, and it only grows.
  qint64 friendEventSeq() const { return state_->friendEventSeq; }
  bool isFriendEventSeqLoaded() const { return state_->friendEventSeqLoaded; }
  // Once per signed-in user: the stored cursor (0 without a user or a stored value).
  core::Task<void> loadFriendEventSeq();
  core::Task<void> saveFriendEventSeq(QString userId, qint64 value);
  // Sends friend_sync from the cursor, authenticated only, at most one waiting for its reply.
  core::Task<void> requestFriendSync();
  void clearFriendSyncInFlight() { state_->friendSyncInFlight = false; }
  // Moves the cursor forward to a larger value and stores it for the signed-in user.
  void advanceFriendEventSeq(const json::Json& value);
  // Hands one friend event to the friend service; an event it cannot read is logged and skipped.
  void handleFriendEvent(const json::Json& event);
  // The friend service's side of friend events; unset, they are not taken.
  void setFriendLink(ImFriendLink link) { friendLink_ = std::move(link); }
  // The friend service is there to take friend events now.
  bool hasFriendService() const;
  // Groups (ImGroupMembers.cpp): a member-change notice raises the session's revision and drops
  // its cached detail, so holders of its members reload them.
  void onGroupMembersChanged(const QString& sessionId);
  // The notices seen for the session since the last reset; 0 for an empty id or none seen.
  qint64 groupMembersRevision(const QString& sessionId) const;
  // Agent runs: their operations are ImAgentRunFacade's, the audit requests ImAuditFacade's;
  // these are the chat service's own.
  // The message's reply is being streamed (false for an empty id).
  bool isStreamingMessage(const QString& msgId) const;
  // The session's active, unexpired "composing" entries, but the signed-in user's own.
  QList<SessionActivity> composingUserIds(const QString& sessionId) const {
    return othersComposing(sessionId);
  }
  // Agent presence (sessions/ImAgentPresence): every "agent_state_sync" event, in frame order.
  void applyAgentStateSync(const json::Json& payload);
  // The presence map with its revision; readers that show presence read the revision so that
  // they are rebuilt when an entry changes or a lease ends.
  AgentPresenceStore& agentPresence();
  const AgentPresenceStore& agentPresence() const;
  // Online while the socket is connected and authenticated and the agent's lease runs.
  bool isAgentOnline(const QString& agentId) const;
  // The in-app MCP server.
  core::Task<void> handleMcpFrame(json::Json payload);
  // Folders on agent hosts, over the socket (connector/remote/AgentHostFileRequests). The request
  // operations give the sequence number of the sent frame, or 0 when it could not be sent.
  qint64 requestFileList(const QString& agentId, const std::optional<QString>& parentId,
                         const QString& sessionId, bool showHidden);
  qint64 requestCreateFolder(const QString& agentId, const QString& name,
                             const std::optional<QString>& parentId, const QString& sessionId);
  core::Task<core::Outcome<connector::AgentFileListReply>>
  awaitFileList(QString agentId, std::optional<QString> parentId, QString sessionId,
                bool showHidden);
  // The folder object of the reply.
  core::Task<core::Outcome<json::Json>> awaitCreateFolder(QString agentId, QString name,
                                                          std::optional<QString> parentId,
                                                          QString sessionId);
  // Voice calls: the call events, passed to the call controller once it exists. Unset, call
  // events are dropped and there is no active call.
  void setCallLink(ImCallLink link) { callLink_ = std::move(link); }
  // A call event of the pre-router for the call controller (dropped while none is registered).
  void notifyCallEvent(const QString& command, const json::Json& payload);
  void applyVoiceDelegateAck(const json::Json& payload);
  // The AI voice calls of the last pull-sync page replace the call controller's known ones.
  void notifyActiveVoiceCalls(const QList<json::Json>& calls);
  // The AI voice agent of each session, as `call:voice_delegate_ack` reports it.
  const calls::VoiceDelegates& voiceDelegates() const { return state_->voiceDelegates.value(); }
  QBindable<calls::VoiceDelegates> bindableVoiceDelegates() { return &state_->voiceDelegates; }
  // Whether the call controller has a live call.
  bool isInActiveCall();

Q_SIGNALS:
  // After every resetRuntimeState.
  void runtimeStateReset();
  // A member-change notice raised the session's revision (the trimmed id).
  void groupMembersRevisionChanged(const QString& sessionId, qint64 revision);
  // The unread total for the application badge; `force` after a reload of the session list.
  void appBadgeRequested(qint64 total, bool force);

private:
  core::ServiceRegistry* registry_;
  std::shared_ptr<ImAuthLink> auth_;
  ImChannelFactory channels_;
  std::function<std::shared_ptr<core::Preferences>(QString* error)> openPreferences_;
  std::unique_ptr<ImState> state_;
  std::unique_ptr<ImCommandTable> commands_;
  ImFriendLink friendLink_;
  ImCallLink callLink_;
  // Last: parts go first, while the state they work on still stands.
  std::vector<std::unique_ptr<ImPart>> parts_;

  ImConnection* connection_ = nullptr;
  ImAuthHandshake* handshake_ = nullptr;
  ImPostAuthSteps* postAuth_ = nullptr;
  ImHeartbeat* heartbeat_ = nullptr;
  ImConnectionIndicator* indicator_ = nullptr;
  ImLifecycle* lifecycle_ = nullptr;
  ImFrameSender* frames_ = nullptr;
  ImReplyMatcher* replies_ = nullptr;
  ImInboundRouter* router_ = nullptr;
  ImInboxCursor* inbox_ = nullptr;
  ImPullSyncPages* pullPages_ = nullptr;
};

} // namespace yorb::im
