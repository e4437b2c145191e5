/*
 * Connects the chat service, the friend and agent services and the search box to rebuilds of the
 * tile list, and chooses between the local build and the paged merge. onInit builds once and then
 * subscribes. Session changes go through onSessionsChanged, which in paging mode rebuilds only for
 * a reason and asks for a fresh first page; other triggers call reload. While the search box holds
 * text, both return at once and the list is left to the search, whose late answers
 * searchGeneration_ discards. onClose ends the subscriptions before it cancels the timers.
 */
#include "conversations/ConversationListController.h"

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "contacts/FriendService.h"
#include "conversations/UserSessionFavoriteService.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "records/UnreadCountBounds.h"
#include "store/LocalDb.h"

namespace yorb::conversations {

namespace {

// Stands in for the mention search once the chat service is destroyed, so the tracker gets a
// failed outcome instead of a call through a null pointer.
core::Task<core::Outcome<QSet<QString>>> noMentionSearch() {
  co_return core::Outcome<QSet<QString>>::failure(QStringLiteral("chat service is gone"));
}

} // namespace

// Members are initialised in the order the class declares them, so hasHomeShell_ reads the member
// environment_, already filled, and not the moved-from parameter; the timers likewise find clock_
// set. Services missing from the registry leave their pointers null, which later code tests.
ConversationListController::ConversationListController(core::ServiceRegistry& registry,
                                                       im::ImService& im, Environment environment,
                                                       QObject* parent)
    : QObject(parent), im_(im), environment_(std::move(environment)),
      hasHomeShell_(bool(environment_.currentTab)), clock_(im.state().scheduler),
      searchDebounce_(*clock_), pageRefreshTimer_(*clock_), refreshRetryTimer_(*clock_),
      reorderHoldTimer_(*clock_) {
  if (registry.isRegistered<agents::AgentService>())
    agents_ = registry.find<agents::AgentService>();
  if (registry.isRegistered<contacts::FriendService>())
    friends_ = registry.find<contacts::FriendService>();
  if (registry.isRegistered<im::SessionService>())
    sessionService_ = registry.find<im::SessionService>();
  if (registry.isRegistered<auth::AuthService>()) authService_ = registry.find<auth::AuthService>();
  // The favorites client is bound by the authentication service of this registry.
  QPointer<auth::AuthService> auth = authService_;
  // The callback holds only a guarded pointer and reports false when the authentication service
  // was never registered or has since been destroyed.
  favorites_ = new UserSessionFavoriteService(
      [auth](http::HttpClient* client) {
        if (!auth) return false;
        auth->bindHttpClient(client);
        return true;
      },
      this);
}

ConversationListController::~ConversationListController() = default;

core::Task<void> ConversationListController::openQuickAgentSetup() {
  co_await core::bindTo(this);
  const QString route = QStringLiteral("/agent/quick-setup");
  core::Task<QVariant> opening = environment_.openRoute
                                     ? environment_.openRoute(route)
                                     : agents::openNamedRouteOnRoot(route, QVariant());
  co_await std::move(opening);
  // Tested after the wait, not before: the route may stay open for long, and the guarded pointer
  // turns null if the agent service is destroyed meanwhile.
  if (agents_) {
    core::Task<void> refreshing = agents_->refreshAgents();
    Q_UNUSED(refreshing);
  }
}

// Made on first use, then kept with this controller as its parent. The environment's resolver
// takes precedence over the chat service's search.
UnreadMentionTracker& ConversationListController::mentionTracker() {
  if (!mentionTracker_) {
    UnreadMentionTracker::Resolver resolver = environment_.resolveMentions;
    if (!resolver) {
      QPointer<im::ImService> chat(&im_);
      resolver = [chat](QMap<QString, qint64> counts, QString userId) {
        if (!chat) return noMentionSearch();
        return chat->findSessionsWithUnreadMentions(std::move(counts), std::move(userId));
      };
    }
    mentionTracker_ = new UnreadMentionTracker([this] { return currentUserId(); },
                                               std::move(resolver), [this] { reload(); }, this);
  }
  return *mentionTracker_;
}

QString ConversationListController::currentUserId() const {
  if (const auto signedIn = im_.auth().currentUserId()) {
    const QString id = text::trimmed(*signedIn);
    // A blank signed-in id does not count as an answer; the open database's user is tried next.
    if (!id.isEmpty()) return id;
  }
  if (const auto open = store::LocalDb::activeUserId()) return text::trimmed(*open);
  return {};
}

// Stricter than currentUserId about the session: the signed-in id is used only while the
// authentication is registered, and otherwise the open database's user decides.
QString ConversationListController::draftUserId() const {
  if (im_.auth().isRegistered())
    if (const auto signedIn = im_.auth().currentUserId()) return text::trimmed(*signedIn);
  if (const auto open = store::LocalDb::activeUserId()) return text::trimmed(*open);
  return {};
}

void ConversationListController::onInit() {
  if (friends_) {
    connections_ << connect(&friends_->friends, &core::RecordListSignals::listChanged, this,
                            [this] { bumpProfileRevision(); });
    // A QPropertyNotifier unsubscribes when it is destroyed, so each one must be stored; a dropped
    // return value would end the subscription at once.
    notifiers_.push_back(
        friends_->profileRevision.addNotifier([this] { onFriendProfilesChanged(); }));
    if (friends_->friends.isEmpty()) friends_->loadFriends();
  }
  if (agents_) notifiers_.push_back(agents_->agents.addNotifier([this] { onAgentsChanged(); }));
  reload();
  connections_ << connect(&im_.sessionList(), &im::SessionListModel::changed, this,
                          [this] { onSessionsChanged(); });
  notifiers_.push_back(im_.bindableSessionListVersion().addNotifier([this] { reload(); }));
  // The open session counts no unread.
  notifiers_.push_back(im_.bindableCurrentSessionId().addNotifier([this] { reload(); }));
  // Preview text is not part of the build, so the tiles are only told to read again and no list is
  // computed.
  notifiers_.push_back(
      im_.bindableStreamPreviewRevision().addNotifier([this] { Q_EMIT itemsChanged(); }));
  // Only the search waits for the timer. searchActive reads the raw text, so live rebuilds already
  // stop at the first non-blank character, before any result is there.
  notifiers_.push_back(searchText_.addNotifier(
      [this] { searchDebounce_.startOnce(kSearchDebounceMs, [this] { onSearchTextSettled(); }); }));
  refreshFavoriteIds();
  loadDraftsForUser(draftUserId(), im_.preferences());
}

void ConversationListController::onClose() {
  // Clearing the vector unsubscribes the notifiers. Subscriptions go first because a late text or
  // session change could otherwise start a timer again after its cancel.
  notifiers_.clear();
  for (const QMetaObject::Connection& c : std::as_const(connections_))
    disconnect(c);
  connections_.clear();
  searchDebounce_.cancel();
  refreshRetryTimer_.cancel();
  pageRefreshTimer_.cancel();
  cancelDeferredReorder();
  if (mentionTracker_) mentionTracker_->clear();
  members_.memberLoadQueue.clear();
  members_.memberLoadQueued.clear();
  members_.memberRevision.clear();
  members_.membersVersion.clear();
  members_.avatarRevision.clear();
}

bool ConversationListController::searchActive() const {
  return !text::isBlank(searchText_.value());
}

void ConversationListController::reload() {
  if (searchActive()) return;
  if (paging_.serverPaging)
    rebuildItems(false);
  else
    buildAllItems();
}

void ConversationListController::onSessionsChanged() {
  if (searchActive()) return;
  if (!paging_.serverPaging) {
    buildAllItems();
    return;
  }
  // Must precede a rebuild, which takes its tiles and their activity times from pagedItems.
  syncLatestActivity();
  // A mention can vanish without any change in the unread totals, so a tile that shows one is
  // reason enough to rebuild.
  bool anyMention = false;
  for (const ConversationItemPtr& item : std::as_const(items_))
    anyMention = anyMention || item->hasUnreadMention;
  const bool removed = dropRemovedPagedItems();
  if (removed || im_.totalUnreadCount() != badgeSum() || anyMention) rebuildItems(true);
  schedulePageRefresh();
}

qint64 ConversationListController::badgeSum() const {
  qint64 sum = 0;
  for (const ConversationItemPtr& item : items_)
    sum = im::addUnreadCounts(sum, item->badgeUnreadCount);
  return sum;
}

void ConversationListController::refreshIfUnreadChanged() {
  if (searchActive()) return;
  if (badgeSum() != im_.totalUnreadCount()) reload();
}

bool ConversationListController::isConversationsTabActive() const {
  // The order matters: currentTab is an empty std::function when there is no home shell, and
  // calling it would throw. Without a shell the tab counts as active.
  return !hasHomeShell_ || environment_.currentTab() == 0;
}

void ConversationListController::schedulePageRefresh() {
  // A pending timer is left running rather than restarted, so steady activity cannot postpone the
  // refresh: changes at 0, 300 and 700 ms give one refresh, at 800 ms.
  if (!isConversationsTabActive() || paging_.pageLoading || pageRefreshTimer_.isPending()) return;
  pageRefreshTimer_.startOnce(kPageRefreshDelayMs, [this] { onPageRefreshDue(); });
}

core::Task<void> ConversationListController::onPageRefreshDue() {
  co_await core::bindTo(this);
  // The tab or the mode may have changed during the delay, so both are checked again.
  if (!isConversationsTabActive() || !paging_.serverPaging) co_return;
  auto first = loadFirstConversationsPage();
  const bool loaded = co_await std::move(first);
  // A failed load can switch the list to local mode, where no retry is wanted; serverPaging is
  // therefore read again after the wait. Still paging, it tries again after another delay.
  if (!loaded && paging_.serverPaging) schedulePageRefresh();
}

void ConversationListController::onSearchTextSettled() {
  const QString text = text::trimmed(searchText_.value());
  if (!text.isEmpty()) {
    searchConversations(text);
    return;
  }
  // A search still running must not put its results over the restored list.
  ++searchGeneration_;
  reload();
}

core::Task<void> ConversationListController::searchConversations(QString text) {
  co_await core::bindTo(this);
  // The number is taken before the wait. If one search gets 1 and the next gets 2 while the first
  // is still running, the first finds 2 on its return and stops without touching the list.
  const int generation = ++searchGeneration_;
  QStringList keywords{text};
  auto search = environment_.searchSessionRows
                    ? environment_.searchSessionRows(std::move(keywords))
                    : store::LocalDb::searchSessionRows(std::move(keywords));
  const auto rows = co_await std::move(search);
  if (generation != searchGeneration_) co_return;
  // On failure the tiles already shown stay; a row that cannot be read, below, costs only that
  // row.
  if (!rows.ok()) {
    core::writeLog(QStringLiteral("Search conversations failed: ") + rows.error().message);
    co_return;
  }
  QList<im::SessionModel> sessions;
  for (const nlohmann::json& row : rows.value()) {
    auto session = im::SessionModel::fromDbRow(row);
    if (!session.ok()) {
      core::writeLog(QStringLiteral("Search conversations skipped a row: ") + session.error);
      continue;
    }
    sessions << *session;
  }
  // Results pass through the same grouping, building and sorting as the local list, so several
  // matching sessions of one peer make one tile.
  const SessionGroups groups = groupSessions(sessions);
  ConversationItems found;
  for (const QString& key : groups.keys)
    found << buildListItem(key, groups.sessions.value(key));
  sortConversationItems(found);
  found = keepIdentity(std::move(found));
  // A held order of the list before must not come back over the results.
  cancelDeferredReorder();
  if (found != items_) setItems(std::move(found));
}

void ConversationListController::bumpProfileRevision() {
  // A QProperty notifies only when its value changes. The growing number guarantees that; the
  // number itself carries no meaning.
  profileRevision_ = profileRevision_.value() + 1;
}

} // namespace yorb::conversations
