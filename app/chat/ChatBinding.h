#pragma once

// The binding of the chat route "/chat": one ChatController per open chat, found by the tag
// "chat:" followed by the session id of the route.

#include <QString>

#include <optional>

namespace yorb::core {
class ServiceRegistry;
struct RouteInstance;
} // namespace yorb::core

namespace yorb::chat {

class ChatBinding {
public:
  // "chat:" and the trimmed `session_id` of the route's arguments when they are a map, else of
  // its query parameters; none for an empty id (an error is reported when the route is a chat).
  static std::optional<QString> controllerTag(const core::RouteInstance& route);
  // The trimmed session id the route names, without reporting anything.
  static QString sessionIdOf(const core::RouteInstance& route);
  // The same for the root router's current route; none without one.
  static std::optional<QString> currentControllerTag();

  // Registers the chat controller of the route being opened, lazily, under its tag (untagged
  // when the route names no session).
  static void dependencies(core::ServiceRegistry& registry, const core::RouteInstance& route);
};

} // namespace yorb::chat
