#pragma once

// The part of the chat controller that words the line under the last message: who is typing, or
// which agent is working while a run is under way or a reply streams.

#include <QString>

#include <optional>

namespace yorb::chat {

class ChatController;

class ChatStatusLineDelegate {
public:
  explicit ChatStatusLineDelegate(ChatController& controller) : c_(controller) {}

  std::optional<QString> currentLine() const;
  bool hasLine() const { return currentLine().has_value(); }

private:
  std::optional<QString> composingLine() const;
  QString workingAgentName(const std::optional<QString>& runAgentId) const;

  ChatController& c_;
};

} // namespace yorb::chat
