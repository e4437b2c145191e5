/*
 * Maps the connector's answers to user-facing outcomes through constant tables, then renders an
 * outcome as translated text. Enabling starts with the toggle table; its needsKey answer asks the
 * caller to try again with a credential, and that second attempt is judged by the credential
 * table. Disabling has its own table with one shared failure. An outcome holds only a message key
 * and the way to fill it, so the agent name, model and reason are supplied later, to
 * relayOutcomeText.
 */
#include "connector/relay/RelayAgentRules.h"

#include "connector/local/SemVer.h"
#include "core/i18n/Translations.h"

#include <QStringList>

namespace yorb::connector {

namespace {

using Kind = RelayOutcome::Kind;
using Text = RelayOutcome::Text;

template <class Result> struct OutcomeRow {
  Result result;
  RelayOutcome plain;   // reissue flag false
  RelayOutcome reissue; // reissue flag true
};

// The reissue flag changes the message in three rows only: offline, credentialTimeout and failed.
// needsKey has no key because it shows nothing and leads to the credential path.
const OutcomeRow<YorbRelayToggleResult> kToggleRows[] = {
    {YorbRelayToggleResult::ok,
     {Kind::success, u"gateway_relay_enabled", Text::enabled},
     {Kind::success, u"gateway_relay_enabled", Text::enabled}},
    {YorbRelayToggleResult::okButBusy,
     {Kind::success, u"gateway_relay_enabled_busy", Text::name},
     {Kind::success, u"gateway_relay_enabled_busy", Text::name}},
    {YorbRelayToggleResult::needsKey,
     {Kind::useCredential, nullptr, Text::none},
     {Kind::useCredential, nullptr, Text::none}},
    {YorbRelayToggleResult::offline,
     {Kind::fail, u"gateway_relay_connector_offline", Text::plain},
     {Kind::fail, u"gateway_relay_reissue_offline", Text::plain}},
    {YorbRelayToggleResult::wsOffline,
     {Kind::fail, u"gateway_relay_ws_offline", Text::plain},
     {Kind::fail, u"gateway_relay_ws_offline", Text::plain}},
    {YorbRelayToggleResult::credentialTimeout,
     {Kind::fail, u"gateway_relay_credential_timeout", Text::plain},
     {Kind::fail, u"gateway_relay_reissue_failed_detail", Text::credentialTimeout}},
    {YorbRelayToggleResult::cancelled,
     {Kind::fail, u"gateway_relay_toggle_cancelled", Text::plain},
     {Kind::fail, u"gateway_relay_toggle_cancelled", Text::plain}},
    {YorbRelayToggleResult::unsupportedServer,
     {Kind::fail, u"gateway_relay_server_unsupported", Text::plain},
     {Kind::fail, u"gateway_relay_server_unsupported", Text::plain}},
    {YorbRelayToggleResult::credentialFailed,
     {Kind::fail, u"gateway_relay_enable_failed_detail", Text::reason},
     {Kind::fail, u"gateway_relay_enable_failed_detail", Text::reason}},
    {YorbRelayToggleResult::failed,
     {Kind::fail, u"gateway_relay_enable_failed_detail", Text::reason},
     {Kind::fail, u"gateway_relay_reissue_failed_detail", Text::reason}},
};

// No row here gives useCredential, so an attempt with a credential cannot ask for another one. The
// failed row uses a plain text, so a reason passed to relayOutcomeText is not shown for it.
const OutcomeRow<YorbApplyRelayCredentialResult> kCredentialRows[] = {
    {YorbApplyRelayCredentialResult::ok,
     {Kind::success, u"gateway_relay_enabled", Text::enabled},
     {Kind::success, u"gateway_relay_enabled", Text::enabled}},
    {YorbApplyRelayCredentialResult::okButBusy,
     {Kind::success, u"gateway_relay_enabled_busy", Text::name},
     {Kind::success, u"gateway_relay_enabled_busy", Text::name}},
    {YorbApplyRelayCredentialResult::offline,
     {Kind::fail, u"gateway_relay_connector_offline", Text::plain},
     {Kind::fail, u"gateway_relay_reissue_offline", Text::plain}},
    {YorbApplyRelayCredentialResult::failed,
     {Kind::fail, u"gateway_relay_enable_apply_failed", Text::plain},
     {Kind::fail, u"gateway_relay_reissue_apply_failed", Text::plain}},
};

struct DisableRow {
  YorbRelayToggleResult result;
  RelayOutcome outcome;
};

// Results without a row, such as cancelled or wsOffline, take kDisableOtherwise.
const DisableRow kDisableRows[] = {
    {YorbRelayToggleResult::ok, {Kind::success, u"gateway_relay_disabled_own_account", Text::name}},
    {YorbRelayToggleResult::okButBusy, {Kind::success, u"gateway_relay_disabled_busy", Text::name}},
    {YorbRelayToggleResult::offline, {Kind::fail, u"gateway_relay_connector_offline", Text::plain}},
};
const RelayOutcome kDisableOtherwise{Kind::fail, u"gateway_relay_disable_failed", Text::plain};

// A result without a row still gives a failure that carries the connector's reason. The enable
// wording is then used even when `reissue` is true, so a new enum value needs its own row to get a
// reissue message.
template <class Result, std::size_t N>
RelayOutcome lookUp(const OutcomeRow<Result> (&rows)[N], Result result, bool reissue) {
  for (const auto& row : rows)
    if (row.result == result) return reissue ? row.reissue : row.plain;
  return {Kind::fail, u"gateway_relay_enable_failed_detail", Text::reason};
}

} // namespace

// Keys are compared by their characters, since equal literals may have different addresses. A null
// key is replaced by an empty one first, so null and u"" count as equal.
bool RelayOutcome::operator==(const RelayOutcome& other) const {
  return kind == other.kind && text == other.text &&
         QStringView(key ? key : u"") == QStringView(other.key ? other.key : u"");
}

// Case and outer spaces are ignored, so " Qwen " matches, but the whole name must be equal:
// "qwen-x" does not.
bool needsRelayModel(const QString& clientType) {
  static const QStringList types{QStringLiteral("qwen"),      QStringLiteral("opencode"),
                                 QStringLiteral("codewhale"), QStringLiteral("reasonix"),
                                 QStringLiteral("pi"),        QStringLiteral("hermes")};
  return types.contains(clientType.trimmed().toLower());
}

bool connectorSupportsRelayToggle(const QString& connectorVersion) {
  const std::optional<SemVer> version = parseSemanticVersion(connectorVersion);
  const std::optional<SemVer> gate = parseSemanticVersion(QStringLiteral("3.16.0"));
  if (!version || !gate) return false;
  return *version >= *gate;
}

RelayOutcome relayToggleOutcome(YorbRelayToggleResult result, bool reissue) {
  return lookUp(kToggleRows, result, reissue);
}

RelayOutcome relayCredentialOutcome(YorbApplyRelayCredentialResult result, bool reissue) {
  return lookUp(kCredentialRows, result, reissue);
}

RelayOutcome relayDisableOutcome(YorbRelayToggleResult result) {
  for (const DisableRow& row : kDisableRows)
    if (row.result == result) return row.outcome;
  return kDisableOtherwise;
}

QString relayOutcomeText(const RelayOutcome& outcome, const QString& name, const QString& model,
                         const QString& reason) {
  // A missing key means there is nothing to show, as with needsKey, and must be caught before the
  // key is looked up.
  if (!outcome.key) return {};
  const QStringView key(outcome.key);
  switch (outcome.text) {
  case Text::none:
    return {};
  case Text::plain:
    return i18n::tr(key);
  case Text::name:
    return i18n::tr(key, {{QStringLiteral("name"), name}});
  case Text::enabled:
    // The outcome's own key is not used here; the model decides between two fixed messages. With
    // the model "m1" the text names both agent and model, and with an empty one only the agent.
    if (!model.isEmpty())
      return i18n::tr(u"gateway_relay_enabled_with_model",
                      {{QStringLiteral("name"), name}, {QStringLiteral("model"), model}});
    return i18n::tr(u"gateway_relay_enabled", {{QStringLiteral("name"), name}});
  case Text::reason:
    // A reason of spaces alone counts as missing and is replaced by the no-credential text; any
    // other reason is inserted untrimmed.
    return i18n::tr(
        key, {{QStringLiteral("reason"),
               reason.trimmed().isEmpty() ? i18n::tr(u"gateway_relay_no_credential") : reason}});
  // The caller's `reason` is ignored; the translated timeout message is placed inside the outer
  // one.
  case Text::credentialTimeout:
    return i18n::tr(key,
                    {{QStringLiteral("reason"), i18n::tr(u"gateway_relay_credential_timeout")}});
  }
  // Reached only for a value outside the enumerators. With no default case in the switch,
  // compilers can warn when a new Text value is left unhandled.
  return {};
}

} // namespace yorb::connector
