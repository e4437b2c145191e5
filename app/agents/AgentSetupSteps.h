#pragma once

// What the set-up and quick-onboarding controllers do alike: take an agent-API agent's connection
// fields, and load the install guides. Each controller has the same-named properties (agent,
// agentId, apiEndpoint, apiKey; installOptions, defaultType, loadingGuides).

#include "agents/AgentOperationRecords.h"
#include "agents/AgentService.h"
#include "core/async/Task.h"
#include "core/text/TextTrim.h"
#include "records/Agent.h"

#include <optional>

namespace yorb::agents {

// Holds `record`; a blank id or key keeps the one held, a blank endpoint only replaces a blank.
template <class Controller> void takeAgentConnection(Controller& c, const Agent& record) {
  c.agent = record;
  const QString id = text::trimmed(record.id);
  if (!id.isEmpty()) c.agentId = id;
  const QString endpoint = text::trimmed(record.apiEndpoint);
  if (!endpoint.isEmpty() || c.apiEndpoint.value().isEmpty()) c.apiEndpoint = endpoint;
  const QString key = text::trimmed(record.apiKey);
  if (!key.isEmpty()) c.apiKey = key;
}

// Loads the install guides into the controller's options and default type, one load at a time.
// True when a guide came.
template <class Controller>
core::Task<bool> loadInstallGuidesInto(Controller* c, AgentService* agents) {
  co_await core::bindTo(c);
  if (c->loadingGuides.value() || !agents) co_return false;
  c->loadingGuides = true;
  core::Task<std::optional<AgentSetupGuide>> fetching = agents->getAgentApiInstallGuides();
  const std::optional<AgentSetupGuide> guide = co_await std::move(fetching);
  if (guide) {
    c->installOptions = guide->options;
    c->defaultType = normalizeInstallType(guide->defaultType);
  }
  c->loadingGuides = false;
  co_return guide.has_value();
}

} // namespace yorb::agents
