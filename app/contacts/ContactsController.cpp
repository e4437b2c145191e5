/*
 * Carries out friend loading, user search, friend requests, deletion, blocking and group creation
 * as coroutines over the friend and session services, reaching the screen only through optional
 * Environment hooks. A missing service or hook is tested for before use, so an action then ends
 * early, skips that step or takes its failure path. Searches and the reset share one generation
 * counter, which keeps a late reply from overwriting newer state. Deleting or blocking refreshes
 * the session list before the success toast, and a new session is listed locally before its chat
 * opens.
 */
#include "contacts/ContactsController.h"

#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

#include <array>

namespace yorb::contacts {

namespace {

// Entries are 0xAARRGGBB, all opaque. The size must stay equal to the modulus in
// contactAvatarColor, and reordering entries changes the colours users already have.
constexpr std::array<QRgb, 8> kContactAvatarPalette = {
    0xFFE63946, 0xFFD62828, 0xFFF77F00, 0xFFFCBF49, 0xFF8B0000, 0xFFFF4D00, 0xFFE01E37, 0xFFC71F37};

// Only a truly empty nickname falls back to the username; one made of spaces is still shown.
QString displayNameOf(const Friend& person) {
  return person.nickname.isEmpty() ? person.username : person.nickname;
}

} // namespace

quint32 contactAvatarHash(const QString& userId) {
  quint32 hash = 2166136261u;
  for (const char byte : userId.toUtf8()) {
    // The cast matters where char is signed: a byte of 0x80 or above would otherwise sign-extend
    // and flip the upper 24 bits, giving non-ASCII ids a different hash per platform. The
    // multiplication relies on unsigned 32-bit wrap-around.
    hash ^= static_cast<quint8>(byte);
    hash *= 16777619u;
  }
  return hash;
}

QColor contactAvatarColor(const QString& userId) {
  // Example: the id "a" hashes to 0xE40C292C, whose remainder by 8 is 4, so it gets 0xFF8B0000.
  return QColor::fromRgba(kContactAvatarPalette[contactAvatarHash(userId) % 8]);
}

ContactsController::ContactsController(QObject* parent) : QObject(parent) {}

ContactsController::ContactsController(core::ServiceRegistry& registry, Environment environment,
                                       QObject* parent)
    : QObject(parent), registry_(&registry), env_(std::move(environment)) {
  // Both lookups must come before ensureLoaded, which returns at once while friends_ is null.
  if (registry.isRegistered<FriendService>()) friends_ = registry.find<FriendService>();
  if (registry.isRegistered<im::ImService>()) chat_ = registry.find<im::ImService>();
  // The ready hook: the lists load once when they are not there yet.
  ensureLoaded();
}

void ContactsController::toast(const QString& text, bool isError) const {
  if (env_.showToast) env_.showToast(text, isError);
}

int ContactsController::pendingRequestCount() const {
  if (!friends_) return 0;
  int count = 0;
  for (const FriendRequest& r : friends_->friendRequests.items())
    if (r.status == kFriendRequestPending) ++count;
  return count;
}

bool ContactsController::isAlreadyFriend(const UserSearchResult& hit) const {
  return friends_ && friends_->friends.indexWhere(
                         [&hit](const Friend& f) { return f.username == hit.username; }) >= 0;
}

// One empty list is enough to reload both, so a user with friends but no requests triggers a fetch
// on every call.
core::Task<void> ContactsController::ensureLoaded() {
  if (!friends_) co_return;
  if (friends_->friends.items().isEmpty() || friends_->friendRequests.items().isEmpty()) {
    core::Task<void> loading = reload();
    co_await loading;
  }
}

core::Task<void> ContactsController::reload() {
  co_await core::bindTo(this);
  if (!friends_) co_return;
  // The service can go away during the first wait, so a guarded pointer is tested again before the
  // second load. The loads run one after the other, not together.
  QPointer<FriendService> service = friends_;
  core::Task<void> friendsLoad = service->loadFriends();
  co_await friendsLoad;
  if (!service) co_return;
  core::Task<void> requestsLoad = service->loadFriendRequests();
  co_await requestsLoad;
}

core::Task<void> ContactsController::searchUsers(QString keyword) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(keyword);
  // A blank keyword leaves before the counter moves: rows already shown stay, and a search still
  // running remains the current one.
  if (trimmed.isEmpty() || !friends_) co_return;
  const quint64 generation = ++searchGeneration_;
  searchActive = true;
  searchLoading = true;
  core::Task<QList<UserSearchResult>> search = friends_->searchUsers(trimmed);
  // Example: search A takes generation 1 and search B takes 2. If A answers last, 1 differs from 2
  // and its rows are dropped; if it answers first, searchLoading also stays true until B is done.
  QList<UserSearchResult> rows = co_await search;
  // A newer search, or a reset, owns the rows now.
  if (generation != searchGeneration_) co_return;
  searchResults = std::move(rows);
  searchLoading = false;
}

void ContactsController::resetSearch() {
  // Raising the counter disowns a search in flight, which would otherwise refill the cleared
  // results. The signal comes last so that its listeners see every value already reset.
  ++searchGeneration_;
  searchText = QString();
  searchResults = QList<UserSearchResult>();
  sentRequestUsernames = QSet<QString>();
  searchLoading = false;
  searchActive = false;
  Q_EMIT searchReset();
}

// Success has two forms. When the service reports an immediate friendship, the dialog closes and
// the chat opens, without a toast or a sent mark; otherwise the username is marked as sent and a
// toast confirms it. The result tells only whether the request went out: it stays true even if the
// chat then fails to open.
core::Task<bool> ContactsController::sendFriendRequest(UserSearchResult hit) {
  co_await core::bindTo(this);
  if (!friends_) co_return false;
  core::Task<FriendRequestSendResult> sending = friends_->sendFriendRequest(hit.id);
  const FriendRequestSendResult result = co_await sending;
  if (!result.sent) co_return false;
  if (result.becameFriend) {
    if (env_.closeDialog) env_.closeDialog();
    Friend person;
    person.userId = hit.id;
    person.username = hit.username;
    person.nickname = hit.nickname;
    person.avatarUrl = hit.avatarUrl;
    core::Task<void> opening = openChatWithNewFriend(person);
    co_await opening;
    co_return true;
  }
  // The set is copied, extended and assigned back, because assigning to the QProperty is what
  // notifies its bindings.
  QSet<QString> sent = sentRequestUsernames.value();
  sent.insert(hit.username);
  sentRequestUsernames = sent;
  toast(i18n::tr(u"friend_request_sent") + QStringLiteral(" @") + hit.username, false);
  co_return true;
}

void ContactsController::openAccountInfo(const Friend& person) {
  if (!env_.openRoute) return;
  const QVariantMap params{{QStringLiteral("peer_id"), person.userId},
                           {QStringLiteral("peer_type"), QStringLiteral("1")}};
  // Id and type travel in both maps, the profile fields only in the arguments. The nickname is
  // passed as it is, possibly empty, while the title already has the username fallback.
  const QVariantMap arguments{{QStringLiteral("peer_id"), person.userId},
                              {QStringLiteral("peer_type"), QStringLiteral("1")},
                              {QStringLiteral("nickname"), person.nickname},
                              {QStringLiteral("username"), person.username},
                              {QStringLiteral("avatar_url"), person.avatarUrl},
                              {QStringLiteral("title"), displayNameOf(person)}};
  env_.openRoute(QStringLiteral("/account-info"), params, arguments);
}

// The hook opens the chat itself, so success needs nothing more here. An unset hook leaves the
// session empty and ends in the same error toast as a failed call.
core::Task<void> ContactsController::openChatWithFriend(Friend person) {
  co_await core::bindTo(this);
  std::optional<QString> session;
  if (env_.ensurePrivateSession) {
    core::Task<std::optional<QString>> ensuring =
        env_.ensurePrivateSession(displayNameOf(person), person.userId, 1);
    session = co_await ensuring;
  }
  if (!session) toast(i18n::tr(u"contacts_create_session_failed"), true);
}

// Unlike openChatWithFriend, this gets the session id from the session service and opens the chat
// through the openChat hook. A missing service, no id and a blank id all count as failure.
core::Task<void> ContactsController::openChatWithNewFriend(Friend person) {
  co_await core::bindTo(this);
  im::SessionService* sessions = registry_ && registry_->isRegistered<im::SessionService>()
                                     ? registry_->find<im::SessionService>()
                                     : nullptr;
  std::optional<QString> session;
  if (sessions) {
    core::Task<std::optional<QString>> opening =
        im::ApiService(*sessions).openLatestSession(person.userId, 1);
    session = co_await opening;
  }
  if (!session || text::trimmed(*session).isEmpty()) {
    toast(i18n::tr(u"contacts_open_session_failed"), true);
    co_return;
  }
  const QString title = displayNameOf(person);
  QString shown = title;
  if (chat_) {
    // The chat service may supply another title to show, but the local entry is stored under the
    // friend's own name. Only an unknown session is added, so an existing entry is not
    // overwritten.
    shown = chat_->sessionDisplayTitle(*session, title);
    if (!chat_->isSessionKnown(*session)) {
      core::Task<void> listing =
          chat_->updateSessionLocally(*session, title, QStringLiteral("private"), person.userId, 1);
      co_await listing;
    }
  }
  if (env_.openChat) env_.openChat(*session, shown, QStringLiteral("private"));
}

core::Task<void> ContactsController::confirmDeleteFriend(Friend person) {
  co_await core::bindTo(this);
  // Without a way to ask, nothing is deleted.
  if (!env_.confirmDestructive) co_return;
  core::Task<bool> asking = env_.confirmDestructive(
      i18n::tr(u"account_info_delete_friend"),
      i18n::tr(u"account_info_delete_friend_confirm", {{QStringLiteral("name"), person.username}}));
  if (!co_await asking) co_return;
  core::Task<bool> deleting = deleteFriend(person);
  co_await deleting;
}

core::Task<void> ContactsController::confirmBlockFriend(Friend person) {
  co_await core::bindTo(this);
  if (!env_.confirmDestructive) co_return;
  core::Task<bool> asking = env_.confirmDestructive(
      i18n::tr(u"contacts_block_friend"),
      i18n::tr(u"contacts_block_friend_confirm", {{QStringLiteral("name"), person.username}}));
  if (!co_await asking) co_return;
  core::Task<bool> blocking = blockFriend(person);
  co_await blocking;
}

// Deletes without asking; confirmDeleteFriend is the path with the question. A refused call
// returns false with no toast and leaves the session list alone.
core::Task<bool> ContactsController::deleteFriend(Friend person) {
  co_await core::bindTo(this);
  if (!friends_) co_return false;
  core::Task<bool> deleting = friends_->deleteFriend(person.userId);
  if (!co_await deleting) co_return false;
  if (chat_) {
    auto refreshing = chat_->refreshSessionList();
    co_await refreshing;
  }
  toast(i18n::tr(u"account_info_delete_friend_success"), false);
  co_return true;
}

// Same order as deleteFriend: the service call must succeed before the list refresh and the toast.
// The question is asked in confirmBlockFriend.
core::Task<bool> ContactsController::blockFriend(Friend person) {
  co_await core::bindTo(this);
  if (!friends_) co_return false;
  core::Task<bool> blocking = friends_->blockUser(person.userId);
  if (!co_await blocking) co_return false;
  if (chat_) {
    auto refreshing = chat_->refreshSessionList();
    co_await refreshing;
  }
  toast(i18n::tr(u"contacts_block_friend_success"), false);
  co_return true;
}

core::Task<void> ContactsController::scanQrCode() {
  if (!env_.scanQrCode) co_return;
  core::Task<void> scanning = env_.scanQrCode();
  co_await scanning;
}

// A blank name returns false silently, before any request. On failure the dialog is left open with
// an error toast; on success the group is listed first, then the dialog closes and the chat opens
// under the trimmed name.
core::Task<bool> ContactsController::createGroup(QString name) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(name);
  if (trimmed.isEmpty()) co_return false;
  im::SessionService* sessions = registry_ && registry_->isRegistered<im::SessionService>()
                                     ? registry_->find<im::SessionService>()
                                     : nullptr;
  std::optional<QString> session;
  if (sessions) {
    core::Task<std::optional<QString>> creating =
        im::ApiService(*sessions).createGroupSession(trimmed);
    session = co_await creating;
  }
  if (!session || text::trimmed(*session).isEmpty()) {
    toast(i18n::tr(u"contacts_create_group_failed"), true);
    co_return false;
  }
  if (chat_) {
    core::Task<void> listing =
        chat_->updateSessionLocally(*session, trimmed, QStringLiteral("group"));
    co_await listing;
  }
  if (env_.closeDialog) env_.closeDialog();
  if (env_.openChat) env_.openChat(*session, trimmed, QStringLiteral("group"));
  co_return true;
}

} // namespace yorb::contacts
