// The requests the controller makes to the connector's API and to the npm registry about it.
#include "connector/local/ConnectorController.h"

#include "connector/local/SemVer.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"

namespace yorb::connector {

namespace {

using json::Json;

// Longer than the 15000 ms probeAll passes as timeoutMs, so the connector's own limit runs out 5
// seconds before this side stops waiting for the reply.
constexpr int kProbeReceiveMs = 20000;
constexpr int kAddAgentReceiveMs = 60000;
constexpr int kInstallReceiveMs = 120000;
constexpr int kRegistryReceiveMs = 8000;

// The connector's name of an agent as one path segment, so that "/", "?" or "%" in it stay part
// of the name. "." and ".." would still be read as path steps in any spelling: none for them.
std::optional<QString> agentSegment(const QString& name) {
  // Callers stop on nullopt before any request goes out. An empty name has to be refused too:
  // removeLocalAgent would otherwise send its DELETE to the bare "/api/agents/" path.
  if (name.isEmpty() || name == u"." || name == u"..") return std::nullopt;
  return http::pathSegment(name);
}

// Used by the two relay calls, which explain a refused name in lastError; removeLocalAgent and
// restartLocalAgent just return false for one.
QString invalidNameText(const QString& name) {
  return QStringLiteral("Invalid connector agent name: \"%1\"").arg(name);
}

// Only a real JSON true counts. A reply with busy as 1 or "true" reads as not busy, so the relay
// calls report plain ok for it.
bool isBusy(const Json& body) {
  const Json& busy = json::field(body, "busy");
  return busy.is_boolean() && busy.get<bool>();
}

// The body's `error` when it is text.
std::optional<QString> errorMember(const Json& body) {
  // Narrower than responseErrorText: an error that is an object gives nullopt here, and
  // addLocalAgent then shows its translated fallback.
  const Json& error = json::field(body, "error");
  if (!error.is_string()) return std::nullopt;
  return QString::fromStdString(error.get<std::string>());
}

} // namespace

// Looks for the most readable text first: a body that is itself text, then error as text, then
// error.message, then error.code. For {"error":{"message":"no space","code":7}} the result is "no
// space"; without the message it is the text form of 7. Nullopt leaves the wording to the caller.
std::optional<QString> ConnectorController::responseErrorText(const Json& body) {
  if (body.is_string()) return QString::fromStdString(body.get<std::string>());
  if (!body.is_object()) return std::nullopt;
  const Json& error = json::field(body, "error");
  if (error.is_string()) return QString::fromStdString(error.get<std::string>());
  if (!error.is_object()) return std::nullopt;
  const Json& message = json::field(error, "message");
  if (message.is_string()) return QString::fromStdString(message.get<std::string>());
  // The code may be a number as well as text, so any non-null value is turned into text instead of
  // being checked for one type.
  const Json& code = json::field(error, "code");
  if (!code.is_null()) return json::textForm(code);
  return std::nullopt;
}

// Refreshes the probe rows and the installed clients together. With fresh set, the query also
// carries fresh=true.
core::Task<void> ConnectorController::probeAll(bool fresh) {
  co_await core::bindTo(this);
  // Rows from an earlier run would describe agents that no longer answer, so both lists are
  // emptied. This return comes before probing is set and therefore has nothing to reset.
  if (!running.value()) {
    probeRows = QList<ConnectorAgentProbe>();
    installedClients = QList<ConnectorInstalledClient>();
    co_return;
  }
  // Stays set across the request. All paths below run on to the reset at the end; an early
  // co_return added in between would leave the flag stuck at true.
  probing = true;
  QList<QPair<QString, QString>> query;
  if (fresh) query.append({QStringLiteral("fresh"), QStringLiteral("true")});
  query.append({QStringLiteral("timeoutMs"), QStringLiteral("15000")});
  const http::HttpResult result =
      co_await send("GET", apiUrl(QStringLiteral("/api/probe")), http::HttpBody(), kProbeReceiveMs,
                    false, std::move(query));
  // Empty means nothing to report. An ok result with a status other than 200 also leaves it empty,
  // and then neither the lists nor lastError change.
  QString failure;
  if (!result.ok()) {
    failure = result.error().message;
  } else if (result.response().statusCode == 200 && running.value()) {
    // A reply that comes after the connector went offline is dropped unread.
    const auto parsed = ConnectorProbeReply::fromJson(result.response().data);
    // Both lists are replaced only once the whole reply has parsed, so a malformed one leaves the
    // previous rows in place and is reported through failure.
    if (parsed.ok()) {
      probeRows = parsed->rows;
      installedClients = parsed->installedClients;
      lastError = QString();
    } else {
      failure = parsed.error;
    }
  }
  if (!failure.isEmpty()) {
    // The log line keeps the raw failure text, while lastError wraps the same text in a translated
    // sentence for display.
    core::writeLog(QStringLiteral("[probeAll] error: ") + failure);
    lastError = i18n::tr(u"system_probe_failed", {{QStringLiteral("error"), failure}});
  }
  probing = false;
}

// An empty list means the connector has no agents; nullopt means the answer could not be had or
// read. Callers must keep the two apart.
core::Task<std::optional<QList<Json>>> ConnectorController::listLocalAgents() {
  co_await core::bindTo(this);
  const http::HttpResult result = co_await send("GET", apiUrl(QStringLiteral("/api/agents")),
                                                http::HttpBody(), kDefaultReceiveMs, false);
  if (!result.ok() || result.response().statusCode != 200) co_return std::nullopt;
  const Json& body = result.response().data;
  if (!body.is_array()) co_return std::nullopt;
  QList<Json> list;
  for (const Json& agent : body) {
    // One entry that isn't an object discards the whole list, so a caller never takes a shortened
    // list for the complete one.
    if (!agent.is_object()) co_return std::nullopt;
    list.append(agent);
  }
  co_return list;
}

// Success is exactly status 201; even a 200 counts as a failure. The health check is awaited
// before true is returned, so the caller resumes only after it has finished.
core::Task<bool> ConnectorController::addLocalAgent(http::JsonBody agent) {
  co_await core::bindTo(this);
  // The body carries the agent's API key: it is sent, never logged.
  const http::HttpResult result = co_await send("POST", apiUrl(QStringLiteral("/api/agents")),
                                                std::move(agent), kAddAgentReceiveMs, false);
  if (result.ok() && result.response().statusCode == 201) {
    co_await checkHealth();
    co_return true;
  }
  // Asks for whatever response there was, even when the result is not ok, because a refusal may
  // carry its reason in the body. The pointer is null when there was none.
  const http::HttpResponse* reply = result.anyResponse();
  const std::optional<QString> error = reply ? errorMember(reply->data) : std::nullopt;
  // A body of {"error":"name taken"} puts "name taken" in lastError. No response, or an error that
  // isn't text, gives the translated message.
  lastError = error.value_or(i18n::tr(u"system_add_failed"));
  co_return false;
}

// The name is taken by value because a coroutine outlives the caller's full expression: a
// reference parameter could dangle once the first co_await suspends. A refused name and a failed
// request both give false, and neither sets lastError.
core::Task<bool> ConnectorController::removeLocalAgent(QString name) {
  co_await core::bindTo(this);
  const std::optional<QString> segment = agentSegment(name);
  if (!segment) co_return false;
  const http::HttpResult result =
      co_await send("DELETE", apiUrl(QStringLiteral("/api/agents/") + *segment), http::HttpBody(),
                    kDefaultReceiveMs, false);
  // Deletion is confirmed by 204 alone. The health check runs only after that, so a failed removal
  // costs no second request.
  if (!result.ok() || result.response().statusCode != 204) co_return false;
  co_await checkHealth();
  co_return true;
}

core::Task<bool> ConnectorController::restartLocalAgent(QString name) {
  co_await core::bindTo(this);
  const std::optional<QString> segment = agentSegment(name);
  if (!segment) co_return false;
  // Keep this to a single arg() call. The inserted segment may hold an escape such as %2F, and a
  // second arg() would take its "%2" for a place marker.
  const http::HttpResult result =
      co_await send("POST", apiUrl(QStringLiteral("/api/agents/%1/restart").arg(*segment)),
                    http::HttpBody(), kDefaultReceiveMs, false);
  co_return result.ok() && result.response().statusCode == 200;
}

// Waits up to kInstallReceiveMs, two minutes, since the reply may take as long as the
// installation. Either 200 or 201 is success.
core::Task<bool> ConnectorController::installAgentClient(QString agentType) {
  co_await core::bindTo(this);
  // Cleared before the request so that a message from an earlier action isn't read as the outcome
  // of this one.
  lastError = QString();
  http::JsonBody body{{"agentType", agentType.toStdString()}};
  const http::HttpResult result = co_await send("POST", apiUrl(QStringLiteral("/api/install")),
                                                std::move(body), kInstallReceiveMs, false);
  if (result.ok() && (result.response().statusCode == 200 || result.response().statusCode == 201))
    co_return true;
  const http::HttpResponse* reply = result.anyResponse();
  // Uses the wider responseErrorText, so a nested error.message or error.code reaches the user
  // too, not just a plain text error.
  const std::optional<QString> text = reply ? responseErrorText(reply->data) : std::nullopt;
  lastError = text.value_or(i18n::tr(u"system_install_request_failed"));
  co_return false;
}

// Ends in one of three ways: installed when the connector was not running and the package was
// installed directly, queued when a running connector accepted the request, failed otherwise.
// Queued is not finished: the target version and request time recorded below are what is left to
// follow it by.
core::Task<ConnectorUpgradeOutcome> ConnectorController::requestUpgrade() {
  co_await core::bindTo(this);
  lastError = QString();
  if (!running.value()) {
    // Nothing answers to queue an upgrade: install the package afresh instead.
    const bool reinstalled = co_await installConnectorPackage();
    co_return reinstalled ? ConnectorUpgradeOutcome::installed : ConnectorUpgradeOutcome::failed;
  }
  const http::HttpResult result = co_await send("POST", apiUrl(QStringLiteral("/api/upgrade")),
                                                http::HttpBody(), kDefaultReceiveMs, true);
  // No usable reply gets a general connection message; a reply with a status other than 200 gets
  // that number in its text below.
  if (!result.ok()) {
    lastError = i18n::tr(u"system_connection_failed");
    co_return ConnectorUpgradeOutcome::failed;
  }
  const int status = result.response().statusCode;
  if (status != 200) {
    lastError =
        i18n::tr(u"system_upgrade_refused", {{QStringLiteral("status"), QString::number(status)}});
    co_return ConnectorUpgradeOutcome::failed;
  }
  // Copies latestVersion as it stands when the reply arrives, so a later change of latestVersion
  // does not move the target. Target and time are written only after a 200; a refused request
  // leaves both as they were.
  upgradeTargetVersion = latestVersion.value();
  upgradeRequestedAt = std::optional<QDateTime>(now());
  co_return ConnectorUpgradeOutcome::queued;
}

// Nullopt means the answer failed or had no relayAgents array; an empty set means no agent is
// relayed. Duplicate names collapse into one entry.
core::Task<std::optional<QSet<QString>>> ConnectorController::listRelayAgents() {
  co_await core::bindTo(this);
  const http::HttpResult result = co_await send("GET", apiUrl(QStringLiteral("/api/proxy")),
                                                http::HttpBody(), kDefaultReceiveMs, false);
  if (!result.ok() || result.response().statusCode != 200) co_return std::nullopt;
  // A reference into the reply held by result, so result has to stay alive until the loop is done.
  const Json& names = json::field(result.response().data, "relayAgents");
  if (!names.is_array()) co_return std::nullopt;
  QSet<QString> set;
  // More lenient than listLocalAgents: an entry that isn't text goes in as its text form and does
  // not reject the list.
  for (const Json& name : names)
    set.insert(json::textForm(name));
  co_return set;
}

// Hands an agent its relay endpoints and key. A name that can't form a path segment fails before
// anything is sent.
core::Task<YorbApplyRelayCredentialResult>
ConnectorController::applyRelayCredential(QString name, QString agentId, QString anthropicBaseUrl,
                                          QString openaiBaseUrl, QString virtualKey,
                                          QString model) {
  co_await core::bindTo(this);
  const std::optional<QString> segment = agentSegment(name);
  if (!segment) {
    lastError = invalidNameText(name);
    co_return YorbApplyRelayCredentialResult::failed;
  }
  // The virtual key is a secret: it goes into the body and nowhere else.
  http::JsonBody body{{"agent_id", agentId.toStdString()},
                      {"virtual_key", virtualKey.toStdString()},
                      {"anthropic_base_url", anthropicBaseUrl.toStdString()},
                      {"openai_base_url", openaiBaseUrl.toStdString()}};
  // The member is left out when no model is chosen, so the connector sees it as absent and not as
  // an empty text.
  if (!model.isEmpty()) body["model"] = model.toStdString();
  const http::HttpResult result = co_await send(
      "PUT", apiUrl(QStringLiteral("/api/proxy/agents/%1/relay-credential").arg(*segment)),
      std::move(body), kDefaultReceiveMs, true);
  if (!result.ok()) {
    // The error's response tells the two outcomes apart: failed when something answered, offline
    // when nothing did. lastError receives only the name of the error kind here, where
    // setRelayEnabled copies the full message.
    const http::HttpError& error = result.error();
    lastError = core::enumName(error.kind);
    co_return error.response ? YorbApplyRelayCredentialResult::failed
                             : YorbApplyRelayCredentialResult::offline;
  }
  const http::HttpResponse& response = result.response();
  // Busy qualifies the success and is no failure: {"busy":true} with status 200 gives okButBusy,
  // the same status with busy false gives ok.
  if (response.statusCode == 200)
    co_return isBusy(response.data) ? YorbApplyRelayCredentialResult::okButBusy
                                    : YorbApplyRelayCredentialResult::ok;
  lastError = QStringLiteral("HTTP %1").arg(response.statusCode);
  co_return YorbApplyRelayCredentialResult::failed;
}

// Turns the status and the code in the reply into the result the relay pages act on. The specific
// refusals are tested first; whatever matches none of them ends as failed with "HTTP" and the
// status in lastError.
core::Task<YorbRelayToggleResult> ConnectorController::setRelayEnabled(QString name, bool enabled,
                                                                       QString model) {
  co_await core::bindTo(this);
  const std::optional<QString> segment = agentSegment(name);
  if (!segment) {
    lastError = invalidNameText(name);
    co_return YorbRelayToggleResult::failed;
  }
  http::JsonBody body{{"enabled", enabled}};
  if (!model.isEmpty()) body["model"] = model.toStdString();
  const http::HttpResult result =
      co_await send("PUT", apiUrl(QStringLiteral("/api/proxy/agents/%1/enabled").arg(*segment)),
                    std::move(body), kDefaultReceiveMs, true);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    lastError = error.message;
    co_return error.response ? YorbRelayToggleResult::failed : YorbRelayToggleResult::offline;
  }
  const http::HttpResponse& response = result.response();
  const int status = response.statusCode;
  if (status == 200)
    co_return isBusy(response.data) ? YorbRelayToggleResult::okButBusy : YorbRelayToggleResult::ok;
  const Json& data = response.data;
  const QString code = json::textForm(json::field(data, "code"));
  const QString error = json::textForm(json::field(data, "error"));
  // A conflict means needsKey unless the code says the toggle was cancelled, so a 409 with an
  // unfamiliar code also asks for a key.
  if (status == 409)
    co_return code == u"RELAY_TOGGLE_CANCELLED" ? YorbRelayToggleResult::cancelled
                                                : YorbRelayToggleResult::needsKey;
  // From here on status and code must both match. A 503 with another code passes all the tests and
  // ends as failed with "HTTP 503".
  if (status == 503 && code == u"RELAY_WS_OFFLINE") co_return YorbRelayToggleResult::wsOffline;
  if (status == 504 && code == u"RELAY_CREDENTIAL_TIMEOUT")
    co_return YorbRelayToggleResult::credentialTimeout;
  if (status == 400 && code == u"RELAY_UNSUPPORTED")
    co_return YorbRelayToggleResult::unsupportedServer;
  if (status == 502 && code == u"RELAY_CREDENTIAL_FAILED") {
    // The connector's own explanation is kept when it sent one; otherwise lastError stays
    // unchanged and the result alone tells what happened.
    if (!error.isEmpty()) lastError = error;
    co_return YorbRelayToggleResult::credentialFailed;
  }
  lastError = QStringLiteral("HTTP %1").arg(status);
  co_return YorbRelayToggleResult::failed;
}

// The result says whether the question is settled, not whether an upgrade exists: true ends the
// search in fetchLatestPackageVersion, false sends it on to the npm registry.
core::Task<bool> ConnectorController::checkUpgrade() {
  co_await core::bindTo(this);
  const http::HttpResult result = co_await send("GET", apiUrl(QStringLiteral("/api/upgrade")),
                                                http::HttpBody(), kDefaultReceiveMs, true);
  // A failed request counts as settled: latestVersion keeps its value and the registry isn't
  // asked.
  if (!result.ok()) co_return true;
  const http::HttpResponse& response = result.response();
  // An older connector has no upgrade endpoint.
  if (response.statusCode == 404 || response.statusCode == 501) co_return false;
  if (response.statusCode != 200 || !response.data.is_object()) co_return true;
  const Json& available = json::field(response.data, "available");
  if (available.is_boolean() && available.get<bool>()) {
    const QString offered =
        json::textForm(json::field(json::field(response.data, "release"), "version"));
    // An offered version that doesn't parse is ignored and latestVersion stays, yet the answer
    // still counts as settled.
    if (parseSemanticVersion(offered)) latestVersion = offered;
    co_return true;
  }
  // Reached when available is false or not a boolean. Without the running version there is nothing
  // to put in latestVersion, so the registry has to answer.
  if (version.value().isEmpty()) co_return false;
  // No upgrade offered: the running connector is the newest.
  latestVersion = version.value();
  co_return true;
}

// Asks the running connector first and the registry only when it is not running or checkUpgrade
// could not settle the matter.
core::Task<void> ConnectorController::fetchLatestPackageVersion() {
  co_await core::bindTo(this);
  if (running.value()) {
    const bool settled = co_await checkUpgrade();
    if (settled) co_return;
  }
  const QString base = npmRegistryBase();
  if (base.isEmpty()) co_return;
  // The package path is appended directly, so base has to end in a slash. "latest" is the npm
  // dist-tag, and the reply describes that one version.
  const http::HttpResult result =
      co_await send("GET", base + QStringLiteral("yorb-connector/latest"), http::HttpBody(),
                    kRegistryReceiveMs, false);
  if (!result.ok() || result.response().statusCode != 200) co_return;
  const Json& document = result.response().data;
  if (!document.is_object()) co_return;
  const Json& latest = json::field(document, "version");
  // A null version clears what was known, text replaces it, and a value of another type leaves it
  // alone. The earlier returns likewise keep the old value, so a failed lookup never erases it.
  if (latest.is_null())
    latestVersion = QString();
  else if (latest.is_string())
    latestVersion = QString::fromStdString(latest.get<std::string>());
}

} // namespace yorb::connector
