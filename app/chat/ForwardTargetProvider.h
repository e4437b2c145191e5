#pragma once

// ForwardTargetProvider: the conversations a message may be forwarded to, made from the chat
// service's session list (the open session and visitor sessions included), each named and given
// an avatar as the conversation list shows it, newest activity first.

#include "chat/MessageForwardRules.h"
#include "records/SessionModel.h"

#include <QList>
#include <QPointer>

namespace yorb::im {
class ImService;
}
namespace yorb::contacts {
class FriendService;
}
namespace yorb::agents {
class AgentService;
}

namespace yorb::chat {

class ForwardTargetProvider {
public:
  // The friend and agent services may be absent: names then fall back, avatars stay empty.
  ForwardTargetProvider(im::ImService* im, contacts::FriendService* friends,
                        agents::AgentService* agents);

  QList<ChatForwardTarget> targets() const;
  ChatForwardTarget targetOf(const im::SessionModel& session) const;

private:
  QString titleOf(const im::SessionModel& session) const;
  QString avatarUrlOf(const im::SessionModel& session) const;

  QPointer<im::ImService> im_;
  QPointer<contacts::FriendService> friends_;
  QPointer<agents::AgentService> agents_;
};

// Picks the avatar colour: a private session's peer ("agent:" + id for an agent), else the
// session id (the title when that is empty).
QString forwardTargetAvatarKey(const im::SessionModel& session);

} // namespace yorb::chat
