#pragma once

// The one controller of the local connector, an outside program ("yorb-connector", a global npm
// package) that runs coding-agent clients for the user's local agents and answers a loopback HTTP
// API. It holds what the system page, the agent panel and the relay pages show, checks the
// connector's health every 10 s, starts it (one start at a time), restarts it with a growing
// delay when it drops, and keeps the newest published version of the package.
//
// It lives for the process, registered as a permanent service; nothing here throws: operations
// report through their results and `lastError`.

#include "connector/local/ConnectorEndpoints.h"
#include "connector/local/ConnectorProbe.h"
#include "connector/local/ConnectorResults.h"
#include "connector/local/ProcessRunner.h"
#include "core/async/SingleFlight.h"
#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "core/state/Observable.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
class TimerSource;
} // namespace yorb::core

namespace yorb::http {
class HttpClient;
}

namespace yorb::connector {

// What the controller works with; tests hand in fakes. Empty members take the real ones: the
// loopback ports, the machine's processes, the system timers, the local wall clock and the
// process's test-run marker.
struct ConnectorSetup {
  ConnectorEndpoints endpoints;
  std::shared_ptr<ProcessRunner> runner;
  core::TimerSource* timers = nullptr;
  std::function<QDateTime()> clock;
  std::function<bool()> isTestRun;
  // The owner calls startSupervision itself (the application, once its first window is drawn):
  // onInit then starts no request and no process.
  bool supervisionStartedByOwner = false;
};

class ConnectorController : public QObject {
  Q_OBJECT
public:
  static constexpr int kHealthIntervalMs = 10000;
  static constexpr int kShellTimeoutMs = 5000;
  static constexpr int kStartSettleMs = 2000;
  static constexpr int kConnectTimeoutMs = 5000;
  static constexpr int kDefaultReceiveMs = 3000;

  using Setup = ConnectorSetup;

  explicit ConnectorController(Setup setup = {}, QObject* parent = nullptr);
  ~ConnectorController() override;

  // The registered controller; one is created on `setup` and registered (permanent, its onInit
  // run) first when there is none. The first form uses the process-wide registry.
  static ConnectorController* ensureRegistered();
  static ConnectorController* ensureRegistered(core::ServiceRegistry& registry, Setup setup = {});

  // --- observable state ---
  core::Observable<bool> running{false};   // the last health reply said "ok"
  core::Observable<bool> installed{false}; // "yorb-connector" is found in PATH
  core::Observable<QString> version;       // canonical version of the running connector
  core::Observable<QString> latestVersion; // newest version known
  core::ObservableList<json::Json> agents; // objects, from the last health reply
  core::Observable<qint64> uptime{0};      // seconds
  core::Observable<qint64> pid{0};
  core::Observable<QString> lastError;
  core::ObservableList<ConnectorAgentProbe> probeRows;
  core::ObservableList<ConnectorInstalledClient> installedClients;
  core::Observable<bool> probing{false};
  core::Observable<QString> installLog;
  core::Observable<QString> upgradeTargetVersion;
  core::Observable<std::optional<QDateTime>> upgradeRequestedAt;

  // --- supervision state ---
  bool watchdogBusy() const { return watchdogBusy_; }
  int restartAttempts() const { return restartAttempts_; } // never reset
  int consecutiveFailures() const { return consecutiveFailures_; }
  std::optional<QDateTime> nextRestartAt() const { return nextRestartAt_; }
  bool hasBeenRunning() const { return hasBeenRunning_; }
  bool isHealthTimerActive() const { return healthTimerActive_; }
  const ConnectorEndpoints& endpoints() const { return endpoints_; }
  // The timers its waits run on (the system's, or a test's fake ones).
  core::TimerSource& timers() const { return *timers_; }
  // The wall clock its times are taken on (upgradeRequestedAt, nextRestartAt).
  QDateTime now() const;

  // The registry's init hook: startSupervision(), except in a test run, where nothing starts,
  // or when the owner starts it.
  void onInit();
  // refresh, then ensureReady, neither awaited; and the 10 s health timer (first tick 10 s on).
  // Only the first call starts anything.
  void startSupervision();
  // The owner's start (see ConnectorSetup): startSupervision(), except in a test run.
  void startOwnedSupervision();

  // checkHealth, checkInstalled (only when the connector does not answer) and
  // refreshLatestVersion, one after the other.
  core::Task<void> refresh();
  core::Task<void> checkHealth();
  core::Task<void> checkInstalled();
  // One start at a time: callers while one runs share its result. True when the connector
  // answers healthy afterwards.
  core::Task<bool> start();
  // The connector is unreachable: clears what the health reply gave and wakes the watchdog.
  void markOffline(const QString& error);
  // The wait before the next restart after `consecutiveFailures` failed ones: 10 s for up to
  // one, then doubling, at most 300 s.
  static std::chrono::seconds restartBackoff(int consecutiveFailures);
  // The start-up guarantee: starts an installed connector that is not running. It installs
  // nothing and runs no prerequisite check: a missing connector leaves
  // system_connector_not_installed in lastError, and the install flow checks what it needs.
  core::Task<void> ensureReady();
  // One refresh at a time: the running connector's upgrade offer, else the npm registry.
  core::Task<void> refreshLatestVersion();
  // True when the connector's answer settles the latest version, false when the npm registry
  // should be asked instead.
  core::Task<bool> checkUpgrade();
  // "bash -lc <command>" (the user's profile sets the path), 5 s at most.
  core::Task<ProcessOutcome> runShell(QString command);

  // --- the connector's loopback API ---
  core::Task<void> probeAll(bool fresh = false);
  core::Task<std::optional<QList<json::Json>>> listLocalAgents();
  // `agent`: name, ws_url, agent_id, api_key, client_type. True once created (201).
  core::Task<bool> addLocalAgent(http::JsonBody agent);
  core::Task<bool> removeLocalAgent(QString name);
  core::Task<bool> restartLocalAgent(QString name);
  core::Task<bool> installAgentClient(QString agentType);
  core::Task<ConnectorUpgradeOutcome> requestUpgrade();
  // The connector names of the agents whose relay is on.
  core::Task<std::optional<QSet<QString>>> listRelayAgents();
  core::Task<YorbApplyRelayCredentialResult>
  applyRelayCredential(QString name, QString agentId, QString anthropicBaseUrl,
                       QString openaiBaseUrl, QString virtualKey, QString model);
  core::Task<YorbRelayToggleResult> setRelayEnabled(QString name, bool enabled, QString model = {});
  // The npm registry's "/yorb-connector/latest"; every failure keeps latestVersion.
  core::Task<void> fetchLatestPackageVersion();
  // An error text from a reply body: the body when it is text; of an object its `error` text,
  // or of an `error` object its `message`, else its `code` as text; none otherwise.
  static std::optional<QString> responseErrorText(const json::Json& body);

  // --- installs and prerequisite checks ---
  // Runs a long command through the login shell, streaming its output into installLog; past
  // `timeoutSeconds` it is stopped. Failures land in lastError.
  core::Task<bool> runInstallCommand(QString command, QString label, int timeoutSeconds);
  core::Task<bool> installDependency(QString command);
  // "npm install -g yorb-connector", then checkInstalled.
  core::Task<bool> installConnectorPackage();
  // Node.js 18 or newer with npm, as the start-up check sees it.
  core::Task<DependencyCheckResult> checkNodeVersion();
  // The prerequisites of the client type `clientId` by its install method; a client the
  // installer table does not know passes.
  core::Task<DependencyCheckResult> checkDependencies(QString clientId);
  core::Task<bool> hasHomebrew();
  // Offer a Homebrew command only where Homebrew is present; otherwise only a hint.
  core::Task<DependencyCheckResult> nodeMissingResult();
  core::Task<DependencyCheckResult> goMissingResult();
  static QString classifyInstallError(const QString& output, const QString& label);

private:
  core::Task<bool> startConnector();
  core::Task<void> connectorWatchdog();
  core::Task<void> refreshThenEnsureReady();
  // Node.js 18 or newer with npm, for a client installed through npm.
  core::Task<DependencyCheckResult> checkNpmPrerequisites();
  void scheduleHealthTick();
  // One request to an absolute URL; `acceptEveryStatus` makes every status a response.
  core::Task<http::HttpResult> send(QByteArray method, QString url, http::HttpBody body,
                                    int receiveMs, bool acceptEveryStatus,
                                    QList<QPair<QString, QString>> query = {});
  QString apiUrl(const QString& path) const;
  // The npm registry's base URL ending in "/", or empty when none is known.
  QString npmRegistryBase() const;

  ConnectorEndpoints endpoints_;
  std::shared_ptr<ProcessRunner> runner_;
  core::TimerSource* timers_;
  std::function<QDateTime()> clock_;
  std::function<bool()> isTestRun_;
  http::HttpClient* client_;

  bool watchdogBusy_ = false;
  int restartAttempts_ = 0;
  int consecutiveFailures_ = 0;
  std::optional<QDateTime> nextRestartAt_;
  bool hasBeenRunning_ = false;
  bool installedKnown_ = false; // checkInstalled has run once
  bool healthTimerActive_ = false;
  bool supervisionStarted_ = false;
  bool supervisionStartedByOwner_ = false;
  core::SingleFlight<bool> pendingStart_;
  core::SingleFlight<void> pendingVersionFetch_;
};

} // namespace yorb::connector
