#pragma once

// A chat service built as the application builds it: its own parts, then the areas beside it
// (startup::wireChatService), so that a test reaches agent runs, folders on agent hosts, friends
// and calls through it as the application does.

#include "im/ImService.h"
#include "startup/ChatServiceWiring.h"

#include <memory>

namespace yorb::test {

// The environment joined to the application's neighbours.
inline im::ImService::Environment wiredChatEnvironment(im::ImService::Environment env = {}) {
  env.neighbours = &startup::wireChatService;
  return env;
}

inline std::unique_ptr<im::ImService> makeWiredChatService(im::ImService::Environment env = {}) {
  return std::make_unique<im::ImService>(wiredChatEnvironment(std::move(env)));
}

} // namespace yorb::test
