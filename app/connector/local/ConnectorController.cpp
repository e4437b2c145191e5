/*
 * Supervises the connector through one loop: a timer runs the health check, a good reply fills the
 * observables, and a failed one clears them and wakes the watchdog, which may start the program
 * again. A start ends in a health check of its own, so the same code decides whether it worked.
 * The coroutines share the running, installed and restart fields, and these change across waits;
 * the busy flag and the single-flight members keep overlapping ticks from doing the same work
 * twice.
 */
#include "connector/local/ConnectorController.h"

#include "core/toast/ToastSink.h"

#include "connector/local/NpmRegistryConfig.h"
#include "connector/local/SemVer.h"
#include "core/TestRun.h"
#include "core/async/TimerSource.h"
#include "core/async/TimerSourceDelay.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"

#include <QProcessEnvironment>

namespace yorb::connector {

namespace {

using json::Json;

struct HealthReading {
  bool healthy = false;
  qint64 uptime = 0;
  qint64 pid = 0;
  QList<Json> agents;
  QString version;
};

// A whole number, 0 when absent; another type is a reply of the wrong shape.
bool readCount(const Json& body, const char* key, qint64* out, QString* error) {
  // A missing count leaves `*out` untouched, so the 0 comes from the initializers of
  // HealthReading.
  const Json& value = json::field(body, key);
  if (value.is_null()) return true;
  if (!value.is_number()) {
    *error = QStringLiteral("health %1 expects integer, got %2")
                 .arg(QLatin1String(key), json::typeName(value));
    return false;
  }
  *out = json::toIntLoose(value);
  return true;
}

// One count, agent list or agent element of the wrong type fails the whole reply, and the caller
// then treats the connector as offline. A status other than "ok" or a version that does not parse
// is no failure: it gives healthy = false or an empty version.
json::ReadResult<HealthReading> readHealth(const Json& body) {
  using Result = json::ReadResult<HealthReading>;
  if (!body.is_object())
    return Result::failure(QStringLiteral("health reply expects object, got ") +
                           json::typeName(body));
  HealthReading r;
  const Json& status = json::field(body, "status");
  r.healthy = status.is_string() && status.get<std::string>() == "ok";
  QString error;
  if (!readCount(body, "uptime", &r.uptime, &error) || !readCount(body, "pid", &r.pid, &error))
    return Result::failure(error);
  const Json& agents = json::field(body, "agents");
  if (!agents.is_null() && !agents.is_array())
    return Result::failure(QStringLiteral("health agents expects array, got ") +
                           json::typeName(agents));
  if (agents.is_array()) {
    for (const Json& agent : agents) {
      if (!agent.is_object())
        return Result::failure(QStringLiteral("health agents element expects object, got ") +
                               json::typeName(agent));
      r.agents.append(agent);
    }
  }
  if (const auto parsed = parseSemanticVersion(json::textForm(json::field(body, "version"))))
    r.version = parsed->text;
  return Result::success(std::move(r));
}

QString timeText(const QDateTime& time) {
  return time.toString(Qt::ISODateWithMs);
}

} // namespace

ConnectorController::ConnectorController(Setup setup, QObject* parent)
    : QObject(parent), endpoints_(std::move(setup.endpoints)), runner_(std::move(setup.runner)),
      timers_(setup.timers ? setup.timers : &core::TimerSource::system()),
      clock_(std::move(setup.clock)), isTestRun_(std::move(setup.isTestRun)),
      supervisionStartedByOwner_(setup.supervisionStartedByOwner) {
  // The empty members of the setup are filled in here, so the other methods call the runner, the
  // clock and the test-run check without testing them first.
  if (!runner_) runner_ = std::make_shared<SystemProcessRunner>();
  if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
  if (!isTestRun_) isTestRun_ = [] { return isTestRun(); };
  http::HttpClientOptions options;
  options.connectTimeoutMs = kConnectTimeoutMs;
  options.receiveTimeoutMs = kDefaultReceiveMs;
  client_ = new http::HttpClient(std::move(options), this);
}

ConnectorController::~ConnectorController() = default;

ConnectorController* ConnectorController::ensureRegistered() {
  return ensureRegistered(core::ServiceRegistry::instance());
}

ConnectorController* ConnectorController::ensureRegistered(core::ServiceRegistry& registry,
                                                           Setup setup) {
  // A controller that is already registered wins, and `setup` is then ignored.
  if (auto* found = registry.find<ConnectorController>()) return found;
  core::PutOptions options;
  options.permanent = true;
  // Registering runs its onInit.
  return registry.put<ConnectorController>(std::make_unique<ConnectorController>(std::move(setup)),
                                           options);
}

QDateTime ConnectorController::now() const {
  return clock_();
}

void ConnectorController::onInit() {
  // A test run starts no request, no process and no timer.
  if (isTestRun_() || supervisionStartedByOwner_) return;
  startSupervision();
}

void ConnectorController::startOwnedSupervision() {
  if (isTestRun_()) return;
  startSupervision();
}

void ConnectorController::startSupervision() {
  if (supervisionStarted_) return;
  supervisionStarted_ = true;
  // Not awaited: the health timer below is armed while the first refresh may still be waiting for
  // its reply.
  refreshThenEnsureReady();
  if (healthTimerActive_) return;
  healthTimerActive_ = true;
  scheduleHealthTick();
}

void ConnectorController::scheduleHealthTick() {
  // Ticks do not wait for the previous check: the next one is armed before this one runs.
  timers_->singleShot(kHealthIntervalMs, this, [this] {
    scheduleHealthTick();
    checkHealth();
  });
}

core::Task<void> ConnectorController::refreshThenEnsureReady() {
  co_await core::bindTo(this);
  co_await refresh();
  // Comes after refresh because it decides on the `running` and `installed` values that refresh
  // leaves.
  ensureReady();
}

core::Task<void> ConnectorController::refresh() {
  co_await core::bindTo(this);
  co_await checkHealth();
  // A connector that answers needs no shell to say it is there: the test runs only when
  // ensureReady needs its answer, or when the watchdog first needs it after a drop.
  if (!running.value()) co_await checkInstalled();
  // When the check above has just seen the connector come up, it has already begun this fetch; if
  // that one is still pending, this call joins it.
  co_await refreshLatestVersion();
}

// Each way to fail ends in markOffline, which also wakes the watchdog. A well-formed reply
// replaces the whole observable state at once.
core::Task<void> ConnectorController::checkHealth() {
  co_await core::bindTo(this);
  const http::HttpResult result =
      co_await send("GET", endpoints_.healthBase + QStringLiteral("/healthz"), http::HttpBody(),
                    kDefaultReceiveMs, false);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    // With no usable reply the user gets one general connection text; an error that carries a
    // response keeps its own message.
    const bool noAnswer = error.kind == http::HttpErrorKind::badResponse || !error.response;
    markOffline(noAnswer ? i18n::tr(u"system_connection_failed") : error.message);
    co_return;
  }
  const http::HttpResponse& response = result.response();
  if (response.statusCode != 200) {
    markOffline(QStringLiteral("HTTP %1").arg(response.statusCode));
    co_return;
  }
  const json::ReadResult<HealthReading> reading = readHealth(response.data);
  if (!reading.ok()) {
    markOffline(reading.error);
    co_return;
  }
  // Read before `running` is overwritten, since the change from down to up is detected by
  // comparing the two.
  const bool wasRunning = running.value();
  running = reading->healthy;
  uptime = reading->uptime;
  pid = reading->pid;
  agents = reading->agents;
  version = reading->version;
  lastError = QString();
  // A reply that is not "ok" (still starting) only says so: the watchdog is not woken.
  if (!running.value()) co_return;
  hasBeenRunning_ = true;
  // A healthy reply ends the streak of failures and its delay, so the next drop may be answered
  // with a restart at once.
  consecutiveFailures_ = 0;
  nextRestartAt_.reset();
  // Coming up probes the agents again, because markOffline emptied the probe rows. On later
  // healthy checks the newest version is asked for only while it is still unknown, so a failed
  // fetch is tried again at the next tick.
  if (!wasRunning) {
    probeAll(false);
    refreshLatestVersion();
  } else if (latestVersion.value().isEmpty()) {
    refreshLatestVersion();
  }
}

// The state is cleared and the error stored before the watchdog is woken, because a start clears
// lastError and writes its own reason there. `version` keeps the last value read.
void ConnectorController::markOffline(const QString& error) {
  running = false;
  agents = QList<Json>();
  uptime = 0;
  pid = 0;
  probeRows = QList<ConnectorAgentProbe>();
  lastError = error;
  connectorWatchdog();
}

std::chrono::seconds ConnectorController::restartBackoff(int consecutiveFailures) {
  if (consecutiveFailures <= 1) return std::chrono::seconds(10);
  // Two failures give 10 << 1 = 20 s, five give 160 s, and six give 320 s, cut to 300 s. Bounding
  // the exponent at 8 keeps the shift far from overflowing int.
  const int exponent = qBound(0, consecutiveFailures - 1, 8);
  return std::chrono::seconds(qMin(10 << exponent, 300));
}

// Has no timer of its own: failed health checks call it, so a restart falls on the first failed
// check at or after nextRestartAt_, not on that exact moment.
core::Task<void> ConnectorController::connectorWatchdog() {
  co_await core::bindTo(this);
  if (watchdogBusy_) co_return;
  // Only a connector seen running can have been left untested by refresh; one never seen
  // running waits for refresh's own test, so a failed first check starts nothing.
  if (!installedKnown_ && hasBeenRunning_) {
    // Held across the wait, so that a health tick failing meanwhile does not enter as well.
    watchdogBusy_ = true;
    co_await checkInstalled();
    watchdogBusy_ = false;
  }
  if (!installed.value() || watchdogBusy_) co_return;
  if (nextRestartAt_ && now() < *nextRestartAt_) co_return;
  watchdogBusy_ = true;
  ++restartAttempts_;
  // Copied before the start, because a successful start sets hasBeenRunning_ through its health
  // check. A connector coming up for the first time would otherwise be announced as an automatic
  // restart.
  const bool hadBeenRunning = hasBeenRunning_;
  const QString tag = QStringLiteral("[ConnectorWatchdog] ");
  core::writeLog(tag + timeText(now()) +
                 QStringLiteral(" Connector 离线，第 %1 次拉起...").arg(restartAttempts_));
  // If the health check inside this start fails, markOffline calls the watchdog again; the busy
  // flag makes that inner call return at once.
  const bool started = co_await start();
  if (started) {
    core::writeLog(tag + timeText(now()) +
                   QStringLiteral(" 第 %1 次拉起成功").arg(restartAttempts_));
    if (hadBeenRunning) core::requestToast(i18n::tr(u"system_auto_restart_success"), false);
  } else {
    // The count goes up before the delay is computed: the first failure waits 10 s, the second 20
    // s. Success needs no reset here, as the health check has done it.
    ++consecutiveFailures_;
    const std::chrono::seconds delay = restartBackoff(consecutiveFailures_);
    nextRestartAt_ = now().addSecs(delay.count());
    core::writeLog(tag + timeText(now()) +
                   QStringLiteral(" 第 %1 次拉起失败（连续 %2 次）: %3，%4s 后重试")
                       .arg(restartAttempts_)
                       .arg(consecutiveFailures_)
                       .arg(lastError.value())
                       .arg(delay.count()));
    // Only the first failure of a streak shows a toast; later ones go to the log alone.
    if (hadBeenRunning && consecutiveFailures_ == 1)
      core::requestToast(i18n::tr(u"system_auto_restart_failed"), true);
  }
  watchdogBusy_ = false;
}

core::Task<bool> ConnectorController::start() {
  auto run = [this] { return startConnector(); };
  return pendingStart_.run(std::move(run));
}

// An exit code of 0 is not enough: the connector gets 2 s to settle, and the health check then
// gives the result. A command that cannot be run or exits with another code leaves its reason in
// lastError.
core::Task<bool> ConnectorController::startConnector() {
  co_await core::bindTo(this);
  lastError = QString();
  const ProcessOutcome outcome = co_await runShell(QStringLiteral("yorb-connector start"));
  if (!outcome.ok()) {
    lastError = outcome.error().message;
    co_return false;
  }
  if (outcome.value().exitCode != 0) {
    lastError = outcome.value().standardError.trimmed();
    co_return false;
  }
  co_await core::delayOn(*timers_, kStartSettleMs);
  co_await checkHealth();
  // A well-formed reply that is not "ok" gives false too, with lastError empty, since checkHealth
  // cleared it.
  co_return running.value();
}

core::Task<void> ConnectorController::checkInstalled() {
  co_await core::bindTo(this);
  installed = !runner_->findProgram(QStringLiteral("yorb-connector")).isEmpty();
  // Tells an `installed` that is false because the program was not found from one that has not
  // been tested yet.
  installedKnown_ = true;
  if (!installed.value()) version = QString();
}

core::Task<ProcessOutcome> ConnectorController::runShell(QString command) {
  // The command is a single argument that bash parses, so a caller building it from values has to
  // quote them.
  return runner_->run(QStringLiteral("bash"), {QStringLiteral("-lc"), std::move(command)},
                      kShellTimeoutMs);
}

core::Task<void> ConnectorController::ensureReady() {
  co_await core::bindTo(this);
  if (running.value()) co_return;
  const QString tag = QStringLiteral("[ensureReady] 自动保障失败: ");
  // A connector that answered refresh and dropped since was not tested.
  if (!installedKnown_) co_await checkInstalled();
  if (!installed.value()) {
    // Installing happens only when the user asks for it, and the install flow checks the
    // prerequisites then: no Node.js or npm process runs only to word this message.
    const QString message = i18n::tr(u"system_connector_not_installed");
    lastError = message;
    core::writeLog(tag + message);
    co_return;
  }
  // Joins a start the watchdog may already have under way instead of launching a second one.
  const bool started = co_await start();
  if (!started) core::writeLog(tag + lastError.value());
}

core::Task<void> ConnectorController::refreshLatestVersion() {
  auto run = [this] { return fetchLatestPackageVersion(); };
  return pendingVersionFetch_.run(std::move(run));
}

core::Task<http::HttpResult> ConnectorController::send(QByteArray method, QString url,
                                                       http::HttpBody body, int receiveMs,
                                                       bool acceptEveryStatus,
                                                       QList<QPair<QString, QString>> query) {
  http::HttpRequestOptions options;
  options.method = std::move(method);
  options.path = std::move(url);
  options.query = std::move(query);
  options.body = std::move(body);
  options.receiveTimeoutMs = receiveMs;
  // Without this the client's own rule decides which statuses become errors; with it the caller
  // receives the response and judges the status itself.
  if (acceptEveryStatus) options.validateStatus = [](int) { return true; };
  return client_->request(std::move(options));
}

QString ConnectorController::apiUrl(const QString& path) const {
  return endpoints_.apiBase + path;
}

// A base set in the endpoints wins over the user's npm configuration, which is then not read.
QString ConnectorController::npmRegistryBase() const {
  // Read from the user's npm configuration rather than asked of npm: a start-up then runs no
  // npm process only to learn where to look.
  if (!endpoints_.npmRegistryBase.isEmpty())
    return npmRegistryWithSlash(endpoints_.npmRegistryBase);
  return configuredNpmRegistry(QProcessEnvironment::systemEnvironment());
}

} // namespace yorb::connector
