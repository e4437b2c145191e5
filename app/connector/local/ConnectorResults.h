#pragma once

// Outcomes of the connector's requests that the system page and the relay pages act on.

#include "core/enums/EnumText.h"

#include <QString>

#include <optional>

namespace yorb::connector {

YORB_ENUM(YorbRelayToggleResult, ok, okButBusy, needsKey, offline, wsOffline, credentialTimeout,
          cancelled, unsupportedServer, credentialFailed, failed)

YORB_ENUM(YorbApplyRelayCredentialResult, ok, okButBusy, offline, failed)

YORB_ENUM(ConnectorUpgradeOutcome, queued, installed, failed)

// What a prerequisite check found: a passing check is {ok} alone; otherwise what is missing, and
// a shell command that installs it or what the user should do by hand.
struct DependencyCheckResult {
  bool ok = false;
  std::optional<QString> message;
  std::optional<QString> fixCommand;
  std::optional<QString> hint;

  static DependencyCheckResult passed() { return {true, {}, {}, {}}; }
  bool operator==(const DependencyCheckResult&) const = default;
};

} // namespace yorb::connector
