// The account info and group info pages opened from the open chat: the header's avatar, a
// message's sender and a user profile card. Each fills the page's arguments with what the chat
// already knows (name, user name, avatar), so the page can show them before it loads anything.
#include "agents/AgentService.h"
#include "chat/ChatActionHandler.h"
#include "chat/ChatController.h"
#include "chat/ChatNamesDelegate.h"
#include "chat/MessageRowLabels.h"
#include "contacts/FriendService.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

#include <QUrlQuery>

#include <initializer_list>

namespace yorb::chat {

namespace {

// The result is trimmed, and blank candidates are passed over. The whole list is built before the
// call, so lookups written as later candidates run even when an earlier one wins.
QString firstNonEmpty(std::initializer_list<QString> candidates) {
  for (const QString& candidate : candidates) {
    const QString value = text::trimmed(candidate);
    if (!value.isEmpty()) return value;
  }
  return {};
}

QString orEmpty(const std::optional<QString>& value) {
  return text::trimmed(value.value_or(QString()));
}

QString routeName(const char* path, const QList<std::pair<QString, QString>>& parameters) {
  QUrlQuery query;
  for (const auto& [key, value] : parameters)
    query.addQueryItem(key, value);
  return QString::fromLatin1(path) + u'?' + query.toString(QUrl::FullyEncoded);
}

} // namespace

// The account page openings below all end here. Texts are trimmed at this point, so callers may
// pass them raw. The four identifying values go into both the route name and the arguments, while
// nickname, user name, avatar and title travel in the arguments alone.
void ChatActionHandler::openAccountInfo(ChatController& chat, const AccountInfoArguments& info) {
  const QString groupKey = text::trimmed(info.groupKey);
  const QString sessionId = text::trimmed(info.sessionId);
  const QString peerId = text::trimmed(info.peerId);
  // Anything but 2 becomes 1, so a peer type of 0 is sent as "1".
  const QString peerType = QString::number(info.peerType == 2 ? 2 : 1);
  const QVariantMap arguments{{QStringLiteral("group_key"), groupKey},
                              {QStringLiteral("session_id"), sessionId},
                              {QStringLiteral("peer_id"), peerId},
                              {QStringLiteral("peer_type"), peerType},
                              {QStringLiteral("nickname"), text::trimmed(info.nickname)},
                              {QStringLiteral("username"), text::trimmed(info.username)},
                              {QStringLiteral("avatar_url"), text::trimmed(info.avatarUrl)},
                              {QStringLiteral("title"), text::trimmed(info.title)}};
  chat.openRoute(routeName("/account-info", {{QStringLiteral("group_key"), groupKey},
                                             {QStringLiteral("session_id"), sessionId},
                                             {QStringLiteral("peer_id"), peerId},
                                             {QStringLiteral("peer_type"), peerType}}),
                 arguments);
}

QString ChatActionHandler::agentAvatarUrl(const ChatController& chat, const QString& agentId) {
  const QString id = text::trimmed(agentId);
  if (id.isEmpty() || !chat.agentService_) return {};
  for (const agents::Agent& agent : chat.agentService_->agents.value())
    if (text::trimmed(agent.id) == id) return text::trimmed(agent.profile.avatarUrl);
  return {};
}

// Searches the agent list the other way round, from the session an agent is tied to back to the
// agent's id. It serves privatePeerId when the session names no peer.
QString ChatActionHandler::agentIdForSession(const ChatController& chat, const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || !chat.agentService_) return {};
  for (const agents::Agent& agent : chat.agentService_->agents.value())
    if (text::trimmed(agent.sessionId) == id) return text::trimmed(agent.id);
  return {};
}

// For a person the controller answers and the session argument is not used. For an agent the
// session's peer id comes first and the agent list is the fallback, so an agent can be found even
// when the session is absent.
QString ChatActionHandler::privatePeerId(const ChatController& chat,
                                         const std::optional<im::SessionModel>& session,
                                         qint64 peerType, const QString& sessionId) {
  if (peerType != 2) return text::trimmed(chat.privatePeerUserId());
  const QString peer = session ? text::trimmed(session->peerId) : QString();
  return peer.isEmpty() ? agentIdForSession(chat, sessionId) : peer;
}

void ChatActionHandler::openChatInfo(ChatController& chat) {
  const QString sessionId = text::trimmed(chat.sessionId());
  if (sessionId.isEmpty()) return;
  const QString title = text::trimmed(chat.chatTitle());
  if (chat.isGroup()) {
    chat.openRoute(
        routeName("/group-info", {{QStringLiteral("session_id"), sessionId}}),
        QVariantMap{{QStringLiteral("session_id"), sessionId}, {QStringLiteral("title"), title}});
    return;
  }
  im::ImService* im = chat.chatService();
  const std::optional<im::SessionModel> session =
      im ? im->findSession(sessionId) : std::optional<im::SessionModel>();
  // A missing session, or a peer type below 1, is handled as a chat with a person: 0 becomes 1,
  // while 2 stays 2.
  const qint64 type = session ? std::max<qint64>(session->peerType, 1) : 1;
  const QString peerId = privatePeerId(chat, session, type, sessionId);
  // The page opens at once; the probe lets later openings know the peer.
  if (peerId.isEmpty() && type == 1) {
    auto probe = chat.probePrivatePeerId();
    Q_UNUSED(probe);
  }
  const bool privateSession = session && text::trimmed(session->type) == u"private";
  QString summaryName;
  if (privateSession) summaryName = firstNonEmpty({session->peerNickname, session->peerUsername});
  const QString agentName =
      type == 2 && !peerId.isEmpty() ? chat.names().agentName(peerId) : QString();
  AccountInfoArguments info;
  // A known peer gives a key such as "private:1:42". Without one the key falls back to the
  // session, so it still identifies the chat.
  info.groupKey = peerId.isEmpty() ? QStringLiteral("session:") + sessionId
                                   : QStringLiteral("private:%1:%2").arg(type).arg(peerId);
  info.sessionId = sessionId;
  info.peerId = peerId;
  info.peerType = type;
  // The peer id stands before the chat title, so the title is reached only when no peer id is
  // known.
  info.nickname = firstNonEmpty(
      {chat.bindablePeerName().value(), summaryName, agentName, peerId, chat.chatTitle()});
  contacts::FriendService* friends = chat.friendService_;
  // An agent gets no user name; the field stays empty for type 2.
  if (type != 2)
    info.username = firstNonEmpty(
        {session ? session->peerUsername : QString(),
         !peerId.isEmpty() && friends ? orEmpty(friends->usernameOf(peerId)) : QString()});
  // Agents' pictures come from the agent list and people's from the friend service. With no peer
  // id there is nothing to look up and the avatar stays empty.
  if (type == 2)
    info.avatarUrl = agentAvatarUrl(chat, peerId);
  else if (!peerId.isEmpty() && friends)
    info.avatarUrl = orEmpty(friends->avatarUrlFor(peerId));
  info.title = title;
  openAccountInfo(chat, info);
}

void ChatActionHandler::openSenderProfile(ChatController& chat, bool isSelf,
                                          const QString& avatarUrl, const QString& senderId,
                                          const QString& senderName, qint64 senderType) {
  // Senders of other types have no page to open, so the tap does nothing.
  if (senderType != 1 && senderType != 2) return;
  // Agents are split off before isSelf is looked at, so that flag has no effect on them.
  if (senderType == 2) {
    openAgentProfile(chat, avatarUrl, senderId, senderName);
    return;
  }
  const bool group = chat.isGroup();
  // The other person in a private chat is the chat's own peer, so this opens the same page as the
  // header. The sender's id, name and avatar passed in are not used on this path.
  if (!group && !isSelf) {
    openChatInfo(chat);
    return;
  }
  const QString sessionId = text::trimmed(chat.sessionId());
  if (sessionId.isEmpty()) return;
  const QString sender = text::trimmed(senderId);
  QString peerId = sender;
  if (isSelf) {
    peerId = chat.myUserId();
    // "me" marks the own side and is no user id. With no signed-in id and the sender "me", peerId
    // stays empty and the next check stops the opening; a real sender id is used instead.
    if (peerId.isEmpty() && sender != u"me") peerId = sender;
  }
  if (peerId.isEmpty()) return;
  contacts::FriendService* friends = chat.friendService_;
  const std::optional<auth::AuthUser> me = isSelf ? chat.currentUser() : std::nullopt;
  AccountInfoArguments info;
  // In a private chat only the own profile gets this far, so the private key here is built from
  // the own id.
  info.groupKey =
      group ? QStringLiteral("session:") + sessionId : QStringLiteral("private:1:") + peerId;
  info.sessionId = sessionId;
  info.peerId = peerId;
  info.peerType = 1;
  if (isSelf) {
    info.nickname = firstNonEmpty({senderName, chat.names().myDisplayName()});
    info.username = me ? text::trimmed(me->username) : QString();
    info.avatarUrl = firstNonEmpty({avatarUrl, me ? me->avatarUrl.value_or(QString()) : QString()});
  } else {
    info.nickname = firstNonEmpty(
        {senderName, friends ? orEmpty(friends->displayNameOf(peerId)) : QString(), peerId});
    const std::optional<nlohmann::json> member = chat.findUserMember(peerId);
    // The group's member entry is asked before the friend service, which may not exist.
    info.username = firstNonEmpty({member ? chat.names().memberUsername(*member) : QString(),
                                   friends ? orEmpty(friends->usernameOf(peerId)) : QString()});
    info.avatarUrl =
        firstNonEmpty({avatarUrl, friends ? orEmpty(friends->avatarUrlFor(peerId)) : QString()});
    // Later views find the profile; this page opens without the avatar.
    if (info.avatarUrl.isEmpty()) chat.requestProfile(peerId);
  }
  // The page is about the sender, so its title is the sender's name and not the chat's title,
  // unlike in openChatInfo.
  info.title = info.nickname;
  openAccountInfo(chat, info);
}

void ChatActionHandler::openAgentProfile(ChatController& chat, const QString& avatarUrl,
                                         const QString& agentId, const QString& name) {
  const QString sessionId = text::trimmed(chat.sessionId());
  if (sessionId.isEmpty()) return;
  const bool group = chat.isGroup();
  QString id = text::trimmed(agentId);
  // A blank id or "me" names no agent. A private chat can still find its agent through the session
  // or the agent list, but a group has no single peer to fall back on, so there the id stays empty
  // and nothing opens.
  if (id.isEmpty() || id == u"me") {
    id.clear();
    if (!group) {
      im::ImService* im = chat.chatService();
      // Type 2 is passed as a constant, so the lookup takes the agent path whatever peer type the
      // session holds.
      id = privatePeerId(chat, im ? im->findSession(sessionId) : std::nullopt, 2, sessionId);
    }
  }
  if (id.isEmpty()) return;
  AccountInfoArguments info;
  info.groupKey =
      group ? QStringLiteral("session:") + sessionId : QStringLiteral("private:2:") + id;
  info.sessionId = sessionId;
  info.peerId = id;
  info.peerType = 2;
  // The chat's title, and below it the peer's avatar, are offered only in a private chat, where
  // they describe the agent. In a group they would stand for the group, so the bare id is the last
  // name there.
  info.nickname =
      firstNonEmpty({name, chat.names().agentName(id), group ? QString() : chat.chatTitle(), id});
  info.avatarUrl = firstNonEmpty(
      {avatarUrl, agentAvatarUrl(chat, id), group ? QString() : chat.bindablePeerAvatar().value()});
  info.title = info.nickname;
  openAccountInfo(chat, info);
}

void ChatActionHandler::openUserProfileCard(ChatController& chat,
                                            const cards::ChatUserProfileCard& card) {
  const QString sessionId = text::trimmed(chat.sessionId());
  const QString userId = text::trimmed(card.userId);
  if (sessionId.isEmpty() || userId.isEmpty()) return;
  const qint64 type = card.peerType == 2 ? 2 : 1;
  contacts::FriendService* friends = chat.friendService_;
  AccountInfoArguments info;
  // The key names the card's user even in a group, whereas a sender's page opened from a group is
  // keyed by the session.
  info.groupKey = QStringLiteral("private:%1:%2").arg(type).arg(userId);
  info.sessionId = sessionId;
  info.peerId = userId;
  info.peerType = type;
  const QString known = type == 2 ? chat.names().agentName(userId)
                                  : (friends ? orEmpty(friends->displayNameOf(userId)) : QString());
  // The user id was checked above, so the nickname, and the title copied from it, cannot end up
  // empty.
  info.nickname = firstNonEmpty({card.nickname, known, userId});
  if (type == 1 && friends) info.username = orEmpty(friends->usernameOf(userId));
  info.avatarUrl = text::trimmed(card.avatarUrl);
  // The card's own picture wins. Only without one is the agent list or the friend service asked,
  // and a profile is requested only for a person for whom both are blank.
  if (info.avatarUrl.isEmpty()) {
    if (type == 2) {
      info.avatarUrl = agentAvatarUrl(chat, userId);
    } else {
      if (friends) info.avatarUrl = orEmpty(friends->avatarUrlFor(userId));
      if (info.avatarUrl.isEmpty()) chat.requestProfile(userId);
    }
  }
  info.title = info.nickname;
  openAccountInfo(chat, info);
}

// Whether the message is the user's own is settled first, because the avatar and name lookups and
// the choice of page all depend on it. The sender type is passed on unchanged, and
// openSenderProfile drops the types it has no page for.
void ChatActionHandler::openMessageSender(ChatController& chat, const im::MessageModel& message) {
  const bool self = isSelfMessage(message, chat.myUserId());
  const QString speaker = messageSpeakerId(message);
  openSenderProfile(
      chat, self, chat.names().senderAvatarUrl(chat.isGroup(), self, speaker, message.senderType),
      speaker, chat.senderDisplayName(chat.isGroup(), self, speaker, message.senderType),
      message.senderType);
}

} // namespace yorb::chat
