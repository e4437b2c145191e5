#pragma once

// One observer of the chat service held by the chat controller: its connections and property
// notifiers, and the timer of a debounced one. Disposing it cuts them all.

#include "chat/ChatController.h"

#include <QMetaObject>
#include <QProperty>

#include <vector>

namespace yorb::chat {

struct ChatController::Worker {
  explicit Worker(im::ImScheduler& scheduler) : debounce(scheduler) {}
  ~Worker() {
    for (const QMetaObject::Connection& c : connections)
      QObject::disconnect(c);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  std::vector<QMetaObject::Connection> connections;
  std::vector<QPropertyNotifier> notifiers;
  im::ImTimer debounce;
};

} // namespace yorb::chat
