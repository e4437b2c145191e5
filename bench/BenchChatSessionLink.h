#pragma once

// A session link that does nothing, for benchmarks that drive a chat controller without a chat
// session behind it.

#include "chat/ChatSessionLink.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::bench {

class NoSessionLink : public chat::ChatSessionLink {
public:
  void enterSession(const QString&, qint64) override {}
  void leaveSession(const QString&) override {}
  void updateSessionLocally(const QString&, const QString&, const QString&) override {}
  std::optional<nlohmann::json> agentRunState(const QString&) const override {
    return std::nullopt;
  }
  void removeAgentRunState(const QString&) override {}
  void setGroupTargetAgent(const QString&, const QString&) override {}
};

} // namespace yorb::bench
