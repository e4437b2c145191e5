#pragma once

// ConversationListController: turns the chat service's live session list into the ordered tiles
// of the conversations tab. It groups the sessions (one tile per private peer, per group session,
// one for all visitor sessions), counts what each tile shows, orders the tiles, and keeps the list
// current as sessions, counts, friends, agents and stream previews change. A reorder caused by
// live activity is held back for a quiet window so tiles do not jump while the user reads.
//
// Two modes: locally built from ImService's sessions, or, once the service's conversation pages
// are loaded, those pages with the local sessions merged in (paging()). It also answers the tab's
// search box with grouped results of a local session search.

#include "conversations/ConversationListItem.h"
#include "conversations/ConversationMembers.h"
#include "conversations/UnreadMentionTracker.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "im/connection/ImScheduler.h"
#include "im/sessions/SessionSnapshot.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
class SessionService;
} // namespace yorb::im
namespace yorb::agents {
class AgentService;
}
namespace yorb::contacts {
class FriendService;
}
namespace yorb::auth {
class AuthService;
}
namespace yorb::core {
class Preferences;
}

namespace yorb::conversations {

class UserSessionFavoriteService;
struct Conversation;
struct ConversationPage;

// Paging the service's conversations: the state the page loads keep.
struct ConversationPaging {
  ConversationItems pagedItems; // the paged conversations, in list order
  bool serverPaging = false;    // the list is built from pagedItems
  bool pageLoading = false;
  bool hasMorePages = true;
  QString nextCursor;
  qint64 nextPageAllowedAt = 0; // ms on the monotonic clock
  bool refreshing = false;
};

class ConversationListController : public QObject {
  Q_OBJECT
public:
  static constexpr int kSearchDebounceMs = 200;
  static constexpr int kPageRefreshDelayMs = 800;
  static constexpr int kReorderHoldMs = 1500;
  static constexpr int kHeadLoadItems = 8;
  static constexpr qint64 kPageGapMs = 1000;
  static constexpr qint64 kRateLimitedPageGapMs = 60000;
  static constexpr qint64 kRefreshRetryMs = 300;
  // Below this many tiles a refresh in local mode asks for one more page of sessions.
  static constexpr int kBackfillTiles = 20;

  struct Environment {
    // The home shell's current tab index; unset when there is no home shell.
    std::function<int()> currentTab;
    // Unset: the chat service's search of the stored messages.
    UnreadMentionTracker::Resolver resolveMentions;
    // The stored session rows matching any of the keywords; unset: the local store's.
    std::function<core::Task<core::Outcome<std::vector<nlohmann::json>>>(QStringList)>
        searchSessionRows;
    // Fetches an avatar image file into the user's image cache, true when it came; unset: the
    // image cache of the store's active user.
    std::function<core::Task<bool>(QString url)> fetchAvatarImage;
    // The favourite session ids (the favourites service's list, empty when its request failed);
    // unset: the set is left as it is.
    std::function<core::Task<QStringList>()> favoriteSessionIds;
    // Opens a named route and completes when it has closed; unset: the root router's.
    std::function<core::Task<QVariant>(QString name)> openRoute;
  };

  // Looks up the optional services in `registry` once; timers run on the chat service's clock.
  ConversationListController(core::ServiceRegistry& registry, im::ImService& im,
                             Environment environment = {}, QObject* parent = nullptr);
  ~ConversationListController() override;

  void onInit();
  void onClose();

  // ---- Observable state
  // The tiles in display order; itemsChanged after every change (and when stream previews move,
  // so tiles re-read them).
  const ConversationItems& items() const { return items_; }
  QString searchText() const { return searchText_.value(); }
  void setSearchText(const QString& text) { searchText_ = text; }
  QBindable<QString> bindableSearchText() { return &searchText_; }
  bool hasConversations() const { return hasConversations_.value(); }
  QBindable<bool> bindableHasConversations() { return &hasConversations_; }
  // Set once the list is known: a conversation was found (stored or paged), or the first refresh
  // ended with the service's answer (or its failure). Until then an empty list means "not known
  // yet", not "no conversations": a store read on a new device finds none before the service
  // has spoken.
  bool hasAnswered() const { return answered_.value(); }
  QBindable<bool> bindableHasAnswered() { return &answered_; }
  QSet<QString> favoriteSessionIds() const { return favoriteSessionIds_.value(); }
  QBindable<QSet<QString>> bindableFavoriteSessionIds() { return &favoriteSessionIds_; }
  // Raised when names or avatars may have changed (friends, profiles, agents).
  qint64 profileRevision() const { return profileRevision_.value(); }
  QBindable<qint64> bindableProfileRevision() { return &profileRevision_; }
  ConversationPaging& paging() { return paging_; }
  const ConversationPaging& paging() const { return paging_; }
  int searchGeneration() const { return searchGeneration_; }
  bool isReorderHeld() const { return reorderHoldTimer_.isPending(); }
  bool isPageRefreshPending() const { return pageRefreshTimer_.isPending(); }
  UnreadMentionTracker& mentionTracker();
  // The signed-in user's trimmed id, else the open database's user, else "".
  QString currentUserId() const;

  // ---- Building the list
  void reload();
  // The full local build.
  void buildAllItems();
  // The merge of the local sessions into the paged conversations.
  void rebuildItems(bool animate = false);
  // Puts a newly computed list into items(); with `animate`, reorders are held back.
  void applyItems(ConversationItems next, bool animate);
  static QString groupKeyFor(const im::SessionModel& session) {
    return conversationGroupKey(session);
  }
  // `sessions` must not be empty.
  ConversationItemPtr buildListItem(const QString& key, const QList<im::SessionModel>& sessions);
  static int compareItems(const ConversationListItem& a, const ConversationListItem& b) {
    return compareConversationItems(a, b);
  }
  static int compareItemsStable(const ConversationListItem& a, const ConversationListItem& b,
                                const QHash<QString, int>& previous) {
    return compareConversationItemsStable(a, b, previous);
  }
  void cancelDeferredReorder();
  // Moves the latest local activity into the paged conversations.
  void syncLatestActivity();
  // Drops the paged conversations whose newest session the chat service deleted or revoked (a
  // left, dissolved or lost group); true when one was dropped.
  bool dropRemovedPagedItems();
  // Reloads when the tiles' badge total disagrees with the chat service's.
  void refreshIfUnreadChanged();
  bool isConversationsTabActive() const;
  // The first conversation page again, 800 ms after a session change.
  void schedulePageRefresh();
  core::Task<void> searchConversations(QString text);

  // ---- Paging and refresh (ConversationListPaging.cpp). Page requests of both kinds run one at
  // a time, at least 1 s apart, and not for 60 s after the service answered 429.
  // The first page of the service's conversations, made the head of the paged list; true when
  // one was loaded. A failure switches to local mode.
  core::Task<bool> loadFirstConversationsPage();
  // The page after the cursor; only new keys are added.
  core::Task<void> loadMoreConversations();
  // The conversations tab was scrolled near its end: the next conversation page, or in local
  // mode the chat service's next page of sessions.
  core::Task<void> loadMoreAtEnd();
  // The quick agent set-up ("/agent/quick-setup"), from the empty state or the quick entry; once
  // it has closed the agent lists are read again (without waiting), so the entry can go.
  core::Task<void> openQuickAgentSetup();
  // The refresh of the list while the conversations tab is current; postponed by 300 ms steps
  // while the open chat is loading.
  core::Task<void> refreshAll();
  // In local mode, one more page of sessions while fewer than 20 tiles show.
  core::Task<void> backfillSessions();
  // reload, then refreshAll.
  core::Task<void> refreshAndReload();
  ConversationItemPtr itemFromConversation(const Conversation& conversation);
  bool isRefreshRetryPending() const { return refreshRetryTimer_.isPending(); }

  // ---- Loaders the list starts; their caches and requests live beside the list.
  // Member and avatar loading for the head of a built list.
  void queueMemberLoads(const ConversationItems& head);
  void prefetchTileMembers(const ConversationItems& head);
  // Reloads favoriteSessionIds(); never fails.
  core::Task<void> refreshFavoriteIds();

  // ---- Opening and the tile actions (ConversationItemOps.cpp)
  // The session a tap opens without asking: the only one, else the single unread one among all
  // the item's sessions (looked up by key when the item lists fewer than its count); else none.
  std::optional<im::SessionModel> pickDirectSession(const ConversationListItem& item) const;
  // The chat service's sessions whose group key is `key`, in list order.
  QList<im::SessionModel> sessionsWithKey(const QString& key) const;
  // In server paging mode, the paged item (every visitor item for the visitor key) takes the pin
  // at once; local builds take it from the sessions.
  void applyPinLocally(const QString& key, bool pinned);
  // Drops the paged items of `key` and rebuilds; nothing when there is none.
  void removeItem(const QString& key);
  // The friend pin of a private peer; true when the service accepted it.
  core::Task<bool> setFriendPinned(QString userId, bool pinned);
  // Removes a favorite, else adds it; the ids follow only a call that succeeded.
  core::Task<bool> toggleFavorite(QString sessionId);
  UserSessionFavoriteService* favoriteService() const { return favorites_; }
  contacts::FriendService* friendService() const;
  im::SessionService* sessionService() const;
  qint64 nowMs() const { return clock_->nowMs(); }

  // ---- Members of sessions (ConversationMemberLoads.cpp)
  // A group session's members from its detail, once (an empty list is cached too).
  core::Task<void> loadGroupDetail(QString sessionId, QString type);
  // The person other than the user in a private session's detail.
  core::Task<void> applyPrivatePeerFromDetail(QString sessionId, im::SessionDetailResult result);
  // The people's profiles, and the agent list when agents take part and none are known yet.
  core::Task<void> prefetchMemberProfiles(QList<ConversationMember> members);
  // True when the detail says the user lost access: the session is purged from the caches and
  // deleted everywhere.
  core::Task<bool> handleDetailAccessLoss(QString sessionId, im::SessionDetailResult result);
  // Keeps the first nine; any agent among all of them marks the session.
  void setSessionMembers(const QString& sessionId, const QList<core::SessionMember>& members);
  // One profile fetch per user at a time; a name it finds goes to userNames.
  void ensureUserProfile(const QString& userId);
  const ConversationMemberCaches& memberCaches() const { return members_; }
  ConversationMemberCaches& memberCaches() { return members_; }
  // Counters the tiles follow; each change also raises the matching signal below.
  qint64 membersVersionFor(const QString& sessionId) const {
    return members_.membersVersion.value(sessionId);
  }
  qint64 memberRevisionFor(const QString& sessionId) const {
    return members_.memberRevision.value(sessionId);
  }
  qint64 avatarRevisionFor(const QString& userId) const {
    return members_.avatarRevision.value(userId);
  }
  qint64 peerRevision() const { return peerRevision_.value(); }
  QBindable<qint64> bindablePeerRevision() { return &peerRevision_; }

  // ---- An item's sessions and new sessions with its peer (ConversationPeerSessions.cpp)
  // Makes a private session with the peer and opens its chat: title, peer id, peer type; gives
  // its id, none when that failed.
  using PrivateSessionStarter =
      std::function<core::Task<std::optional<QString>>(QString, QString, qint64)>;
  struct ItemPeer {
    QString peerId;
    qint64 peerType = 0;
  };
  // The live sessions of the item (every visitor session for the visitor item), else the item's
  // own; newest first.
  QList<im::SessionModel> sessionsOfItem(const ConversationListItem& item) const;
  // The person or agent at the other end of a private session; a person's id may come from the
  // session's detail, and is remembered then.
  core::Task<std::optional<ItemPeer>> resolveItemPeer(im::SessionModel session);
  // Another private session with the item's peer, opened; a failure is toasted.
  core::Task<void> startNewPeerSession(ConversationListItem item, QString title,
                                       PrivateSessionStarter start);

  // ---- Names and avatars of members (ConversationMemberNames.cpp)
  QString memberDisplayName(const ConversationMember& member) const;
  QString memberAvatarUrl(const ConversationMember& member) const;
  // A friend's nickname, else username; else the cached profile's nickname, else username.
  // Reads only the friend service, so other areas use it without a list.
  static std::optional<QString> userDisplayName(const contacts::FriendService& friends,
                                                const QString& userId);
  // The person at the other end of a private session ("" when unknown); a peer id the session
  // carries is remembered.
  QString peerUserIdOf(const im::SessionModel& session);

  // ---- Head-of-list loading (ConversationMemberQueue.cpp)
  // A private session's detail, for its peer; one at a time per session.
  void ensureSessionMembers(const im::SessionModel& session);
  // Cached members' avatars, else a group detail load.
  void loadSessionMembers(const im::SessionModel& session);
  // A private peer's avatar URL from the friend service, fetching the profile when needed.
  void loadPeerAvatar(const im::SessionModel& session);
  // The agent's avatar, after loading the agent list when it is empty.
  void prefetchAgentAvatar(const im::SessionModel& session);
  // Brings the image files into the user's image cache, once per URL while the list lives.
  void prefetchAvatarImages(const QStringList& urls);
  // At most 24 wait; group details are loaded one at a time, 2200 ms apart.
  void enqueueMemberLoad(const QString& sessionId);
  core::Task<void> runMemberLoadQueue();
  // The draft scan of `userId` (the whole prefix "chat_draft_<user>_"): shared by the whole
  // process, a user is scanned once; a change of user empties the registry first.
  static core::Task<void> loadDraftsForUser(QString userId,
                                            std::shared_ptr<core::Preferences> store);
  // Never fails: anything it cannot read leaves the registry as it was.
  static void loadDrafts(const QString& userId, const std::shared_ptr<core::Preferences>& store);

Q_SIGNALS:
  void itemsChanged();
  void memberRevisionChanged(const QString& sessionId);
  void membersVersionChanged(const QString& sessionId);
  void avatarRevisionChanged(const QString& userId);

private:
  struct SessionGroups {
    QStringList keys; // in order of first appearance
    QHash<QString, QList<im::SessionModel>> sessions;
  };
  static SessionGroups groupSessions(const QList<im::SessionModel>& sessions);

  void onSessionsChanged();
  void onSearchTextSettled();
  core::Task<void> onPageRefreshDue();
  void onReorderHoldEnded();
  void onFriendProfilesChanged();
  void onAgentsChanged();
  void bumpProfileRevision();
  void bumpMemberRevision(const QString& sessionId);
  void bumpMembersVersion(const QString& sessionId);
  void bumpAvatarRevision(const QString& userId);
  core::Task<void> fetchUserName(QString userId);
  core::Task<void> loadPrivateDetail(QString sessionId);
  core::Task<void> loadMembersThenPrefetch(im::SessionModel session);
  core::Task<void> fetchPeerAvatar(QString peerId);
  core::Task<void> prefetchAvatar(QString url);
  core::Task<void> refreshAgentsThenPrefetch(im::SessionModel session);
  QString signedInUserId() const;
  void setItems(ConversationItems next);
  // Items equal in value to the current item of their key become that item, so an unchanged tile
  // keeps its identity and an unchanged list compares equal.
  ConversationItems keepIdentity(ConversationItems next) const;
  void startHeadLoads(const ConversationItems& built);
  qint64 effectiveUnread(const im::SessionModel& session) const;
  qint64 badgeSum() const;
  bool searchActive() const;
  bool pageServiceReady() const;
  void noteFailedPage(const ConversationPage& page);
  core::Task<void> loadMoreLocalSessions();
  QString draftUserId() const;
  ConversationItemPtr mergedVisitorItem(const ConversationItems& visitors) const;
  ConversationItemPtr refreshedCounters(const ConversationItemPtr& item,
                                        const SessionGroups& local);

  im::ImService& im_;
  Environment environment_;
  bool hasHomeShell_ = false;
  QPointer<agents::AgentService> agents_;
  QPointer<contacts::FriendService> friends_;
  QPointer<im::SessionService> sessionService_;
  QPointer<auth::AuthService> authService_;
  UserSessionFavoriteService* favorites_ = nullptr;
  UnreadMentionTracker* mentionTracker_ = nullptr;

  ConversationItems items_;
  QProperty<QString> searchText_;
  QProperty<bool> hasConversations_{false};
  QProperty<bool> answered_{false};
  QProperty<QSet<QString>> favoriteSessionIds_;
  QProperty<qint64> profileRevision_{0};
  ConversationPaging paging_;
  ConversationMemberCaches members_;
  QProperty<qint64> peerRevision_{0};
  int searchGeneration_ = 0;
  std::optional<ConversationItems> pendingReorder_;

  // Before the timers, which run on it.
  std::shared_ptr<im::ImScheduler> clock_;
  im::ImTimer searchDebounce_;
  im::ImTimer pageRefreshTimer_;
  im::ImTimer refreshRetryTimer_;
  im::ImTimer reorderHoldTimer_;

  std::vector<QPropertyNotifier> notifiers_;
  QList<QMetaObject::Connection> connections_;
};

// A member as the list keeps it: its display name and avatar by the list's rules.
core::SessionMember fromConversationMember(const ConversationListController& list,
                                           const ConversationMember& member);

} // namespace yorb::conversations
