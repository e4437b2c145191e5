#pragma once

// ForwardTargetProvider: the sessions something can be forwarded to, outside an open chat (the
// account page forwards a profile card from here). Every listed session with an id, named and
// pictured as the conversation list does, newest activity first.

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
  ForwardTargetProvider(im::ImService* im, contacts::FriendService* friends,
                        agents::AgentService* agents);

  QList<ChatForwardTarget> targets() const;

private:
  QString titleOf(const im::SessionModel& session) const;
  QString avatarUrlOf(const im::SessionModel& session) const;

  QPointer<im::ImService> im_;
  QPointer<contacts::FriendService> friends_;
  QPointer<agents::AgentService> agents_;
};

} // namespace yorb::chat
