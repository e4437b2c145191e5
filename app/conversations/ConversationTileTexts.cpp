/*
 * Works out the words and picture of a tile from session fields, the list's caches and the
 * optional services. A private title tries the session's peer names first, then the user that
 * peerUserIdOf finds. That result also decides which load a miss asks for: without a user id it is
 * the session's members, with one it is the user's profile. Groups read the member cache owned by
 * the list controller, while userNames_ is kept here and filled by peerDisplayName and
 * setUserName.
 */
#include "conversations/ConversationTileTexts.h"

#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "chat/MentionTokens.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "richtext/ChatMessagePreview.h"

namespace yorb::conversations {

namespace {

// The order of the names is their priority. The winner comes back trimmed, and a name of spaces
// alone counts as empty.
QString firstNonEmpty(std::initializer_list<QString> names) {
  for (const QString& n : names) {
    const QString t = text::trimmed(n);
    if (!t.isEmpty()) return t;
  }
  return QString();
}

bool isAgentPeer(const im::SessionModel& s) {
  return s.peerType == 2 && !text::trimmed(s.peerId).isEmpty();
}

} // namespace

ConversationTileTexts::ConversationTileTexts(core::ServiceRegistry& registry, im::ImService& im,
                                             ConversationListController& list, Lookups lookups)
    : list_(list), im_(im), friends_(registry.find<contacts::FriendService>()),
      agents_(registry.find<agents::AgentService>()), auth_(registry.find<auth::AuthService>()),
      lookups_(std::move(lookups)) {}

// A set lookup replaces the whole search, its nullopt included. Otherwise the session's own peer
// id wins, except for peer type 2, whose id names an agent and not a user; such a session can only
// get a user id from the cached session detail.
std::optional<QString> ConversationTileTexts::peerUserIdOf(const im::SessionModel& session) const {
  if (lookups_.peerUserIdOf) return lookups_.peerUserIdOf(session);
  if (session.type != QLatin1String("private")) return std::nullopt;
  const QString peer = text::trimmed(session.peerId);
  if (!peer.isEmpty() && session.peerType != 2) return peer;
  const QString fromDetail =
      list_.memberCaches().privatePeerBySession.value(text::trimmed(session.sessionId));
  if (!fromDetail.isEmpty()) return fromDetail;
  return std::nullopt;
}

// Without the lookup nothing is queued, and the callers simply return their empty value.
void ConversationTileTexts::enqueueMemberLoad(const im::SessionModel& session) {
  if (lookups_.enqueueMemberLoad) lookups_.enqueueMemberLoad(session);
}

// An empty result means that no name is known yet, and sessionTitle then falls back to the
// session's own title. Not const, because a name that is found is stored in userNames_.
QString ConversationTileTexts::peerDisplayName(const im::SessionModel& session) {
  const QString own = firstNonEmpty({session.peerNickname, session.peerUsername});
  if (!own.isEmpty()) return own;
  const std::optional<QString> userId = peerUserIdOf(session);
  if (!userId) {
    enqueueMemberLoad(session);
    return QString();
  }
  // A stored name is served before the lookups are asked, so a user's new name shows here only
  // after setUserName replaces the old one. An empty entry counts as a miss.
  const auto cached = userNames_.constFind(*userId);
  if (cached != userNames_.constEnd() && !cached->isEmpty()) return *cached;
  QString name;
  if (lookups_.userDisplayName)
    name = text::trimmed(lookups_.userDisplayName(*userId));
  else if (friends_)
    name = text::trimmed(friends_->displayNameOf(*userId).value_or(QString()));
  // A name equal to the user id is only a placeholder. Storing it would make the check above
  // return the id from then on and the profile would not be requested.
  if (!name.isEmpty() && name != *userId) {
    userNames_.insert(*userId, name);
    return name;
  }
  list_.ensureUserProfile(*userId);
  return QString();
}

// Gives an empty string when the title says nothing of its own: it is blank, it is just the
// session id, or it repeats the agent's name. The agent's name passes through the same preview
// conversion as the title, so the two compare alike.
QString ConversationTileTexts::ownTitle(const im::SessionModel& session) const {
  const QString title = richtext::previewTitleText(session.title);
  if (text::trimmed(title).isEmpty() || title == session.sessionId) return QString();
  if (session.peerType == 2) {
    const QString agentName =
        richtext::previewTitleText(firstNonEmpty({session.peerNickname, session.peerUsername}));
    if (!agentName.isEmpty() && title == agentName) return QString();
  }
  return title;
}

// Private chats prefer the peer's name to the stored title, and end with the untitled text so that
// a tile has a heading while names load. Other session types leave the choice to the IM service.
QString ConversationTileTexts::sessionTitle(const im::SessionModel& session) {
  if (session.type != QLatin1String("private"))
    return im_.sessionDisplayTitle(session.sessionId, session.title, session.type);
  const QString peer = peerDisplayName(session);
  if (!peer.isEmpty()) return peer;
  const QString own = ownTitle(session);
  if (!own.isEmpty()) return own;
  return i18n::tr(u"conversations_thread_untitled");
}

QString ConversationTileTexts::itemHeading(const ConversationListItem& item) {
  (void)list_.profileRevision(); // read so observing views follow new names
  if (item.key == kVisitorGroupKey) return i18n::tr(u"conversations_visitor_group_title");
  return itemTitle(item);
}

// Live stream text wins over stored messages. Without it, an item with unread messages shows the
// newest unread session's last message, and a read item shows that of its latest session.
QString ConversationTileTexts::itemPreview(const ConversationListItem& item) const {
  QString chosen;
  const QHash<QString, QString>& streams = im_.streamPreviewTexts();
  if (!streams.isEmpty()) {
    const QHash<QString, qint64>& times = im_.state().messages.streamPreviewTimes;
    // The two loops below can meet the same session, once in the item and once in the full list.
    // The set makes the first visit count, and the second loop adds sessions of the same group
    // that the item does not hold.
    QSet<QString> visited;
    bool found = false;
    qint64 retainedAt = 0;
    const auto visit = [&](const im::SessionModel& s) {
      if (visited.contains(s.sessionId)) return;
      visited.insert(s.sessionId);
      const QString textOf = streams.value(s.sessionId);
      if (textOf.isEmpty()) return;
      // A stream without a recorded time counts as 0, so a stream with a positive time replaces
      // it.
      const qint64 at = times.value(s.sessionId, 0);
      // A later-visited session wins a tie.
      if (!found || at >= retainedAt) {
        chosen = textOf;
        retainedAt = at;
        found = true;
      }
    };
    for (const im::SessionModel& s : item.sessions)
      visit(s);
    for (const im::SessionModel& s : im_.sessionList().items())
      if (conversationGroupKey(s) == item.key) visit(s);
  }
  if (chosen.isEmpty()) {
    if (item.unreadCount > 0) {
      // If the latest session was active at 200 but is read, and another has 3 unread messages
      // from 100, the preview comes from the one at 100. Equal times go to the session that sorts
      // first in the list. If no session has a count of its own, the item's latest session is
      // used.
      const im::SessionModel* newest = nullptr;
      for (const im::SessionModel& s : item.sessions) {
        if (s.unreadCount <= 0) continue;
        if (!newest || s.activityTime() > newest->activityTime() ||
            (s.activityTime() == newest->activityTime() &&
             im::SessionModel::compareForList(s, *newest) < 0))
          newest = &s;
      }
      chosen = newest ? newest->lastMessage : item.latest.lastMessage;
    } else {
      chosen = item.latest.lastMessage;
    }
  }
  return previewOf(chosen);
}

QString ConversationTileTexts::previewOf(const QString& textIn) const {
  QString rewritten = textIn;
  // Text without an @ skips the mention lookups. An id that has no name is handed to the
  // replacement as an empty string.
  if (!textIn.isEmpty() && textIn.contains(u'@')) {
    rewritten = chat::replaceMentionTokens(
        textIn, [this](const QString& id) { return mentionAliases(id); },
        [this](const QString& id) { return mentionDisplayName(id).value_or(QString()); });
  }
  return richtext::previewText(rewritten);
}

// Candidates are collected in order of preference and the first usable one wins: the signed-in
// user's names, then the friend's remark, nickname, display name and username, then a matching
// agent. With a blank remark and the nickname "Ann", the result is "Ann". A candidate that equals
// the id is passed over.
std::optional<QString> ConversationTileTexts::mentionDisplayName(const QString& userId) const {
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) return std::nullopt;
  QStringList candidates;
  if (auth_) {
    const auto me = auth_->user();
    if (me && text::trimmed(me->id) == id) candidates << me->nickname << me->username;
  }
  if (friends_) {
    const auto f = friends_->friendById(id);
    if (f) candidates << f->remarkName << f->nickname;
    if (lookups_.userDisplayName)
      candidates << lookups_.userDisplayName(id);
    else
      candidates << friends_->displayNameOf(id).value_or(QString());
    if (f) candidates << f->username;
  }
  if (agents_)
    for (const agents::Agent& a : agents_->agents.value())
      if (a.id == id) candidates << a.agentName;
  for (const QString& c : candidates) {
    const QString t = text::trimmed(c);
    if (!t.isEmpty() && t != id) return t;
  }
  return std::nullopt;
}

// Unlike mentionDisplayName this keeps each distinct name, trimmed, in the order found. Blank
// names and the id itself are left out.
QStringList ConversationTileTexts::mentionAliases(const QString& userId) const {
  const QString id = text::trimmed(userId);
  QStringList out;
  if (id.isEmpty()) return out;
  const auto add = [&](const QString& name) {
    const QString t = text::trimmed(name);
    if (!t.isEmpty() && t != id && !out.contains(t)) out << t;
  };
  if (friends_) {
    const auto f = friends_->friendById(id);
    if (f) add(f->remarkName);
    add(lookups_.userDisplayName ? lookups_.userDisplayName(id)
                                 : friends_->displayNameOf(id).value_or(QString()));
    if (f) add(f->username);
  }
  if (auth_) {
    const auto me = auth_->user();
    if (me && text::trimmed(me->id) == id) {
      add(me->nickname);
      add(me->username);
    }
  }
  if (agents_)
    for (const agents::Agent& a : agents_->agents.value())
      if (a.id == id) add(a.agentName);
  return out;
}

QString ConversationTileTexts::avatarColorKey(const ConversationListItem& item) const {
  return sessionAvatarColorKey(item.latest);
}

// The prefix keeps an agent and a user with the same id apart: peer 42 gives "agent:42" for an
// agent and "42" for a user. A private session with a blank peer id falls back to its session id.
QString sessionAvatarColorKey(const im::SessionModel& s) {
  const QString peer = text::trimmed(s.peerId);
  if (s.type == QLatin1String("private") && !peer.isEmpty())
    return s.peerType == 2 ? QStringLiteral("agent:") + peer : peer;
  return s.sessionId;
}

// An empty string stands for no picture. With the agent service present an agent's session ends in
// its own branch, so an agent id is not looked up as a user.
QString ConversationTileTexts::avatarUrlOf(const im::SessionModel& session, bool isGroup) {
  if (isGroup) return QString();
  if (isAgentPeer(session) && agents_) {
    const QString peer = text::trimmed(session.peerId);
    const QList<agents::Agent> own = agents_->agents.value();
    for (const agents::Agent& a : own)
      if (a.id == peer) return a.profile.avatarUrl;
    // The list's build loads the agents; a tile read that asked would ask on every repaint.
    return QString();
  }
  const std::optional<QString> userId = peerUserIdOf(session);
  if (!userId) {
    enqueueMemberLoad(session);
    return QString();
  }
  const QString url =
      friends_ ? text::trimmed(friends_->avatarUrlFor(*userId).value_or(QString())) : QString();
  if (!url.isEmpty()) return url;
  list_.ensureUserProfile(*userId);
  return QString();
}

QList<core::SessionMember>
ConversationTileTexts::groupAvatarMembers(const ConversationListItem& item) {
  if (item.latest.type == QLatin1String("private")) return {};
  const QString id = text::trimmed(item.latest.sessionId);
  if (id.isEmpty()) return {};
  ConversationMemberCaches& caches = list_.memberCaches();
  // Members stored under an older revision are dropped before the read below, so a changed group
  // counts as a miss and is loaded again. Members without a stored revision are kept.
  const auto stored = caches.memberRevisionBySession.constFind(id);
  if (stored != caches.memberRevisionBySession.constEnd() &&
      *stored != im_.groupMembersRevision(id)) {
    caches.membersBySession.remove(id);
    caches.memberRevisionBySession.remove(id);
  }
  const auto members = caches.membersBySession.constFind(id);
  // At most nine members are returned: a group of 12 gives its first 9, a group of 5 gives all 5.
  if (members != caches.membersBySession.constEnd()) return members->mid(0, 9);
  // Repaints can come here many times before the detail arrives; the in-flight set keeps them from
  // starting another load.
  if (!caches.groupDetailLoadsInFlight.contains(id)) {
    auto load = list_.loadGroupDetail(id, item.latest.type);
    Q_UNUSED(load);
  }
  return {};
}

// The number's source depends on the session: member revision for groups, agent count for agents,
// profile revision or the lookup's value for a known user, and the members version while the user
// is unknown. Compare it only with earlier values of the same session.
qint64 ConversationTileTexts::avatarRevisionOf(const im::SessionModel& session) const {
  const QString id = text::trimmed(session.sessionId);
  if (session.type != QLatin1String("private"))
    return id.isEmpty() ? 0 : list_.memberRevisionFor(id);
  if (isAgentPeer(session) && agents_) return agents_->agents.value().size();
  const std::optional<QString> userId = peerUserIdOf(session);
  if (userId)
    return lookups_.avatarRevisionFor ? lookups_.avatarRevisionFor(*userId)
                                      : list_.profileRevision();
  return id.isEmpty() ? 0 : list_.membersVersionFor(id);
}

} // namespace yorb::conversations
