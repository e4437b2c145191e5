// What the tiles show of a session's members: their names and avatars, from the member entry,
// the agent lists, the signed-in user, friends and fetched profiles.
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "contacts/FriendListName.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "core/text/TextTrim.h"

namespace yorb::conversations {

namespace {

// No service and no match give the same empty result, so callers need just one fall-back. Ids are
// compared exactly.
std::optional<agents::Agent> agentWithId(const agents::AgentService* service, const QString& id) {
  if (!service) return std::nullopt;
  const QList<agents::Agent> agents = service->agents.value();
  for (const agents::Agent& agent : agents)
    if (agent.id == id) return agent;
  return std::nullopt;
}

} // namespace

// Empty without an auth service or a user. Callers must test for that before comparing it with a
// member id.
QString ConversationListController::signedInUserId() const {
  if (!authService_) return {};
  const std::optional<auth::AuthUser> user = authService_->user();
  return user ? text::trimmed(user->id) : QString();
}

// Tries the sources in order and skips blank ones. An agent ends at "Agent"; a person ends at the
// member id, so a tile has text even before profiles are loaded.
QString ConversationListController::memberDisplayName(const ConversationMember& member) const {
  if (member.isAgent()) {
    if (!member.nickname.isEmpty()) return member.nickname;
    if (const auto agent = agentWithId(agents_.data(), member.memberId)) {
      const QString name = text::trimmed(agent->agentName);
      if (!name.isEmpty()) return name;
    }
    return QStringLiteral("Agent");
  }
  const QString me = signedInUserId();
  if (!me.isEmpty() && me == member.memberId) {
    // A non-empty id means that the auth service and its user were present just above, hence no
    // check before the dereference.
    const auth::AuthUser user = *authService_->user();
    if (const QString nickname = text::trimmed(user.nickname); !nickname.isEmpty()) return nickname;
    if (const QString username = text::trimmed(user.username); !username.isEmpty()) return username;
  }
  // Also reached for the signed-in user when both nickname and username are blank.
  if (!member.nickname.isEmpty()) return member.nickname;
  if (friends_) {
    const QString name = text::trimmed(userDisplayName(*friends_, member.memberId).value_or(""));
    if (!name.isEmpty()) return name;
  }
  return member.memberId;
}

// An empty result means no avatar is known. Unlike the name, the signed-in user's avatar has no
// further fall-back to the friend service.
QString ConversationListController::memberAvatarUrl(const ConversationMember& member) const {
  if (member.isAgent()) {
    const auto agent = agentWithId(agents_.data(), member.memberId);
    return agent ? text::trimmed(agent->profile.avatarUrl) : QString();
  }
  const QString me = signedInUserId();
  if (!me.isEmpty() && me == member.memberId)
    return text::trimmed(authService_->user()->avatarUrl.value_or(QString()));
  if (!friends_) return {};
  return text::trimmed(friends_->avatarUrlFor(member.memberId).value_or(QString()));
}

std::optional<QString>
ConversationListController::userDisplayName(const contacts::FriendService& friends,
                                            const QString& userId) {
  return contacts::friendListName(friends, userId);
}

// Not just a lookup: a peer id on the session is also recorded, and onFriendProfilesChanged walks
// those records to refresh avatars. With peerType 2 or a blank peer id, the result is the recorded
// peer, or empty if there is none.
QString ConversationListController::peerUserIdOf(const im::SessionModel& session) {
  const QString peer = text::trimmed(session.peerId);
  if (!peer.isEmpty() && session.peerType != 2) {
    members_.privatePeerBySession.insert(session.sessionId, peer);
    return peer;
  }
  return text::trimmed(members_.privatePeerBySession.value(session.sessionId));
}

// Name and avatar are fixed at the moment of the call. Later changes do not reach the stored
// member, which is why onAgentsChanged drops the cached members so that they are built anew.
core::SessionMember fromConversationMember(const ConversationListController& list,
                                           const ConversationMember& member) {
  return core::SessionMember{member.memberId, member.memberType, list.memberDisplayName(member),
                             list.memberAvatarUrl(member)};
}

} // namespace yorb::conversations
