#pragma once

// The toolbar the service pushes for a session: snapshots from agent_toolbar_get_resp and
// agent_toolbar_sync stored when they apply to the session and differ from the stored one, the
// action a tap or a choice sends with the pending mark that keeps its item busy, the
// acknowledgement of an action (a rejection that says the toolbar is out of date asks for it
// again), and the agent a group chat addresses.

#include "im/ImPart.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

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
  // `event` is "click" or "select" (with the chosen option). The item is busy from here until the
  // session's next snapshot or a rejection, also when the frame could not be sent.
  void sendAgentToolbarAction(const QString& event, const AgentToolbarItem& item,
                              const QString& sessionId, const AgentToolbarSnapshot& snapshot,
                              const QString& optionId = {});
  // A group's chosen agent asks for its toolbar; none drops the toolbar with its pending action.
  void setGroupTargetAgent(const QString& sessionId, const QString& agentId);
  std::optional<AgentToolbarSnapshot> toolbarSnapshotFor(const QString& sessionId) const;

  void onRuntimeStateReset() override;
};

} // namespace yorb::agentrun
