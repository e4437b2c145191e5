#pragma once

// alice's agents for the eggs pond tests: two main hatching agents, one that is not main, coding
// agents in mixed case, a paused one and one that is no agent-API agent.

#include "DevService.h"

#include <nlohmann/json.hpp>

namespace yorb::test {

inline QByteArray eggsPondSeed() {
  using Json = nlohmann::json;
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  const auto api = [](const char* id, const char* name, const char* type, bool main = false,
                      int status = 1) {
    return Json{{"id", id},        {"agent_name", name}, {"provider_type", 3},
                {"is_main", main}, {"status", status},   {"agent_client_type", type}};
  };
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          api("h1", "Hatchery", "openclaw", true),
          api("c1", "Claude box", " CLAUDE "),
          api("h2", "", "Hermes", true),
          api("h3", "Side claw", "openclaw"),
          api("c2", "Codex box", "codex"),
          api("c3", "Paused codex", "codex", false, 0),
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"agent_client_type", "codex"}},
      });
  return QByteArray::fromStdString(doc.dump());
}

} // namespace yorb::test
