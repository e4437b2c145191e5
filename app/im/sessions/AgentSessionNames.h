#pragma once

// Agent names in the private agent sessions of the session list: a title or nickname the user
// never changed (empty, the bare session id, the agent's nickname or its former name) follows the
// agent's current name; a title the user chose stays.

#include "records/SessionModel.h"

#include <QHash>
#include <QList>
#include <QString>

namespace yorb::im {

// Agent id -> agent name.
using AgentNameMap = QHash<QString, QString>;

struct AgentSessionRename {
  qsizetype index = 0;  // position in the list handed in
  SessionModel session; // the copy with the new title and nickname
};

// The sessions of `sessions` that change, in list order. The chat service replaces each at its
// position and then writes each one's row (SessionModel::toMap) to the store, one after the other.
// Keys and names are compared trimmed; blank ones are ignored.
QList<AgentSessionRename> agentSessionRenames(const QList<SessionModel>& sessions,
                                              const AgentNameMap& names,
                                              const AgentNameMap& previousNames);

} // namespace yorb::im
