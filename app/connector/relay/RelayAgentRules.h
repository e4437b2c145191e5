#pragma once

// The rules of switching a local agent's model traffic to the relay gateway: which client types
// need a gateway model, which connectors switch the relay themselves, and what each answer of the
// connector means for the user, as one table per way of enabling and one for disabling.

#include "connector/local/ConnectorResults.h"

#include <QString>

namespace yorb::connector {

// "qwen", "opencode", "codewhale", "reasonix", "pi" and "hermes" cannot choose a model themselves.
bool needsRelayModel(const QString& clientType);

// From 3.16.0 on (a pre-release of it is older) the connector obtains the credential itself.
bool connectorSupportsRelayToggle(const QString& connectorVersion);

struct RelayOutcome {
  enum class Kind {
    success,      // the relay is as asked: the picked model is forgotten, a normal toast
    fail,         // an error toast
    useCredential // enable again with a credential from the gateway
  };
  enum class Text {
    none,
    plain,            // the key alone
    name,             // name = the agent's name
    enabled,          // gateway_relay_enabled_with_model (name, model) or gateway_relay_enabled
    reason,           // reason = the connector's error, else gateway_relay_no_credential
    credentialTimeout // reason = the text of gateway_relay_credential_timeout
  };
  Kind kind = Kind::fail;
  const char16_t* key = nullptr;
  Text text = Text::none;
  bool operator==(const RelayOutcome& other) const;
};

// Enabling through the connector's toggle, with or without the reissue flag (a model change).
RelayOutcome relayToggleOutcome(YorbRelayToggleResult result, bool reissue);
// Enabling with a credential handed to the connector.
RelayOutcome relayCredentialOutcome(YorbApplyRelayCredentialResult result, bool reissue);
RelayOutcome relayDisableOutcome(YorbRelayToggleResult result);

// The toast of an outcome; `model` empty when none was sent, `reason` empty when none is known.
QString relayOutcomeText(const RelayOutcome& outcome, const QString& name, const QString& model,
                         const QString& reason);

} // namespace yorb::connector
