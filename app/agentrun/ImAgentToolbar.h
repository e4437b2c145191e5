#pragma once

// The toolbar the service pushes for a session: snapshots from agent_toolbar_get_resp and
// agent_toolbar_sync stored when they apply to the session and differ from the stored one, the
// pending action that keeps an item busy, and the acknowledgement of an action (a rejection that
// says the toolbar is out of date asks for it again).

#include "agentrun/AgentToolbarSnapshot.h"
#include "im/ImPart.h"

#include <QString>

#include <optional>

namespace yorb::agentrun {

// A rejected action means the client's toolbar is out of date.
bool isToolbarMismatchCode(const QString& code, const QString& msg);

class ImAgentToolbar : public im::ImPart {
public:
  using ImPart::ImPart;

  void applyAgentToolbarSnapshot(const json::Json& payload);
  void handleAgentToolbarActionAck(const json::Json& payload);
  void clearPendingToolbarAction(const QString& sessionId);
  std::optional<AgentToolbarSnapshot> toolbarSnapshotFor(const QString& sessionId) const;

  void onRuntimeStateReset() override;
};

} // namespace yorb::agentrun
