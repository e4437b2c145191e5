#include "connector/ConnectorPanelState.h"

#include "connector/SystemPageRules.h"
#include "connector/local/ConnectorController.h"
#include "core/async/TimerSource.h"
#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

#include <limits>
#include <memory>

namespace yorb::connector {

ConnectorPanelState::ConnectorPanelState(ConnectorController* controller,
                                         std::function<QDateTime()> clock,
                                         core::TimerSource* timers, QObject* parent)
    : QObject(parent), controller_(controller), clock_(std::move(clock)),
      timers_(timers ? timers
                     : (controller ? &controller->timers() : &core::TimerSource::system())) {
  follow();
  scheduleQueuedEnd();
}

ConnectorPanelState::~ConnectorPanelState() {
  notifiers_.clear();
}

ConnectorController* ConnectorPanelState::controller() const {
  return controller_.data();
}

QDateTime ConnectorPanelState::now() const {
  if (clock_) return clock_();
  return controller_ ? controller_->now() : QDateTime::currentDateTime();
}

void ConnectorPanelState::follow() {
  if (!controller_) return;
  const auto changed = [this] { onControllerChanged(); };
  ConnectorController& c = *controller_;
  notifiers_.push_back(c.running.addNotifier(changed));
  notifiers_.push_back(c.installed.addNotifier(changed));
  notifiers_.push_back(c.version.addNotifier(changed));
  notifiers_.push_back(c.latestVersion.addNotifier(changed));
  notifiers_.push_back(c.agents.addNotifier(changed));
  notifiers_.push_back(c.uptime.addNotifier(changed));
  notifiers_.push_back(c.pid.addNotifier(changed));
  notifiers_.push_back(c.lastError.addNotifier(changed));
  notifiers_.push_back(c.installLog.addNotifier(changed));
  notifiers_.push_back(c.upgradeTargetVersion.addNotifier(changed));
  notifiers_.push_back(c.upgradeRequestedAt.addNotifier(changed));
}

void ConnectorPanelState::onControllerChanged() {
  scheduleQueuedEnd();
  Q_EMIT changed();
}

// A queued upgrade stops being waited for 15 minutes after it was asked for: the update button
// comes back then without anything else changing.
void ConnectorPanelState::scheduleQueuedEnd() {
  const int generation = ++queuedGeneration_;
  if (!controller_ || !isUpgradeQueued()) return;
  const std::optional<QDateTime> at = controller_->upgradeRequestedAt.value();
  if (!at) return;
  const qint64 left = now().msecsTo(at->addSecs(kUpgradeQueuedSeconds));
  if (left < 0) return;
  timers_->singleShot(int(qMin<qint64>(left, std::numeric_limits<int>::max())), this,
                      [this, generation] {
                        if (generation != queuedGeneration_) return;
                        onControllerChanged();
                      });
}

// A connector that answers is installed, whatever the last path test said: that test runs only
// while it does not answer, so a connector already running at start-up was never tested.
bool ConnectorPanelState::installed() const {
  return controller_ && (controller_->installed.value() || controller_->running.value());
}

ConnectorPanelStatus ConnectorPanelState::status() const {
  if (controller_ && controller_->running.value()) return ConnectorPanelStatus::running;
  if (installed()) return ConnectorPanelStatus::stopped;
  return ConnectorPanelStatus::notInstalled;
}

QList<ConnectorInfoRow> ConnectorPanelState::infoRows() const {
  QList<ConnectorInfoRow> rows;
  if (!controller_) return rows;
  const ConnectorController& c = *controller_;
  if (c.running.value()) {
    rows.append({QStringLiteral("PID"), QString::number(c.pid.value())});
    rows.append({i18n::tr(u"system_uptime"), formatUptime(c.uptime.value())});
    rows.append({i18n::tr(u"system_agent_count"), QString::number(c.agents.value().size())});
  }
  if (installed()) {
    const QString version = c.version.value();
    rows.append(
        {i18n::tr(u"system_installed_version"), version.isEmpty() ? QStringLiteral("—") : version});
    if (!c.latestVersion.value().isEmpty())
      rows.append({i18n::tr(u"system_latest_version"), c.latestVersion.value()});
  }
  return rows;
}

QList<ConnectorPanelAction> ConnectorPanelState::actions() const {
  QList<ConnectorPanelAction> out;
  if (!controller_) return out;
  const bool running = controller_->running.value();
  const bool upgradable = isUpgradeAvailable();
  if (running && !upgradable) return out;
  if (!installed()) {
    out.append(ConnectorPanelAction::installConnector);
    return out;
  }
  if (!running) out.append(ConnectorPanelAction::start);
  if (upgradable)
    out.append(isUpgradeQueued() ? ConnectorPanelAction::upgradeQueued
                                 : ConnectorPanelAction::upgrade);
  return out;
}

QString ConnectorPanelState::latestVersion() const {
  return controller_ ? controller_->latestVersion.value() : QString();
}

bool ConnectorPanelState::isUpgradeAvailable() const {
  if (!controller_) return false;
  return connector::isUpgradeAvailable(controller_->latestVersion.value(),
                                       controller_->version.value(), controller_->running.value());
}

bool ConnectorPanelState::isUpgradeQueued() const {
  if (!controller_) return false;
  return connector::isUpgradeQueued(controller_->upgradeTargetVersion.value(),
                                    controller_->latestVersion.value(),
                                    controller_->upgradeRequestedAt.value(), now());
}

core::Task<void> ConnectorPanelState::runBusy(std::function<core::Task<void>()> operation) {
  co_await core::bindTo(this);
  busy_ = true;
  Q_EMIT changed();
  if (operation) {
    core::Task<void> running = operation();
    co_await running;
  }
  busy_ = false;
  Q_EMIT changed();
}

QString ConnectorPanelState::installLog() const {
  return showsInstall_ && controller_ ? controller_->installLog.value() : QString();
}

namespace {

core::Task<void> installThrough(QPointer<ConnectorController> controller,
                                std::shared_ptr<bool> installed) {
  if (!controller) co_return;
  core::Task<bool> installing = controller->installConnectorPackage();
  *installed = co_await installing;
}

core::Task<void> startThrough(QPointer<ConnectorController> controller) {
  if (!controller) co_return;
  core::Task<bool> starting = controller->start();
  co_await starting;
}

} // namespace

// The controller keeps only its last error, which other operations overwrite: the reason is
// taken when this install ends, so that the panel shows it until the next install.
core::Task<void> ConnectorPanelState::installConnector() {
  co_await core::bindTo(this);
  QPointer<ConnectorController> controller = controller_;
  auto installed = std::make_shared<bool>(false);
  std::function<core::Task<void>()> operation = [controller, installed] {
    return installThrough(controller, installed);
  };
  installFailure_.reset();
  showsInstall_ = true;
  core::Task<void> running = runBusy(std::move(operation));
  co_await running;
  showsInstall_ = !*installed;
  if (!*installed) {
    const QString error = controller_ ? controller_->lastError.value() : QString();
    installFailure_ = error.isEmpty() ? i18n::tr(u"system_install_request_failed") : error;
  }
  Q_EMIT changed();
}

core::Task<void> ConnectorPanelState::start() {
  QPointer<ConnectorController> controller = controller_;
  std::function<core::Task<void>()> operation = [controller] { return startThrough(controller); };
  return runBusy(std::move(operation));
}

core::Task<void> ConnectorPanelState::upgrade() {
  co_await core::bindTo(this);
  if (!controller_) co_return;
  busy_ = true;
  Q_EMIT changed();
  core::Task<ConnectorUpgradeOutcome> requesting = controller_->requestUpgrade();
  const ConnectorUpgradeOutcome outcome = co_await requesting;
  switch (outcome) {
  case ConnectorUpgradeOutcome::queued:
    core::requestToast(i18n::tr(u"system_upgrade_queued_toast"), false);
    break;
  case ConnectorUpgradeOutcome::installed:
    core::requestToast(i18n::tr(u"system_upgrade_installed_toast"), false);
    break;
  case ConnectorUpgradeOutcome::failed: {
    const QString error = controller_ ? controller_->lastError.value() : QString();
    core::requestToast(i18n::tr(u"system_upgrade_failed", {{QStringLiteral("error"), error}}));
    break;
  }
  }
  busy_ = false;
  Q_EMIT changed();
}

void ConnectorPanelState::refresh() {
  if (!controller_ || busy_) return;
  core::Task<void> refreshing = controller_->refresh();
  Q_UNUSED(refreshing);
}

} // namespace yorb::connector
