#pragma once

// What the open chat asks of the chat service beyond what the service offers to everybody:
// entering and leaving the session, the session's title before the list knows it, the agent run
// state it holds and the group's target agent. One interface, so tests put a fake in its place.

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace yorb::im {
class ImService;
}

namespace yorb::chat {

class ChatSessionLink {
public:
  virtual ~ChatSessionLink() = default;
  // Makes the session the open one; its first window loads after `loadDelayMs` when not cached.
  virtual void enterSession(const QString& sessionId, qint64 loadDelayMs) = 0;
  virtual void leaveSession(const QString& sessionId) = 0;
  // Writes the title and type into the session list and the store.
  virtual void updateSessionLocally(const QString& sessionId, const QString& title,
                                    const QString& type) = 0;
  // The service's agent run state of the session (an object), or none.
  virtual std::optional<nlohmann::json> agentRunState(const QString& sessionId) const = 0;
  virtual void removeAgentRunState(const QString& sessionId) = 0;
  virtual void setGroupTargetAgent(const QString& sessionId, const QString& agentId) = 0;
};

// The link over the chat service.
std::shared_ptr<ChatSessionLink> makeImChatSessionLink(im::ImService& im);

} // namespace yorb::chat
