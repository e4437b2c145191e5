/*
 * Turns a tap or a menu choice on a conversation into chat openings, route changes and service
 * calls. The constructor fills most unset hooks of `env_` with calls to the chat service, the list
 * or the router, so the methods below can call those without a check. Opening runs from the list's
 * choice of a session through the title lookup to `openChat`. The menu routines bind themselves to
 * this object first, work out the target state from the item they were given, await the service,
 * and then bring the local list in line where needed.
 */
#include "conversations/ConversationItemActions.h"

#include "chat/ChatNavigation.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileTexts.h"
#include "core/i18n/BuiltInText.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

#include <QUrlQuery>

#include <algorithm>

namespace yorb::conversations {

namespace {

// Gives the first value that still has text after trimming, in trimmed form: {"  ", " Ann "}
// yields "Ann". All candidates are evaluated before the call, so a later lookup runs even when an
// earlier one wins.
QString firstNonEmpty(std::initializer_list<QString> values) {
  for (const QString& v : values) {
    const QString t = text::trimmed(v);
    if (!t.isEmpty()) return t;
  }
  return QString();
}

// Fits a task with an outcome to the `refreshSessionList` hook, which returns nothing. The task is
// taken by value so that this coroutine owns it while it waits; a failed refresh is dropped here.
core::Task<void> ignoreOutcome(core::Task<core::Outcome<void>> task) {
  auto outcome = co_await std::move(task);
  Q_UNUSED(outcome);
}

} // namespace

QList<im::SessionModel> sortSessionsNewestFirst(QList<im::SessionModel> sessions) {
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const im::SessionModel& a, const im::SessionModel& b) {
                     // The pin outweighs time: a pinned session from time 100 stands before an
                     // unpinned one from time 900.
                     if (a.isPinned != b.isPinned) return a.isPinned;
                     if (a.activityTime() != b.activityTime())
                       return a.activityTime() > b.activityTime();
                     // Equal times fall back to the id, so the order does not depend on how the
                     // input was arranged.
                     return a.sessionId < b.sessionId;
                   });
  return sessions;
}

QString threadCountText(qint64 count) {
  const QString text = text::trimmed(
      i18n::tr(u"conversations_thread_count", {{QStringLiteral("count"), QString::number(count)}}));
  // A result equal to one of the two keys counts as a missing translation, just as a blank one
  // does. A count of 3 then reads "3个会话" or "3 conversations".
  if (text.isEmpty() || text == u"conversations_thread_count" ||
      text == u"conversations_thread_count_inline")
    return i18n::builtInText(QString::number(count) + QStringLiteral("个会话"),
                             QString::number(count) + QStringLiteral(" conversations"));
  return text;
}

ConversationItemActions::ConversationItemActions(ConversationListController& list,
                                                 im::ImService& im, ConversationTileTexts& texts,
                                                 Environment environment, QObject* parent)
    : QObject(parent), list_(list), im_(im), texts_(texts), env_(std::move(environment)) {
  // Only hooks the caller left empty get a default. The defaults capture `im` and `list` by
  // reference, so both must outlive this object. `confirmDelete` and `startNewSession` stay empty
  // and are checked where they are used.
  if (!env_.openChat)
    env_.openChat = [](QString id, QString title, QString type, QList<core::SessionMember> m) {
      auto open =
          chat::openChatPage(std::move(id), std::move(title), std::move(type), std::move(m));
      Q_UNUSED(open);
    };
  if (!env_.navigate)
    env_.navigate = [](QString name, QVariant arguments) {
      core::Router* router = core::Router::root();
      if (!router) return;
      const QString path = name.section(u'?', 0, 0);
      // Only the parts before "?" are compared, so "/group-info?session_id=2" is not opened while
      // "/group-info?session_id=1" is on top.
      if (router->currentRouteName().section(u'?', 0, 0) == path) return;
      router->toNamed(name, arguments);
    };
  if (!env_.setSessionPinned)
    env_.setSessionPinned = [&im](QString id, bool pinned) {
      return im.setSessionPinned(std::move(id), pinned);
    };
  if (!env_.setSessionMuted)
    env_.setSessionMuted = [&im](QString id, bool muted) {
      return im.setSessionMuted(std::move(id), muted);
    };
  if (!env_.setFriendPinned)
    env_.setFriendPinned = [&list](QString userId, bool pinned) {
      return list.setFriendPinned(std::move(userId), pinned);
    };
  if (!env_.refreshSessionList)
    env_.refreshSessionList = [&im] { return ignoreOutcome(im.refreshSessionList()); };
  if (!env_.applySessionDeletion)
    env_.applySessionDeletion = [&im](QString id) {
      return im.applySessionDeletion(std::move(id));
    };
}

// ---- Opening

QList<im::SessionModel> ConversationItemActions::openTile(const ConversationListItem& item) {
  // The list answers first. It gives no session when several or none are unread, or when it cannot
  // find as many sessions as the item counts.
  if (const std::optional<im::SessionModel> direct = list_.pickDirectSession(item)) {
    openSession(*direct, texts_.groupAvatarMembers(item));
    return {};
  }
  // The item's live sessions (every visitor session for the visitor item), newest first.
  const QList<im::SessionModel> sessions = list_.sessionsOfItem(item);
  if (sessions.size() >= 2) {
    // Counts the unread sessions and remembers the last one seen, which is the right one only when
    // the count is exactly one. Unread counts of 0, 3, 0 open the second session; 2, 3, 0 return
    // all three for the picker.
    std::optional<im::SessionModel> unread;
    int unreadSessions = 0;
    for (const im::SessionModel& s : sessions)
      if (s.unreadCount > 0) {
        ++unreadSessions;
        unread = s;
      }
    if (unreadSessions == 1) {
      openSession(*unread, texts_.groupAvatarMembers(item));
      return {};
    }
    return sessions;
  }
  openSession(sessions.isEmpty() ? item.latest : sessions.first(), texts_.groupAvatarMembers(item));
  return {};
}

// A private chat is titled after its peer; other types let the chat service derive the title from
// the session's id and own title.
void ConversationItemActions::openSession(const im::SessionModel& session,
                                          const QList<core::SessionMember>& members) {
  const QString title = session.type == u"private"
                            ? privateChatTitle(session)
                            : im_.sessionDisplayTitle(session.sessionId, session.title);
  env_.openChat(session.sessionId, title, session.type, members);
}

// Only `peerType` 2 may fall back to the session's title. For other types the result can be empty,
// which `itemDisplayTitle` covers with further fallbacks.
QString ConversationItemActions::privateChatTitle(const im::SessionModel& session) {
  return firstNonEmpty({texts_.peerDisplayName(session), session.peerUsername,
                        session.peerType == 2 ? texts_.sessionTitle(session) : QString()});
}

QString ConversationItemActions::itemDisplayTitle(const ConversationListItem& item) {
  return firstNonEmpty({privateChatTitle(item.latest), texts_.itemTitle(item),
                        texts_.itemHeading(item), item.latest.peerNickname,
                        item.latest.peerUsername, item.latest.peerId});
}

// Needs a session service, a private item and a positive `peerType`. Type 2 must have a peer id;
// other types pass with a known peer user id or, failing that, a session id.
bool ConversationItemActions::canStartNewSession(const ConversationListItem& item) const {
  if (!list_.sessionService() || !item.isPrivate() || item.latest.peerType <= 0) return false;
  if (item.latest.peerType == 2) return !text::trimmed(item.latest.peerId).isEmpty();
  return texts_.peerUserIdOf(item.latest).has_value() ||
         !text::trimmed(item.latest.sessionId).isEmpty();
}

QList<core::SessionMember>
ConversationItemActions::pickerMembers(const ConversationListItem& item) {
  return item.isPrivate() ? QList<core::SessionMember>() : texts_.groupAvatarMembers(item);
}

// The ids travel twice, in the route's query and in the argument map, while names, avatar and
// title go only into the map. Without a session id nothing opens. An unknown peer is passed as an
// empty string.
void ConversationItemActions::openProfile(const ConversationListItem& item) {
  const im::SessionModel& s = item.latest;
  if (text::trimmed(s.sessionId).isEmpty()) return;
  const QString heading = texts_.itemHeading(item);
  if (item.isPrivate()) {
    const QString peer = texts_.peerUserIdOf(s).value_or(QString());
    // The display name also queues the session's members when the peer is not known yet.
    const QString nickname = text::trimmed(texts_.peerDisplayName(s));
    const QString peerType = QString::number(s.peerType);
    QVariantMap args{{QStringLiteral("group_key"), item.key},
                     {QStringLiteral("session_id"), s.sessionId},
                     {QStringLiteral("peer_id"), peer},
                     {QStringLiteral("peer_type"), peerType},
                     {QStringLiteral("nickname"), nickname},
                     {QStringLiteral("username"), text::trimmed(s.peerUsername)},
                     {QStringLiteral("avatar_url"), texts_.avatarUrlOf(s, false)},
                     {QStringLiteral("title"), heading}};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("group_key"), item.key);
    query.addQueryItem(QStringLiteral("session_id"), s.sessionId);
    query.addQueryItem(QStringLiteral("peer_id"), peer);
    query.addQueryItem(QStringLiteral("peer_type"), peerType);
    env_.navigate(QStringLiteral("/account-info?") + query.toString(QUrl::FullyEncoded), args);
    return;
  }
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("session_id"), s.sessionId);
  env_.navigate(
      QStringLiteral("/group-info?") + query.toString(QUrl::FullyEncoded),
      QVariantMap{{QStringLiteral("session_id"), s.sessionId}, {QStringLiteral("title"), heading}});
}

// ---- The item menu

core::Task<void> ConversationItemActions::togglePin(ConversationItemPtr item) {
  // A private item with a peer and a friend service is pinned once, through the friend. If that is
  // refused, or for other items, its sessions are pinned one by one. `item` is held by value, so
  // the snapshot stays alive across the waits.
  co_await core::bindTo(this);
  const bool target = !item->pinned;
  const QString peer = text::trimmed(item->latest.peerId);
  const bool friends = env_.hasFriendService.value_or(list_.friendService() != nullptr);
  if (item->isPrivate() && !peer.isEmpty() && friends) {
    auto friendPin = env_.setFriendPinned(peer, target);
    if (co_await std::move(friendPin)) {
      const qint64 now = list_.nowMs();
      im::SessionListModel& rows = im_.sessionList();
      for (const im::SessionModel& s : item->sessions) {
        // The row is looked up by id only after the wait, since the list may have changed
        // meanwhile; a session no longer in it is skipped.
        const qsizetype row = rows.indexOf(s.sessionId);
        if (row < 0) continue;
        im::SessionModel copy = rows.at(row);
        copy.friendIsPinned = target;
        copy.friendPinnedAt = target ? now : 0;
        rows.replaceAt(row, std::move(copy));
      }
      list_.applyPinLocally(item->key, target);
      co_return;
    }
  }
  // Each request is awaited before the next starts, and its answer does not end the loop.
  for (const im::SessionModel& s : item->sessions) {
    auto pin = env_.setSessionPinned(s.sessionId, target);
    const bool accepted = co_await std::move(pin);
    Q_UNUSED(accepted);
  }
  list_.applyPinLocally(item->key, target);
}

// The list's sessions come first, then those only the item knows: a, b from the list and b, c from
// the item give a, b, c.
QList<im::SessionModel>
ConversationItemActions::everySessionOf(const ConversationListItem& item) const {
  QList<im::SessionModel> out = list_.sessionsOfItem(item);
  QSet<QString> seen;
  for (const im::SessionModel& s : std::as_const(out))
    seen.insert(s.sessionId);
  for (const im::SessionModel& s : item.sessions)
    if (!seen.contains(s.sessionId)) out << s;
  return out;
}

core::Task<void> ConversationItemActions::toggleReadState(ConversationItemPtr item) {
  co_await core::bindTo(this);
  if (item->unreadCount < 1) {
    // Only the newest session is marked unread, while marking read covers them all. On equal times
    // the earlier entry wins; an item without sessions uses `latest`.
    const im::SessionModel* newest = nullptr;
    for (const im::SessionModel& s : item->sessions)
      if (!newest || s.activityTime() > newest->activityTime()) newest = &s;
    im_.markSessionUnread(newest ? newest->sessionId : item->latest.sessionId);
    co_return;
  }
  for (const im::SessionModel& s : everySessionOf(*item))
    im_.markSessionRead(s.sessionId);
}

core::Task<void> ConversationItemActions::toggleMute(ConversationItemPtr item) {
  co_await core::bindTo(this);
  const bool target = !item->allMuted;
  bool failed = false;
  const QList<im::SessionModel> sessions = everySessionOf(*item);
  for (const im::SessionModel& s : sessions) {
    // Sessions already in the target state cost no request. With `allMuted` false and one of three
    // sessions muted, two calls are made.
    if (s.isMuted == target) continue;
    auto mute = env_.setSessionMuted(s.sessionId, target);
    if (!co_await std::move(mute)) failed = true;
  }
  // One refusal does not stop the others. The list is reloaded once after the loop, before the
  // toast, so that it can show what the service really holds.
  if (!failed) co_return;
  auto refresh = env_.refreshSessionList();
  co_await std::move(refresh);
  core::requestToast(i18n::tr(u"chat_notification_update_failed"), true);
}

// The favorite belongs to the latest session alone, not to the item's other sessions.
core::Task<bool> ConversationItemActions::toggleFavorite(ConversationItemPtr item) {
  co_await core::bindTo(this);
  co_return co_await list_.toggleFavorite(item->latest.sessionId);
}

core::Task<void> ConversationItemActions::deleteLocally(ConversationItemPtr item) {
  co_await core::bindTo(this);
  // Without a way to ask, nothing is deleted.
  if (!env_.confirmDelete) co_return;
  auto asked = env_.confirmDelete();
  if (!co_await std::move(asked)) co_return;
  const im::SessionModel latest = item->latest;
  auto deletion = env_.applySessionDeletion(latest.sessionId);
  co_await std::move(deletion);
  // Visitor items are matched by session id instead of group key, so the paged items of other
  // visitors stay. The visible list is rebuilt only if something was removed.
  if (latest.isVisitor) {
    ConversationPaging& paging = list_.paging();
    const qsizetype before = paging.pagedItems.size();
    paging.pagedItems.removeIf([&](const ConversationItemPtr& paged) {
      return paged->latest.sessionId == latest.sessionId;
    });
    if (paging.pagedItems.size() != before) list_.rebuildItems();
    co_return;
  }
  list_.removeItem(ConversationListController::groupKeyFor(latest));
}

// ---- The session menu

core::Task<void> ConversationItemActions::toggleSessionPin(im::SessionModel session) {
  co_await core::bindTo(this);
  auto pin = env_.setSessionPinned(session.sessionId, !session.isPinned);
  const bool accepted = co_await std::move(pin);
  Q_UNUSED(accepted);
}

core::Task<void> ConversationItemActions::toggleSessionMute(im::SessionModel session) {
  co_await core::bindTo(this);
  auto mute = env_.setSessionMuted(session.sessionId, !session.isMuted);
  const bool accepted = co_await std::move(mute);
  Q_UNUSED(accepted);
}

} // namespace yorb::conversations
