#pragma once

// ImService: the chat service. Until the chat connection is built this is its inert stand-in:
// it holds the endpoint of the next connection and no socket or chat state, so what sign-in and
// sign-out ask of it has nothing further to do. The sign-in service finds it in the registry.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QObject>
#include <QString>

namespace yorb::im {

class ImService : public QObject {
  Q_OBJECT
public:
  explicit ImService(QObject* parent = nullptr) : QObject(parent) {}

  // The WebSocket URL of the next connection; an empty text changes nothing.
  void setEndpoint(const QString& wsUrl);
  QString endpoint() const { return endpoint_; }

  // Sends the new token over an authenticated socket; there is none yet.
  void sendReAuth() {}

  // Clears the in-memory chat state.
  void resetRuntimeState();
  // Signs the chat service out of the user: socket closed, runtime state cleared.
  core::Task<void> resetForLogout();
  // Reloads the chat state of the user the local store was switched to.
  core::Task<core::Outcome<void>> reloadUserState();

Q_SIGNALS:
  void runtimeStateReset();

private:
  QString endpoint_;
};

} // namespace yorb::im
