// What the chat page and its header read of the controller: the kind of private chat, the
// quick-bind agent, revoke rights, the header's avatar and subtitle, visitor information and the
// selection of messages.
#include "chat/ChatController.h"

#include "agents/AgentService.h"
#include "chat/ChatPageRules.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

namespace yorb::chat {

// Peer type 2 is an agent. A session the chat service does not find counts as no agent chat.
bool ChatController::isPrivateAgentChat() const {
  if (isGroup() || !im_) return false;
  const auto session = im_->findSession(sessionId_);
  return session && session->peerType == 2;
}

QString ChatController::quickBindAgentId() const {
  if (isGroup() || !im_ || !agentService_) return {};
  const auto session = im_->findSession(sessionId_);
  if (!session || session->peerType != 2) return {};
  const QString peer = text::trimmed(session->peerId);
  // A peer id of "0" is treated like a blank one: there is no peer.
  if (peer.isEmpty() || peer == u"0") return {};
  for (const agents::Agent& agent : agentService_->agents.value()) {
    if (agent.id != peer) continue;
    const QString type = text::trimmed(agent.agentClientType).toLower();
    // The type is compared trimmed and in lower case, so " Hermes " is refused like "hermes". An
    // agent with a blank type is refused too, and so is one missing from the loaded list, by the
    // return after the loop.
    if (type.isEmpty() || type == u"hermes" || type == u"openclaw") return {};
    return peer;
  }
  return {};
}

// Gives 0 when the signed-in user is not found among the members, which canRevokeMessage takes as
// no right over others' messages.
qint64 ChatController::myRole() const {
  const std::optional<nlohmann::json> me = findUserMember(myUserId());
  return me ? json::toIntLoose(json::field(*me, "role")) : 0;
}

bool ChatController::canRevokeMessage(bool failed, bool self, bool sending, bool streaming,
                                      const im::MessageModel& message) const {
  // The state is tested before ownership, so even an own message cannot be revoked while it is
  // being sent, has failed or is still streaming.
  if (sending || failed || streaming) return false;
  if (self) return true;
  if (!isGroup()) {
    const auto session = im_ ? im_->findSession(sessionId_) : std::nullopt;
    // In a private chat the only message of the other side that can be revoked is the agent's, and
    // its sender must be the session's own peer.
    return message.senderType == 2 && session && session->peerType == 2 &&
           text::trimmed(session->peerId) == text::trimmed(message.senderId);
  }
  const qint64 role = myRole();
  return role == 2 || role == 3;
}

QString ChatController::avatarTitleKey() const {
  if (!isGroup()) {
    const QString peer = names().privatePeerName();
    if (!peer.isEmpty()) return peer;
  }
  return chatTitle();
}

// The prefix keeps an agent and a user with the same id apart: agent 42 gives "agent:42", user 42
// gives "42". A group uses its session id, which is also the fallback for a private chat whose
// peer is unknown; the title is the last resort.
QString ChatController::avatarColorKey() const {
  if (isGroup() && !sessionId_.isEmpty()) return sessionId_;
  if (isPrivateAgentChat()) {
    const auto session = im_->findSession(sessionId_);
    const QString peer = session ? text::trimmed(session->peerId) : QString();
    if (!peer.isEmpty()) return QStringLiteral("agent:") + peer;
  } else if (!isGroup()) {
    const QString peer = privatePeerUserId();
    if (!peer.isEmpty()) return peer;
  }
  if (!sessionId_.isEmpty()) return sessionId_;
  return avatarTitleKey();
}

QList<core::SessionMember> ChatController::headerAvatarMembers() const {
  if (!isGroup()) return {};
  // Until the member list is filled, the members handed over when the chat was opened stand in for
  // it.
  if (members_.value().isEmpty() && !initialGroupAvatarMembers_.isEmpty())
    return initialGroupAvatarMembers_;
  QList<core::SessionMember> tiles;
  for (const nlohmann::json& member : members_.value()) {
    core::SessionMember tile;
    tile.memberId = memberIdOf(member);
    // Members without an id are skipped before the count, so they do not use up one of the nine
    // tiles.
    if (tile.memberId.isEmpty()) continue;
    tile.memberType = int(memberTypeOf(member));
    tile.displayName = memberDisplayName(member);
    tile.avatarUrl = memberAvatarUrl(member);
    tiles << tile;
    if (tiles.size() == 9) break;
  }
  return tiles;
}

QString ChatController::headerSubtitle() const {
  return isGroup() ? groupHeaderSubtitle(memberCount_.value()) : QString();
}

void ChatController::setVisitorInfo(bool isVisitor, QVariantMap info) {
  isVisitor_ = isVisitor;
  visitorInfo_ = std::move(info);
}

namespace {
QString infoText(const QVariantMap& info, const char* key) {
  // A key absent from the map yields an invalid variant, whose text is empty, so missing and blank
  // fields read the same.
  return text::trimmed(info.value(QString::fromLatin1(key)).toString());
}
} // namespace

QString ChatController::visitorSiteName() const {
  return infoText(visitorInfo_.value(), "site_name");
}
QString ChatController::visitorName() const {
  return infoText(visitorInfo_.value(), "visitor_name");
}
QString ChatController::visitorEmail() const {
  return infoText(visitorInfo_.value(), "visitor_email");
}
QString ChatController::visitorLastPageUrl() const {
  return infoText(visitorInfo_.value(), "last_page_url");
}

} // namespace yorb::chat
