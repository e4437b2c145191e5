#pragma once

// The links through which the chat service hands what it receives to the areas beside it (the
// friend service, the call controller) without knowing them. The start-up wiring sets them
// (startup::wireChatService); each one looks its service up when it is used, so a service
// registered later is reached, and an unset link drops what it would carry.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::im {

struct ImFriendLink {
  // Whether the friend service is there to take friend events now.
  std::function<bool()> isAvailable;
  // Applies one friend event; the error text of an event it cannot read.
  std::function<std::optional<QString>(const json::Json& event)> applyEvent;
};

struct ImCallLink {
  // A call event of the pre-router for the call controller.
  std::function<void(const QString& command, const json::Json& payload)> forwardEvent;
  // The AI voice calls of the last pull-sync page.
  std::function<void(const QList<json::Json>& calls)> forwardActiveVoiceCalls;
  // Whether the call controller has a live call.
  std::function<bool()> hasActiveCall;
};

} // namespace yorb::im
