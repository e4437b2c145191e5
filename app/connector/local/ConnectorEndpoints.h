#pragma once

#include <QString>

namespace yorb::connector {

// Where the local connector answers, and where its package's latest version is published.
struct ConnectorEndpoints {
  static constexpr quint16 kHealthPort = 19579;
  static constexpr quint16 kApiPort = 19580;

  QString healthBase = QStringLiteral("http://127.0.0.1:19579");
  QString apiBase = QStringLiteral("http://127.0.0.1:19580");
  // The npm registry's base URL; empty means the one the user's npm configuration names, else
  // the build's default (see configuredNpmRegistry).
  QString npmRegistryBase;

  static ConnectorEndpoints onPorts(quint16 healthPort, quint16 apiPort) {
    ConnectorEndpoints e;
    e.healthBase = QStringLiteral("http://127.0.0.1:%1").arg(healthPort);
    e.apiBase = QStringLiteral("http://127.0.0.1:%1").arg(apiPort);
    return e;
  }
};

} // namespace yorb::connector
