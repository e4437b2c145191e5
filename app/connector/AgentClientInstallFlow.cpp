#include "connector/AgentClientInstallFlow.h"

#include "connector/local/ConnectorController.h"
#include "core/i18n/Translations.h"

#include <QPointer>

namespace yorb::connector {

namespace {

core::Task<DependencyCheckResult> checkWith(QPointer<ConnectorController> controller,
                                            QString clientId) {
  if (!controller) co_return DependencyCheckResult{};
  core::Task<DependencyCheckResult> checking = controller->checkDependencies(std::move(clientId));
  co_return co_await checking;
}

core::Task<bool> installWith(QPointer<ConnectorController> controller, QString clientId) {
  if (!controller) co_return false;
  core::Task<bool> installing = controller->installAgentClient(std::move(clientId));
  co_return co_await installing;
}

core::Task<bool> installDependencyWith(QPointer<ConnectorController> controller, QString command) {
  if (!controller) co_return false;
  core::Task<bool> installing = controller->installDependency(std::move(command));
  co_return co_await installing;
}

core::Task<void> probeWith(QPointer<ConnectorController> controller) {
  if (!controller) co_return;
  core::Task<void> probing = controller->probeAll(true);
  co_await probing;
}

} // namespace

AgentClientInstallSteps AgentClientInstallSteps::of(ConnectorController* controller) {
  QPointer<ConnectorController> c(controller);
  AgentClientInstallSteps steps;
  steps.checkDependencies = [c](QString id) { return checkWith(c, std::move(id)); };
  steps.installAgentClient = [c](QString id) { return installWith(c, std::move(id)); };
  steps.installDependency = [c](QString command) {
    return installDependencyWith(c, std::move(command));
  };
  steps.probeAllFresh = [c] { return probeWith(c); };
  steps.lastError = [c] { return c ? c->lastError.value() : QString(); };
  return steps;
}

AgentClientInstallFlow::AgentClientInstallFlow(AgentClientInstallSteps steps, QString clientId,
                                               QString label, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), clientId_(std::move(clientId)),
      label_(std::move(label)) {}

QString AgentClientInstallFlow::shownMessage() const {
  if (phase.value() == AgentClientInstallPhase::idle)
    return i18n::tr(u"agent_client_install_ready", {{QStringLiteral("label"), label_}});
  return message.value();
}

bool AgentClientInstallFlow::offersPrerequisiteInstall() const {
  return lastCheck_ && !lastCheck_->ok && lastCheck_->fixCommand &&
         !lastCheck_->fixCommand->isEmpty();
}

core::Task<void> AgentClientInstallFlow::startInstall() {
  co_await core::bindTo(this);
  const int run = ++runCounter_;
  lastCheck_.reset();
  detail = QString();
  message = i18n::tr(u"agent_client_install_checking");
  phase = AgentClientInstallPhase::checking;

  core::Task<DependencyCheckResult> checking = steps_.checkDependencies(clientId_);
  const DependencyCheckResult check = co_await checking;
  if (!current(run)) co_return;
  lastCheck_ = check;
  if (!check.ok) {
    message = check.message.value_or(i18n::tr(u"agent_client_install_prerequisite_missing"));
    detail = check.fixCommand.value_or(check.hint.value_or(QString()));
    phase = AgentClientInstallPhase::prerequisiteMissing;
    co_return;
  }

  progress = 0;
  message = i18n::tr(u"agent_client_install_submitting");
  phase = AgentClientInstallPhase::installing;
  message = i18n::tr(u"agent_client_install_installing", {{QStringLiteral("label"), label_}});
  core::Task<bool> installing = steps_.installAgentClient(clientId_);
  const bool installed = co_await installing;
  if (!current(run)) co_return;
  if (!installed) {
    const QString error = steps_.lastError();
    detail = error.isEmpty() ? i18n::tr(u"system_install_request_failed") : error;
    phase = AgentClientInstallPhase::error;
    co_return;
  }

  message = i18n::tr(u"agent_client_install_done");
  progress = 1;
  phase = AgentClientInstallPhase::done;
  core::Task<void> probing = steps_.probeAllFresh();
  co_await probing;
  if (current(run) && onInstalled) onInstalled();
}

core::Task<void> AgentClientInstallFlow::installPrerequisites() {
  co_await core::bindTo(this);
  const int run = ++runCounter_;
  std::optional<DependencyCheckResult> check = lastCheck_;
  if (!check) {
    core::Task<DependencyCheckResult> checking = steps_.checkDependencies(clientId_);
    check = co_await checking;
  }
  if (!current(run) || check->ok || !check->fixCommand || check->fixCommand->isEmpty()) co_return;

  detail = QString();
  message = i18n::tr(u"agent_client_install_prerequisite_installing");
  phase = AgentClientInstallPhase::installingPrereq;
  core::Task<bool> installing = steps_.installDependency(*check->fixCommand);
  const bool installed = co_await installing;
  if (!current(run)) co_return;
  if (installed) {
    lastCheck_.reset();
    core::Task<void> again = startInstall();
    co_await again;
    co_return;
  }
  const QString error = steps_.lastError();
  detail = error.isEmpty() ? i18n::tr(u"agent_client_install_prerequisite_failed") : error;
  phase = AgentClientInstallPhase::error;
}

void AgentClientInstallFlow::cancel() {
  ++runCounter_;
  message = QString();
  detail = QString();
  progress = 0;
  lastCheck_.reset();
  phase = AgentClientInstallPhase::idle;
}

void AgentClientInstallFlow::leaveError() {
  message = QString();
  detail = QString();
  phase = AgentClientInstallPhase::idle;
}

void AgentClientInstallFlow::close() {
  shown_ = false;
}

} // namespace yorb::connector
