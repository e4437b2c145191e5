#pragma once

// The coding-agent clients the connector can install, keyed by client type id, as far as the
// application reads them: how each is installed decides which prerequisites are checked before the
// connector is asked to install it. The install itself is the connector's, by client id.

#include "core/enums/EnumText.h"

#include <QString>

namespace yorb::connector {

// `go`: a client installed with Go; `script`: with the client's own install script (it needs
// curl); `manual`: the user installs it by hand.
YORB_ENUM(InstallMethod, npm, go, script, manual)

struct AgentClientInstaller {
  QString cliName; // the command the client installs
  InstallMethod method = InstallMethod::manual;
  QString npmPackage;
  QString requirement;
  QString note; // how the client gets installed, when not through npm
};

// The row of `clientId` (trimmed, lower-cased), or null for a client the table does not know.
const AgentClientInstaller* agentClientInstaller(const QString& clientId);

} // namespace yorb::connector
