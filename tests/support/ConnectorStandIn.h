#pragma once

#include "LoopbackHttpCall.h"

#include <QProcess>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace yorb::test {

// Runs the stand-in of the local connector (yorb-devservice --connector, path from
// YORB_DEVSERVICE) on two free loopback ports for one test and stops it on destruction. Control
// calls are blocking HTTP on their own socket, like DevService's.
class ConnectorStandIn {
public:
  // `seed`: an initial state as setState takes it; null for the built-in one.
  explicit ConnectorStandIn(const nlohmann::json& seed = nullptr);
  ~ConnectorStandIn();
  ConnectorStandIn(const ConnectorStandIn&) = delete;
  ConnectorStandIn& operator=(const ConnectorStandIn&) = delete;

  bool isRunning() const;
  QString errorString() const { return error_; }
  qint64 processId() const;
  quint16 healthPort() const { return healthPort_; }
  quint16 apiPort() const { return apiPort_; }
  // Stops it at once (SIGKILL), as a crash would.
  void kill();

  LoopbackReply request(const QByteArray& method, const QString& path,
                        const nlohmann::json& body = nullptr) const;

  // Sets members of the state (health_status, version, agents, probe, installed_clients,
  // upgrade, relay_agents); false when refused.
  bool setState(const nlohmann::json& patch);
  nlohmann::json state() const;
  // The next `count` requests of `path` (as sent, percent-encoded) get this instead: any of
  // method, status, body (text is sent as is), delay_ms, silence.
  bool script(const QString& path, nlohmann::json spec, int count = 1);
  // The requests received for `path` (all when empty), oldest first: [{method, path, query, body}]
  // with API and relay keys masked.
  nlohmann::json requests(const QString& path = {}) const;
  bool reset();

private:
  std::unique_ptr<QProcess> process_;
  quint16 healthPort_ = 0;
  quint16 apiPort_ = 0;
  QString error_;
  QString seedPath_;
};

} // namespace yorb::test
