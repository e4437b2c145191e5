#pragma once

// The stand-in connector's memory: its health, the agents it runs, the probe it reports, the
// agent clients it has installed, the relay of each agent and the upgrade it offers.

#include "DevJson.h"

#include <QSet>
#include <QString>

namespace yorb::devservice {

struct DevConnectorState {
  QString healthStatus = QStringLiteral("ok");
  Json version = "3.16.2";                   // null: the health reply carries none
  Json agents = Json::array();               // the agents as the health reply lists them
  Json probe = nullptr;                      // when an object: the probe reply as it is
  Json installedClients = Json::array();     // [{client_type, command, installed}]
  Json upgrade = Json{{"available", false}}; // GET /api/upgrade as it is
  QSet<QString> relayOn;                     // agents whose relay is enabled
  Json credentials = Json::object();         // agent name -> credential, without its key
  Json installs = Json::array();             // agent client types asked to install, in order
  Json npmLatest = "3.17.0";                 // the registry's latest version; null: not published
  int upgradesQueued = 0;
  qint64 startedAtMs = 0;

  DevConnectorState();

  // The agent entry of that name, or null.
  Json* findAgent(const QString& name);
  Json healthJson() const;
  // The configured probe reply, or one row per agent (all healthy) with the installed clients.
  Json probeJson(bool fresh) const;
  // What the control API shows and sets. Keys of `patch`: health_status, version, agents (objects
  // with a text `name`), probe (object or null), installed_clients, upgrade (object),
  // relay_agents (texts), npm_latest. Gives the error text of a bad patch (nothing is changed
  // then).
  Json toJson() const;
  QString apply(const Json& patch);
};

} // namespace yorb::devservice
