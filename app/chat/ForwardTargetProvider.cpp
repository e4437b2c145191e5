/*
 * Builds a fresh list of forward targets from the message service's sessions on each call. Titles
 * and pictures come from the session itself, the friend service for people and the agent service
 * for agents, where peerType 2 marks an agent. The services are held as QPointers and may be null:
 * without the message service the list is empty, without the others the lookups fall back or give
 * no picture.
 */
#include "chat/ForwardTargetProvider.h"

#include "agents/AgentService.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "richtext/ChatMessagePreview.h"

#include <algorithm>

namespace yorb::chat {

ForwardTargetProvider::ForwardTargetProvider(im::ImService* im, contacts::FriendService* friends,
                                             agents::AgentService* agents)
    : im_(im), friends_(friends), agents_(agents) {}

QList<ChatForwardTarget> ForwardTargetProvider::targets() const {
  QList<ChatForwardTarget> out;
  if (!im_) return out;
  for (const im::SessionModel& session : im_->sessionList().items()) {
    const QString id = text::trimmed(session.sessionId);
    if (id.isEmpty()) continue;
    ChatForwardTarget target;
    target.sessionId = id;
    target.title = titleOf(session);
    target.avatarUrl = avatarUrlOf(session);
    const QString peer = text::trimmed(session.peerId);
    // The prefix keeps an agent and a person with equal ids apart: peer 42 gives "agent:42" for an
    // agent and "42" for a person. Without a peer id the session id stands in.
    if (session.type == u"private")
      target.avatarKey = peer.isEmpty()          ? id
                         : session.peerType == 2 ? QStringLiteral("agent:") + peer
                                                 : peer;
    else
      target.avatarKey = id;
    target.subtitle = text::trimmed(richtext::previewText(session.lastMessage));
    target.isGroup = session.type == u"group";
    target.lastActivityAt = session.activityTime();
    target.peerId = session.peerId;
    target.peerType = session.peerType;
    target.peerNickname = session.peerNickname;
    out << target;
  }
  // Stable, so sessions with equal activity times keep their order from the session list.
  std::stable_sort(out.begin(), out.end(),
                   [](const ChatForwardTarget& a, const ChatForwardTarget& b) {
                     return a.lastActivityAt > b.lastActivityAt;
                   });
  return out;
}

// A private session after its peer, an untitled one by the placeholder rather than its id.
QString ForwardTargetProvider::titleOf(const im::SessionModel& session) const {
  const QString id = text::trimmed(session.sessionId);
  // im_ is used unchecked here because targets(), the caller, has already returned when it is
  // null.
  if (session.type != u"private") {
    const QString title =
        text::trimmed(im_->sessionDisplayTitle(session.sessionId, session.title, session.type));
    return title.isEmpty() ? id : title;
  }
  // Each name is tested trimmed, so a nickname of blanks falls through to the username.
  for (const QString& name : {session.peerNickname, session.peerUsername})
    if (!text::trimmed(name).isEmpty()) return text::trimmed(name);
  const QString peer = text::trimmed(session.peerId);
  if (session.peerType != 2 && !peer.isEmpty() && friends_) {
    const QString name = text::trimmed(friends_->displayNameOf(peer).value_or(QString()));
    if (!name.isEmpty()) return name;
  }
  if (session.peerType == 2) {
    // Among private sessions, just an agent's uses its own title. A title equal to the session id
    // counts as none: session "s1" titled "s1" gets the untitled text.
    const QString title = text::trimmed(richtext::previewTitleText(session.title));
    if (!title.isEmpty() && title != id) return title;
  }
  return i18n::tr(u"conversations_thread_untitled");
}

QString ForwardTargetProvider::avatarUrlOf(const im::SessionModel& session) const {
  if (session.type == u"group") return {};
  const QString peer = text::trimmed(session.peerId);
  if (session.peerType == 2) {
    if (agents_)
      for (const agents::Agent& agent : agents_->agents.value())
        if (agent.id == peer) return agent.profile.avatarUrl;
    return {};
  }
  if (!friends_) return {};
  // Without a peer id the lookup uses the session id; no result becomes an empty URL.
  return friends_->avatarUrlFor(peer.isEmpty() ? session.sessionId : peer).value_or(QString());
}

} // namespace yorb::chat
