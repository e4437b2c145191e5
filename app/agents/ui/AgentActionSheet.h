#pragma once

// The bottom sheet of a tapped agent: its name with the provider, main and presence chips (the
// presence as it was when the sheet opened), its introduction, a notice for an agent shared with
// the user, and one row of actions. An action first closes the sheet, then runs.

#include "agents/AgentsTabSections.h"
#include "core/async/Task.h"
#include "records/Agent.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::agents {

struct AgentSheetState {
  Agent agent;
  bool own = false;
  bool online = false;
  QString providerLabel;
  QList<AgentSheetAction> actions;
};

// Completes with the chosen action once the sheet has closed; none when dismissed.
core::Task<std::optional<AgentSheetAction>> chooseAgentAction(const QWidget* context,
                                                              AgentSheetState state);

} // namespace yorb::agents
