/*
 * Works out what people and agents are called in one chat, falling back from the member list to
 * the friend and agent services, the session list and the signed-in user. Its state lives in the
 * controller `c_`: the peer's id, name and picture, the name snapshots and the sender revisions.
 * Missing peer data is fetched by two coroutines, which store what they find and run the refresh
 * methods again without asking for a further fetch. Comparing snapshots tells whose names changed;
 * the revision of such a sender is then raised and signalled.
 */
#include "chat/ChatNamesDelegate.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/MentionTokens.h"
#include "chat/MessageRowLabels.h"
#include "contacts/FriendService.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "records/AuthUser.h"
#include "richtext/ChatMessagePreview.h"

#include <QPointer>

namespace yorb::chat {

namespace {

using Json = nlohmann::json;

// A value that is no object, or lacks the key, reads as empty text, so member records can be read
// without a check first.
QString trimmedField(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  return it == map.end() ? QString() : text::trimmed(json::textForm(*it));
}

QString orEmpty(const std::optional<QString>& value) {
  return value ? text::trimmed(*value) : QString();
}

// The first argument that is not empty and differs from `id`.
template <class... Texts> QString firstOtherThan(const QString& id, const Texts&... texts) {
  // The order of the arguments is the order of preference: for id 7 the texts blank, 7, Ann give
  // Ann.
  for (const QString& t : {texts...})
    if (!t.isEmpty() && t != id) return t;
  return {};
}

// The peer nickname, else the peer username, of a private session with this user. The session
// list is read from the local store, so it still names people while the service cannot answer.
QString storedPeerName(im::ImService* im, const QString& userId) {
  const QString id = text::trimmed(userId);
  if (!im || id.isEmpty()) return {};
  for (const im::SessionModel& s : im->sessionList().items()) {
    // Sessions with an agent (peer type 2) are passed over, so an agent with the same id cannot
    // lend its name to a user.
    if (s.type != u"private" || s.peerType == 2 || text::trimmed(s.peerId) != id) continue;
    const QString name =
        firstOtherThan(id, text::trimmed(s.peerNickname), text::trimmed(s.peerUsername));
    // A session that names the peer only by id, or not at all, does not end the search; a later
    // one may do better.
    if (!name.isEmpty()) return name;
  }
  return {};
}

} // namespace

QString memberIdOf(const Json& member) {
  return trimmedField(member, "member_id");
}

// A record that is no object gets type 0, which matches neither users (1) nor agents (2).
qint64 memberTypeOf(const Json& member) {
  return member.is_object() ? json::toIntLoose(json::field(member, "member_type")) : 0;
}

// ---- Names
// ---------------------------------------------------------------------------------------

QString ChatNamesDelegate::myDisplayName() const {
  // The result is never empty: nickname, then username, then the word Me.
  const std::optional<auth::AuthUser> user = c_.currentUser();
  if (!user) return QStringLiteral("Me");
  const QString nickname = text::trimmed(user->nickname);
  if (!nickname.isEmpty()) return nickname;
  const QString username = text::trimmed(user->username);
  return username.isEmpty() ? QStringLiteral("Me") : username;
}

// Empty means no name is known; memberDisplayName and senderDisplayName then show the word Agent
// with the id. The nickname in the member list goes before the agent's own name.
QString ChatNamesDelegate::agentName(const QString& agentId) const {
  const QString id = text::trimmed(agentId);
  if (id.isEmpty()) return {};
  if (const std::optional<Json> member = c_.findMember(id, 2)) {
    const QString nickname = trimmedField(*member, "nickname");
    if (!nickname.isEmpty()) return nickname;
  }
  if (const agents::AgentService* service = c_.agentService_) {
    // Own agents are searched before shared ones, and the first match ends the search even when
    // its name is blank.
    for (const auto* list : {&service->agents, &service->sharedAgents})
      for (const agents::Agent& agent : list->value())
        if (agent.id == id) return text::trimmed(agent.agentName);
  }
  return {};
}

// Does not return empty text: a record without an id is Unknown, and a person no source can name
// is shown by id. For the user's own record neither friends nor stored sessions are asked.
QString ChatNamesDelegate::memberDisplayName(const Json& member) const {
  const QString id = memberIdOf(member);
  if (id.isEmpty()) return QStringLiteral("Unknown");
  if (memberTypeOf(member) == 2) {
    const QString name = agentName(id);
    return name.isEmpty() ? QStringLiteral("Agent ") + id : name;
  }
  const QString nickname = trimmedField(member, "nickname");
  if (id == c_.myUserId()) return nickname.isEmpty() ? myDisplayName() : nickname;
  if (!nickname.isEmpty()) return nickname;
  if (const contacts::FriendService* friends = c_.friendService_) {
    const QString name = orEmpty(friends->displayNameOf(id));
    if (!name.isEmpty()) return name;
  }
  const QString stored = storedPeerName(c_.im_, id);
  return stored.isEmpty() ? id : stored;
}

QString ChatNamesDelegate::senderDisplayName(bool isGroup, bool isSelf, const QString& senderId,
                                             qint64 senderType) const {
  if (isSelf) {
    if (isGroup) {
      if (const std::optional<Json> me = c_.findUserMember(c_.myUserId())) {
        const QString name = memberDisplayName(*me);
        if (!name.isEmpty()) return name;
      }
    }
    return myDisplayName();
  }
  if (senderType == 2) {
    const QString name = agentName(senderId);
    return name.isEmpty() ? QStringLiteral("Agent ") + text::trimmed(senderId) : name;
  }
  // In a private chat any sender who is neither the user nor an agent is taken for the peer,
  // whatever the sender id.
  if (!isGroup) return peerLabel();
  const QString id = text::trimmed(senderId);
  if (id.isEmpty()) return QStringLiteral("Unknown");
  if (const contacts::FriendService* friends = c_.friendService_) {
    const QString name = orEmpty(friends->displayNameOf(id));
    if (!name.isEmpty()) return name;
  }
  const QString stored = storedPeerName(c_.im_, id);
  return stored.isEmpty() ? id : stored;
}

QString ChatNamesDelegate::peerName() const {
  return c_.peerName_.value();
}

// Tries the tracked name, the session's nickname and username, the friend service and last the
// bare id. Though const, it can change the controller, because privatePeerUserId stores an id it
// finds.
QString ChatNamesDelegate::privatePeerName() const {
  const QString observed = text::trimmed(c_.peerName_.value());
  if (!observed.isEmpty()) return observed;
  if (c_.im_) {
    if (const auto session = c_.im_->findSession(c_.sessionId_);
        session && session->type == u"private") {
      const QString nickname = text::trimmed(session->peerNickname);
      if (!nickname.isEmpty()) return nickname;
      const QString username = text::trimmed(session->peerUsername);
      if (!username.isEmpty()) return username;
    }
  }
  const QString peer = privatePeerUserId();
  if (peer.isEmpty()) return {};
  if (const contacts::FriendService* friends = c_.friendService_) {
    const QString name = orEmpty(friends->displayNameOf(peer));
    if (!name.isEmpty()) return name;
  }
  return peer;
}

QString ChatNamesDelegate::peerLabel() const {
  const QString name = privatePeerName();
  return name.isEmpty() ? QStringLiteral("Peer") : name;
}

QString ChatNamesDelegate::chatTitle() const {
  if (!c_.im_) return c_.title_;
  if (!c_.isGroup()) {
    if (const auto session = c_.im_->findSession(c_.sessionId_);
        session && session->type == u"private") {
      const QString title = text::trimmed(session->title);
      // A title that only repeats the session id is no title: session s9 titled s9 with peer Ann
      // shows Ann.
      if (!title.isEmpty() && title != c_.sessionId_) return title;
    }
    const QString peer = privatePeerName();
    if (!peer.isEmpty()) return peer;
  }
  return c_.im_->sessionDisplayTitle(c_.sessionId_, c_.title_, c_.sessionType());
}

QString ChatNamesDelegate::privatePeerUserId() const {
  const QString observed = text::trimmed(c_.peerUserId_.value());
  if (!observed.isEmpty()) return observed;
  if (!c_.im_) return {};
  const auto session = c_.im_->findSession(c_.sessionId_);
  if (!session || session->type != u"private" || session->peerType == 2) return {};
  const QString peer = text::trimmed(session->peerId);
  // Kept in the controller for later calls, which then skip the session lookup; refreshPeerName
  // empties it for a group.
  if (!peer.isEmpty()) c_.peerUserId_ = peer;
  return peer;
}

QString ChatNamesDelegate::memberUsername(const Json& member) const {
  const QString id = memberIdOf(member);
  if (id.isEmpty() || memberTypeOf(member) == 2) return {};
  if (id == c_.myUserId()) {
    if (const auto user = c_.currentUser()) {
      const QString username = text::trimmed(user->username);
      if (!username.isEmpty() && username != id) return username;
    }
  }
  if (const contacts::FriendService* friends = c_.friendService_) {
    const QString username = orEmpty(friends->usernameOf(id));
    // A username equal to the id says nothing new and is left out; a blank one is returned as the
    // same empty result.
    if (username != id) return username;
  }
  return {};
}

QString ChatNamesDelegate::activityUserName(const QString& userId) const {
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) return {};
  if (id == c_.myUserId()) return myDisplayName();
  if (c_.isGroup()) {
    if (const std::optional<Json> member = c_.findUserMember(id)) {
      // memberDisplayName falls back to the id, so the comparison is what lets a nameless member
      // go on to the friend service.
      const QString name = memberDisplayName(*member);
      if (!name.isEmpty() && name != id) return name;
    }
  }
  if (const contacts::FriendService* friends = c_.friendService_) {
    QString name = orEmpty(friends->displayNameOf(id));
    if (name.isEmpty()) name = orEmpty(friends->usernameOf(id));
    if (!name.isEmpty()) return name;
  }
  if (!c_.isGroup()) {
    const QString name = senderDisplayName(false, false, id, 1);
    if (!name.isEmpty() && name != id) return name;
  }
  return {};
}

QString ChatNamesDelegate::memberAvatarUrl(const Json& member) const {
  const QString id = memberIdOf(member);
  if (id.isEmpty()) return {};
  if (memberTypeOf(member) == 2) {
    if (const agents::AgentService* service = c_.agentService_)
      for (const agents::Agent& agent : service->agents.value())
        if (agent.id == id) return text::trimmed(agent.profile.avatarUrl);
    return {};
  }
  if (id == c_.myUserId()) {
    const auto user = c_.currentUser();
    return user ? text::trimmed(user->avatarUrl.value_or(QString())) : QString();
  }
  if (const contacts::FriendService* friends = c_.friendService_)
    return orEmpty(friends->avatarUrlFor(id));
  return {};
}

QString ChatNamesDelegate::senderAvatarUrl(bool isGroup, bool isSelf, const QString& senderId,
                                           qint64 senderType) const {
  if (isSelf) {
    const auto user = c_.currentUser();
    return user ? text::trimmed(user->avatarUrl.value_or(QString())) : QString();
  }
  const QString id = text::trimmed(senderId);
  if (id.isEmpty()) return {};
  if (isGroup) {
    // For a sender found in the member list memberAvatarUrl has the last word, even when it is
    // empty. The lookups below serve private chats and senders who are not in the list.
    const std::optional<Json> member =
        senderType == 2 ? c_.findMember(id, 2) : c_.findUserMember(id);
    if (member) return memberAvatarUrl(*member);
  }
  if (senderType == 2) {
    if (const agents::AgentService* service = c_.agentService_)
      for (const agents::Agent& agent : service->agents.value())
        if (agent.id == id) return text::trimmed(agent.profile.avatarUrl);
    return {};
  }
  if (const contacts::FriendService* friends = c_.friendService_)
    return orEmpty(friends->avatarUrlFor(id));
  return {};
}

QStringList ChatNamesDelegate::memberNamesFor(const QStringList& ids) const {
  QStringList names;
  names.reserve(ids.size());
  const QList<Json>& members = c_.members();
  for (const QString& id : ids) {
    // Starts as the id, so the result keeps one entry for each id, in the same order, also for an
    // id without a member.
    QString name = id;
    for (const Json& member : members) {
      if (member.is_object() && json::textForm(json::field(member, "member_id")) == id) {
        name = memberDisplayName(member);
        break;
      }
    }
    names << name;
  }
  return names;
}

QString messagePlainPreview(const QString& content) {
  // Empty when the content is no link that yields a directory; callers then resolve mentions
  // instead.
  const QString cwd = richtext::openSessionCwdFromLink(content);
  return cwd.isEmpty() ? QString() : richtext::bindDirectoryMessageText(cwd);
}

QString ChatNamesDelegate::displayTextOf(const QString& text) const {
  const QString preview = messagePlainPreview(text);
  return preview.isEmpty() ? resolveMentionNames(text) : preview;
}

// ---- Mention tokens as names -----------------------------------------------------------------

QString ChatNamesDelegate::resolveMentionNames(const QString& text) const {
  // Mention tokens need an @, so text without one is returned before any name is looked up.
  if (text.isEmpty() || !text.contains(u'@')) return text;
  return replaceMentionTokens(
      text, [this](const QString& id) { return mentionCandidates(id); },
      [this](const QString& id) { return mentionDisplayName(id); });
}

QString ChatNamesDelegate::mentionNickname(const QString& id, const Json* member) const {
  if (member) {
    const QString nickname = trimmedField(*member, "nickname");
    if (!nickname.isEmpty()) return nickname;
  }
  if (id == c_.myUserId()) {
    if (const auto user = c_.currentUser()) {
      const QString nickname = text::trimmed(user->nickname);
      if (!nickname.isEmpty()) return nickname;
    }
  }
  if (const contacts::FriendService* friends = c_.friendService_) {
    if (const auto f = friends->friendById(id)) {
      const QString nickname = text::trimmed(f->nickname);
      // A nickname that only repeats the id or the username is refused: ann with username ann goes
      // on to the display name below, and mentionDisplayName tries usernames as a later step of
      // its own.
      if (!nickname.isEmpty() && nickname != id && nickname != text::trimmed(f->username))
        return nickname;
    }
    const QString display = orEmpty(friends->displayNameOf(id));
    if (!display.isEmpty() && display != id && display != orEmpty(friends->usernameOf(id)))
      return display;
  }
  return {};
}

// Order: remark; in a group the group nickname, nickname, username and agent name; then the
// sources that work without a member list. Each step refuses a name equal to the id, so empty
// means no real name was found.
QString ChatNamesDelegate::mentionDisplayName(const QString& id) const {
  const contacts::FriendService* friends = c_.friendService_;
  if (friends) {
    const QString remark = orEmpty(friends->remarkNameOf(id));
    if (!remark.isEmpty() && remark != id) return remark;
  }
  if (c_.isGroup()) {
    if (const std::optional<Json> member = c_.findUserMember(id)) {
      const QString found = firstOtherThan(id, trimmedField(*member, "group_nickname"),
                                           mentionNickname(id, &*member), memberUsername(*member));
      if (!found.isEmpty()) return found;
    }
    const QString agent = agentName(id);
    if (!agent.isEmpty() && agent != id) return agent;
  }
  const QString nickname = mentionNickname(id, nullptr);
  if (!nickname.isEmpty() && nickname != id) return nickname;
  if (id == c_.myUserId()) {
    if (const auto user = c_.currentUser()) {
      const QString username = text::trimmed(user->username);
      if (!username.isEmpty() && username != id) return username;
    }
  }
  if (friends) {
    const QString username = orEmpty(friends->usernameOf(id));
    if (!username.isEmpty() && username != id) return username;
  }
  return storedPeerName(c_.im_, id);
}

// Gathers the names from each source instead of choosing one. Blank strings and repeats stay in
// the list, so replaceMentionTokens receives those too.
QStringList ChatNamesDelegate::mentionCandidates(const QString& id) const {
  QStringList names;
  if (c_.isGroup()) {
    if (const std::optional<Json> member = c_.findUserMember(id)) {
      names << trimmedField(*member, "group_nickname") << memberDisplayName(*member)
            << memberUsername(*member) << trimmedField(*member, "nickname");
    }
  }
  if (const contacts::FriendService* friends = c_.friendService_) {
    names << orEmpty(friends->remarkNameOf(id)) << orEmpty(friends->displayNameOf(id))
          << orEmpty(friends->usernameOf(id));
  }
  if (c_.isGroup()) names << agentName(id);
  if (id == c_.myUserId()) {
    if (const auto user = c_.currentUser()) names << user->nickname << user->username;
  }
  // Needed because memberDisplayName, for one, can fall back to the id, which is no name.
  names.removeAll(id);
  return names;
}

// ---- The private peer ----------------------------------------------------------------------

void ChatNamesDelegate::refreshPeerName(bool fetchMissing) {
  // A group has no single peer, so whatever a private chat left in these values must go.
  if (c_.isGroup()) {
    c_.peerName_ = QString();
    c_.peerUserId_ = QString();
    c_.peerAvatar_ = QString();
    return;
  }
  QString name;
  if (c_.im_) {
    if (const auto session = c_.im_->findSession(c_.sessionId_);
        session && session->type == u"private") {
      name = text::trimmed(session->peerNickname);
      if (name.isEmpty()) name = text::trimmed(session->peerUsername);
    }
  }
  if (name.isEmpty()) {
    const QString peer = privatePeerUserId();
    if (!peer.isEmpty()) {
      if (const contacts::FriendService* friends = c_.friendService_) {
        name = orEmpty(friends->displayNameOf(peer));
        if (name.isEmpty()) {
          // Kept as it is until the profile arrives.
          if (fetchMissing) requestProfile(peer);
          return;
        }
      }
    } else if (fetchMissing) {
      probePrivatePeerId();
    }
  }
  // An empty name gets here when no peer id is known or there is no friend service, and it clears
  // the stored one. Once probePrivatePeerId has found the id, it calls this method again.
  c_.peerName_ = name;
}

void ChatNamesDelegate::refreshPeerAvatar(bool fetchMissing) {
  if (c_.isGroup()) {
    c_.peerAvatar_ = QString();
    return;
  }
  if (c_.im_) {
    const auto session = c_.im_->findSession(c_.sessionId_);
    const QString agentId = session ? text::trimmed(session->peerId) : QString();
    // Handled before the user lookup, because an agent's picture comes from the agent service and
    // must not start a probe or a profile request.
    if (session && session->type == u"private" && session->peerType == 2 && !agentId.isEmpty()) {
      QString avatar;
      if (const agents::AgentService* service = c_.agentService_)
        for (const agents::Agent& agent : service->agents.value())
          if (agent.id == agentId) avatar = text::trimmed(agent.profile.avatarUrl);
      c_.peerAvatar_ = avatar;
      return;
    }
  }
  const QString peer = privatePeerUserId();
  if (peer.isEmpty()) {
    c_.peerAvatar_ = QString();
    if (fetchMissing) probePrivatePeerId();
    return;
  }
  const contacts::FriendService* friends = c_.friendService_;
  if (!friends) {
    c_.peerAvatar_ = QString();
    return;
  }
  const QString avatar = orEmpty(friends->avatarUrlFor(peer));
  // Unlike the name, the picture is written even when empty, so an old one does not stay while the
  // profile is fetched.
  c_.peerAvatar_ = avatar;
  if (avatar.isEmpty() && fetchMissing) requestProfile(peer);
}

core::Task<void> ChatNamesDelegate::probePrivatePeerId() {
  // probingPeer_ allows one probe at a time, so refreshes during the wait do not ask for the
  // session details again.
  if (c_.isGroup() || c_.probingPeer_ || c_.sessionId_.isEmpty() || !c_.sessionDetail_) co_return;
  // The controller can be destroyed during the wait, so after it the controller is reached through
  // `self`, and only once that has been tested.
  QPointer<ChatController> self = &c_;
  c_.probingPeer_ = true;
  core::Task<im::SessionDetailResult> fetch = c_.sessionDetail_(c_.sessionId_);
  const im::SessionDetailResult result = co_await fetch;
  const std::optional<Json>& data = result.data;
  if (!self) co_return;
  // Cleared before the other exits, so that a failed or unusable answer does not block later
  // probes.
  self->probingPeer_ = false;
  if (self->closed_ || !data || !data->is_object()) co_return;
  if (json::toIntLoose(json::field(*data, "session_type")) != 1) co_return;
  const Json& members = json::field(*data, "members");
  if (!members.is_array()) co_return;
  const QString me = self->myUserId();
  // Takes the first user who is not the signed-in one: agent 5, self 1, user 7 gives 7.
  for (const Json& member : members) {
    if (!member.is_object() || memberTypeOf(member) != 1) continue;
    const QString id = memberIdOf(member);
    if (id.isEmpty() || id == me) continue;
    self->peerUserId_ = id;
    // With false, a name or picture still missing does not lead from here into a further fetch.
    refreshPeerName(false);
    refreshPeerAvatar(false);
    break;
  }
}

void ChatNamesDelegate::requestProfile(const QString& userId) {
  contacts::FriendService* friends = c_.friendService_;
  const QString id = text::trimmed(userId);
  if (!friends || id.isEmpty() || c_.profileFetches_.contains(id)) return;
  // Entered before the request starts and removed when it ends, so calls in between for the same
  // id do nothing.
  c_.profileFetches_.insert(id);
  QPointer<ChatController> self = &c_;
  // A coroutine of its own, so that nothing it uses lives in this frame.
  [](QPointer<ChatController> self, QPointer<contacts::FriendService> friends,
     QString id) -> core::Task<void> {
    if (friends) {
      core::Task<std::optional<QString>> fetch = friends->fetchUserProfile(id);
      co_await fetch;
    }
    if (!self) co_return;
    // Removed before the closed test, also when the fetch brought nothing, so the id can be
    // requested again.
    self->profileFetches_.remove(id);
    if (self->closed_) co_return;
    // The call replaces the stored snapshots, so a second one would find no difference; its answer
    // has to be kept.
    const QStringList changed = self->names().senderNamesChanged();
    // An empty list, not a missing one: without a value every sender's revision would go up. The
    // call is made even when nothing changed, as it also rebuilds the member names.
    self->onMembersChanged(changed.contains(id) ? QStringList{id} : QStringList{});
    // False breaks the circle: a profile that brought no name or picture must not be requested
    // again at once.
    self->names().refreshPeerName(false);
    self->names().refreshPeerAvatar(false);
  }(self, friends, id);
}

// ---- Name change tracking -------------------------------------------------------------------

NameSnapshot ChatNamesDelegate::friendSnapshotOf(const QString& userId) const {
  const contacts::FriendService* friends = c_.friendService_;
  // Without a service all fields are empty, which counts as a change for a sender who had a name
  // before.
  if (!friends) return {};
  return {orEmpty(friends->displayNameOf(userId)), orEmpty(friends->usernameOf(userId)),
          orEmpty(friends->remarkNameOf(userId)), orEmpty(friends->avatarUrlFor(userId))};
}

QSet<QString> ChatNamesDelegate::userSenderIds() const {
  QSet<QString> ids;
  if (!c_.im_) return ids;
  for (const im::MessageModel& m : c_.im_->openMessages().items()) {
    if (m.senderType != 1) continue;
    const QString id = text::trimmed(m.senderId);
    if (!id.isEmpty()) ids.insert(id);
  }
  return ids;
}

// Compares each user sender with the stored snapshot, then replaces the stored set, so a call uses
// up the changes. Stored a, now a unchanged plus b, gives b; a sender who is gone is dropped
// without being reported.
QStringList ChatNamesDelegate::senderNamesChanged() {
  const QSet<QString> ids = userSenderIds();
  QHash<QString, NameSnapshot> next;
  QStringList changed;
  for (const QString& id : ids) {
    NameSnapshot snapshot = friendSnapshotOf(id);
    const auto old = c_.senderSnapshots_.constFind(id);
    if (old == c_.senderSnapshots_.cend() || !(*old == snapshot)) changed << id;
    next.insert(id, std::move(snapshot));
  }
  c_.senderSnapshots_ = std::move(next);
  return changed;
}

QStringList ChatNamesDelegate::friendsChanged() {
  const contacts::FriendService* friends = c_.friendService_;
  if (!friends) {
    // Forgetting the snapshots makes every friend count as changed when a service is there again.
    c_.friendSnapshots_.clear();
    return {};
  }
  QHash<QString, NameSnapshot> next;
  QStringList changed;
  for (const contacts::Friend& f : friends->friends.items()) {
    const QString id = text::trimmed(f.userId);
    if (id.isEmpty()) continue;
    // The first field is the nickname here but the display name in friendSnapshotOf, so the two
    // snapshot tables must not be compared with each other.
    NameSnapshot snapshot{text::trimmed(f.nickname), text::trimmed(f.username),
                          text::trimmed(f.remarkName), text::trimmed(f.avatarUrl)};
    const auto old = c_.friendSnapshots_.constFind(id);
    if (old == c_.friendSnapshots_.cend() || !(*old == snapshot)) changed << id;
    next.insert(id, std::move(snapshot));
  }
  // Friends who are gone are reported too; the loop above cannot see them, as it walks the current
  // list.
  for (auto it = c_.friendSnapshots_.cbegin(); it != c_.friendSnapshots_.cend(); ++it)
    if (!next.contains(it.key())) changed << it.key();
  c_.friendSnapshots_ = std::move(next);
  return changed;
}

void ChatNamesDelegate::bumpSenderRevisions(const std::optional<QStringList>& userIds) {
  if (!c_.im_) return;
  const QString me = c_.myUserId();
  QSet<QString> keys;
  // A list raises only users who sent one of the open messages; without a list agents count as
  // well.
  if (userIds) {
    const QSet<QString> senders = userSenderIds();
    for (const QString& raw : *userIds) {
      const QString id = text::trimmed(raw);
      if (id.isEmpty() || !senders.contains(id)) continue;
      // Must match what senderRevisionKey builds, as senderRevision looks the counter up by that
      // key: user 7 is 1:7, the signed-in user is self.
      keys.insert(id == me ? QStringLiteral("self") : QStringLiteral("1:") + id);
    }
  } else {
    for (const im::MessageModel& m : c_.im_->openMessages().items()) {
      const QString key = senderRevisionKey(isSelfMessage(m, me), m.senderId, m.senderType);
      if (!key.isEmpty()) keys.insert(key);
    }
  }
  for (const QString& key : keys) {
    // Raised before the signal, so a listener that asks senderRevision sees the new number. The
    // keys form a set, so a sender with ten messages goes up by one.
    c_.senderRevisions_[key] += 1;
    Q_EMIT c_.senderRevisionChanged(key);
  }
}

qint64 ChatNamesDelegate::senderRevision(bool isSelf, const QString& senderId, qint64 senderType) {
  const QString key = senderRevisionKey(isSelf, senderId, senderType);
  if (key.isEmpty()) return 0;
  auto it = c_.senderRevisions_.find(key);
  // Reading enters the sender with 0, so the first raise afterwards gives 1. An empty key is
  // answered with 0 above and not entered.
  if (it == c_.senderRevisions_.end()) it = c_.senderRevisions_.insert(key, 0);
  return *it;
}

void ChatNamesDelegate::pruneAfterRebuild() {
  // A sender whose snapshot is dropped here counts as changed when messages of theirs are open
  // again.
  const QSet<QString> users = userSenderIds();
  for (auto it = c_.senderSnapshots_.begin(); it != c_.senderSnapshots_.end();)
    it = users.contains(it.key()) ? std::next(it) : c_.senderSnapshots_.erase(it);
  QSet<QString> keys;
  if (c_.im_) {
    const QString me = c_.myUserId();
    for (const im::MessageModel& m : c_.im_->openMessages().items())
      keys.insert(senderRevisionKey(isSelfMessage(m, me), m.senderId, m.senderType));
  }
  // The counter for self stays even without a message of the user's own; other senders who return
  // start at 0 again.
  for (auto it = c_.senderRevisions_.begin(); it != c_.senderRevisions_.end();)
    it = (it.key() == u"self" || keys.contains(it.key())) ? std::next(it)
                                                          : c_.senderRevisions_.erase(it);
}

} // namespace yorb::chat
