#pragma once

// AccountInfoController: the controller of "/account-info", the page of another user or of an
// agent. It reads the route's values, works out the peer from the session list, the friend
// caches, the agent lists and, when needed, the service; keeps the peer current while those lists
// change; says which actions the page offers; and lists and searches the user's sessions with the
// peer. What lies above this floor (opening chats and routes, the forward picker, favourites,
// toasts, chat times) is handed in by the composition root as the Environment.
//
// Every routine is bound to the controller: one still waiting when the page closes ends there.

#include "core/async/Debouncer.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "records/Agent.h"
#include "records/SessionModel.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
class SessionService;
} // namespace yorb::im
namespace yorb::auth {
class AuthService;
}

namespace yorb::contacts {

class FriendService;

// The history search waits this long after the last keystroke.
inline constexpr int kAccountHistoryDebounceMs = 200;
// A remark name holds at most this many characters.
inline constexpr int kRemarkMaxLength = 50;

// The value of `key`: a route argument whose text is not blank, else a query parameter that is
// not blank, else `fallback`.
QString readRouteArg(const QVariantMap& arguments, const QMap<QString, QString>& query,
                     const QString& key, const QString& fallback = {});
// An integer unchanged, another number truncated, text parsed; anything else `fallback`.
qint64 readRouteIntArg(const QVariant& value, qint64 fallback);
// A map's entries with text keys; anything that is no map gives an empty map.
QVariantMap routeArguments(const QVariant& arguments);
// "private:<type>:<id...>" gives everything after the second colon, trimmed; else "".
QString peerIdFromGroupKey(const QString& groupKey);
// Each entry trimmed, blanks dropped, repeats (ignoring case) dropped; first forms in input order.
QStringList normalizeSearchKeywords(const QStringList& keywords);
// "private:<peer type>:<peer id>" for a private session with a peer, else "session:<id>".
QString conversationKeyFor(const im::SessionModel& session);
// Pinned first, then the later of updated-at and last-message time, newest first.
bool compareHistorySessions(const im::SessionModel& a, const im::SessionModel& b);
// The trimmed introduction up to its first blank line, trailing white space removed.
QString introductionPreview(const QString& introduction);

// The member of a session detail's `members` the page shows: the first one of the wanted type
// (above 0), else the first one at all; never the user nor one without an id.
struct AccountPeerMember {
  QString memberId;
  qint64 memberType = 0;
  QString nickname;
  QString username;
};
std::optional<AccountPeerMember> parseGroupPeer(const nlohmann::json& members,
                                                const QString& userId, qint64 wantedType);

class AccountInfoController : public QObject {
  Q_OBJECT
public:
  // The agent lists of the agent service, when one is registered. The lists belong to `owner`
  // and are read only while it lives.
  struct AgentSource {
    QPointer<QObject> owner;
    QProperty<QList<agents::Agent>>* own = nullptr;
    QProperty<QList<agents::Agent>>* shared = nullptr;
    QProperty<bool>* loaded = nullptr;
    std::function<core::Task<void>()> refresh;
  };

  struct Environment {
    // Makes (or finds) the private session with the peer and opens its chat: title, peer id,
    // peer type; its id, or none.
    std::function<core::Task<std::optional<QString>>(QString, QString, qint64)>
        ensurePrivateSession;
    // Opens a session's chat: id, title, type.
    std::function<void(QString, QString, QString)> openChat;
    // A named route with its arguments.
    std::function<void(QString, QVariantMap)> openRoute;
    std::function<void(QString, bool)> showToast; // text, is error
    // The forward picker over the forward targets: the chosen session id, none when the user
    // chose none. Unset, or no targets: `noForwardTargets` says which.
    std::function<core::Task<std::optional<QString>>()> pickForwardTarget;
    std::function<bool()> noForwardTargets;
    // The user's favourite sessions; unset: none, and changes do nothing.
    std::function<core::Task<QStringList>()> listFavoriteIds;
    std::function<core::Task<bool>(QString sessionId, bool favorite)> setFavorite;
    // Reloads the conversation list's favourite ids when a list exists.
    std::function<core::Task<void>()> refreshFavoriteIds;
    // A session's activity mark; unset: an agent at work or someone else composing there.
    std::function<bool(const QString& sessionId)> hasCachedSession;
    // The chat list's time label of a time in ms.
    std::function<QString(qint64)> formatChatTime;
    // The local search over stored sessions; unset: LocalDb's.
    std::function<core::Task<core::Outcome<std::vector<nlohmann::json>>>(QStringList)>
        searchSessionRows;
    AgentSource agents;
    // The chat service; unset: the registry's.
    im::ImService* chat = nullptr;
  };

  explicit AccountInfoController(QObject* parent = nullptr);
  // Looks up ImService (required for the session-bound features), FriendService, SessionService
  // and AuthService when registered.
  AccountInfoController(core::ServiceRegistry& registry, Environment environment,
                        QObject* parent = nullptr);
  ~AccountInfoController() override;

  Environment& environment() { return env_; }
  im::ImService* chatService() const { return im_; }
  FriendService* friendService() const;

  // ---- Lifecycle
  // The start sequence over the route's arguments and query.
  void onInit(const QVariant& arguments, const QMap<QString, QString>& query);
  void onClose();
  bool isClosed() const { return closed_; }

  // ---- Route values and the peer
  QString groupKey;
  QString sessionId;
  QString title;
  qint64 peerType = 1;
  bool peerIdFromRoute = false;
  QProperty<QString> peerId;
  QProperty<QString> nickname;
  QProperty<QString> username;
  QProperty<QString> introduction;
  QProperty<QString> avatarUrl;
  QProperty<bool> profileLoading{false};
  QProperty<bool> actionBusy{false};
  QProperty<bool> friendRequestSent{false};
  QProperty<qint64> friendsRevision{0};
  QProperty<qint64> agentsRevision{0};
  // Raised whenever a peer field, the peer type or the session list changes: views rebuild on it.
  QProperty<qint64> pageRevision{0};

  // ---- History
  QProperty<QString> historyQuery;
  QProperty<QList<im::SessionModel>> historyResults;
  qint64 historySearchGeneration = 0;
  QProperty<QString> openedSessionId;

  // ---- Header
  double headerHeight = 0;
  QProperty<bool> headerCollapsed{false};
  // Stores a height that moved by 0.5 or more, then updates the collapse.
  void setHeaderHeight(double height);
  // Collapsed exactly when the offset passes max(0, headerHeight - 8).
  void setScrollOffset(double offset);
  void updateHeaderCollapsed();

  // ---- Derived
  QString currentConversationKey() const;
  std::optional<im::SessionModel> resolvePeerFromSession() const;
  QString sessionTitle() const;
  QString displayTitle() const;
  QString currentUserId() const;
  bool isSelf() const;
  bool isFriend() const;
  bool isOwnAgent() const;
  bool isSharedAgent() const;
  bool hasChatAccess() const;
  bool canAddFriend() const;
  bool canReport() const;
  bool canManageFriend() const;
  bool canShareProfileCard() const;
  // "@username", else the peer id, else "-".
  QString accountText() const;
  // The peer id, else "-".
  QString userIdText() const;
  QString avatarKey() const;
  QString currentRemark() const;
  // The sessions with the peer (the search results while searching), sorted.
  QList<im::SessionModel> historySessions() const;
  // The same selection, unsorted, counted.
  int historyCount() const;
  // The history tile's green mark: an agent at work or someone else composing in the session.
  bool hasCachedSession(const QString& sessionId) const;
  // The chat title a history session opens with.
  QString historyOpenTitle(const im::SessionModel& session) const;

  // ---- Loads
  core::Task<void> loadPeer();
  core::Task<std::optional<AccountPeerMember>> findPeerInSessionDetail();
  core::Task<void> runHistorySearch(QString query);
  void fillFromFriendCaches();
  void fillFromAgents();

  // ---- Actions (each refuses while actionBusy)
  core::Task<void> addFriend();
  core::Task<void> startChat();
  core::Task<void> openChatWithPeer(QString peerId, qint64 peerType);
  core::Task<bool> saveRemark(QString remark);
  core::Task<bool> deleteFriend();
  void reportUser();
  // The forward flow of the profile card: pick a target, send, toast.
  core::Task<void> shareProfileCard();
  // 1 when the card went out to the target, else 0.
  core::Task<int> sendProfileCard(QString targetSessionId);

  // ---- The history tile's actions
  void openHistorySession(const im::SessionModel& session);
  core::Task<QStringList> favoriteIds();
  core::Task<void> setHistorySessionPinned(im::SessionModel session, bool pinned);
  core::Task<void> setHistorySessionMuted(im::SessionModel session, bool muted);
  core::Task<void> toggleHistoryFavorite(im::SessionModel session, bool wasFavorite);

Q_SIGNALS:
  void changed();

private:
  void toast(const QString& text, bool isError) const;
  void bump();
  void applyResolvedSession();
  void watchLists();
  const agents::Agent* ownAgentWithId(const QString& id) const;
  QList<im::SessionModel> selectHistory(const QString& key, const QString& session,
                                        const QList<im::SessionModel>& sessions) const;

  core::ServiceRegistry* registry_ = nullptr;
  im::ImService* im_ = nullptr;
  QPointer<FriendService> friends_;
  QPointer<im::SessionService> sessions_;
  QPointer<auth::AuthService> auth_;
  Environment env_;
  core::Debouncer historySearch_;
  double scrollOffset_ = 0;
  bool initialised_ = false;
  bool closed_ = false;
  std::vector<QPropertyNotifier> notifiers_;
  std::vector<QMetaObject::Connection> connections_;
};

} // namespace yorb::contacts
