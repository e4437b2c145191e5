#pragma once

// What the agent screens read of the user's friends (the mention tools list them). The friend
// service lives beside the agents, so the composition root hands it over as these functions.

#include "core/async/Task.h"
#include "records/FriendRecords.h"

#include <QList>
#include <QMetaObject>

#include <functional>

class QObject;

namespace yorb::agents {

struct AgentFriendSource {
  // The friends in list order.
  std::function<QList<contacts::Friend>()> friends;
  // Loads the list from the service; completes normally whatever happened.
  std::function<core::Task<void>()> loadFriends;
  // Calls `onChange` after every change of the list while `context` lives.
  std::function<void(QObject* context, std::function<void()> onChange)> watch;

  bool isAvailable() const { return bool(friends); }
};

} // namespace yorb::agents
