// Installs run through the login shell, and the prerequisite checks: of a client before the
// connector installs it, and of the start-up guarantee.
#include "connector/local/ConnectorController.h"

#include "connector/local/AgentClientInstallers.h"

#include "core/i18n/Translations.h"
#include "core/text/CodePoints.h"

#include <QPointer>

namespace yorb::connector {

namespace {

constexpr int kHomebrewCheckMs = 3000;
constexpr int kMaxErrorLine = 100;
// In seconds, unlike the Homebrew limit above; runInstallCommand turns them into milliseconds.
constexpr int kConnectorInstallSeconds = 120;
constexpr int kDependencyInstallSeconds = 180;

// The integer before the first "." of a printed version ("v16.20.2" gives 16); 0 when none.
int majorVersion(const QString& printed) {
  QString text = printed;
  text.remove(u'v');
  bool ok = false;
  // Text without a dot is taken whole, so "v18" gives 18. Text that is not a number becomes 0,
  // which the callers treat as a version that is too old.
  const int major = text.section(u'.', 0, 0).toInt(&ok);
  return ok ? major : 0;
}

} // namespace

// Returns true only for exit code 0. The other endings set lastError, and the output collected so
// far stays in installLog.
core::Task<bool> ConnectorController::runInstallCommand(QString command, QString label,
                                                        int timeoutSeconds) {
  co_await core::bindTo(this);
  installLog = i18n::tr(u"system_executing", {{QStringLiteral("name"), label}}) + u'\n';
  // The first output replaces the executing line; every chunk after it is appended.
  auto output = std::make_shared<QString>();
  // The sink may be called after the controller is gone: the guarded pointer is then null and the
  // chunk is only collected. The buffer is shared, so it lives as long as the sink does.
  QPointer<ConnectorController> self(this);
  ProcessOutputSink sink = [self, output](const QString& chunk) {
    *output += chunk;
    if (self) self->installLog = *output;
  };
  QStringList arguments{QStringLiteral("-lc"), command};
  const ProcessOutcome outcome = co_await runner_->stream(
      QStringLiteral("bash"), std::move(arguments), timeoutSeconds * 1000, std::move(sink));
  // Tested before the general failure, so that a timeout gets the message naming its limit.
  if (outcome.timedOut()) {
    lastError = i18n::tr(u"system_install_timeout_seconds",
                         {{QStringLiteral("seconds"), QString::number(timeoutSeconds)}});
    co_return false;
  }
  if (!outcome.ok()) {
    lastError = outcome.error().message;
    co_return false;
  }
  if (outcome.value().exitCode == 0) {
    installLog = installLog.value() + u'\n' + i18n::tr(u"system_install_done_verifying") + u'\n';
    co_return true;
  }
  // The reason is worked out from what the command printed; the exit code plays no part in it.
  lastError = classifyInstallError(*output, label);
  co_return false;
}

// Clears the last error and the old log at the call itself, then hands on the task of
// runInstallCommand without waiting for it.
core::Task<bool> ConnectorController::installDependency(QString command) {
  lastError = QString();
  installLog = QString();
  return runInstallCommand(std::move(command), i18n::tr(u"system_install_dependency"),
                           kDependencyInstallSeconds);
}

core::Task<bool> ConnectorController::installConnectorPackage() {
  co_await core::bindTo(this);
  lastError = QString();
  installLog = QString();
  const bool installedNow = co_await runInstallCommand(
      QStringLiteral("npm install -g yorb-connector"), QStringLiteral("npm install yorb-connector"),
      kConnectorInstallSeconds);
  if (!installedNow) co_return false;
  // Updates `installed` after the package is in place. The result below speaks for the npm command
  // alone; whether the program is now found in PATH is read from `installed`.
  co_await checkInstalled();
  co_return true;
}

// The first match wins, so the order of the tests matters: output with both "EACCES" and "not
// found" is reported as a permission problem. Matching is done on a lower-cased copy, and the
// original is kept for the line shown to the user.
QString ConnectorController::classifyInstallError(const QString& output, const QString& label) {
  const QString lower = output.toLower();
  if (lower.contains(u"eacces") || lower.contains(u"permission denied"))
    return i18n::tr(u"system_permission_denied", {{QStringLiteral("cmd"), label}});
  if (lower.contains(u"enotfound") || lower.contains(u"network") || lower.contains(u"timeout"))
    return i18n::tr(u"system_network_failed");
  if (lower.contains(u"404") || lower.contains(u"not found"))
    return i18n::tr(u"system_package_not_found");
  if (lower.contains(u"enospc")) return i18n::tr(u"system_disk_full");
  QString last;
  const QStringList lines = output.trimmed().split(u'\n');
  // With no known pattern, the last line that is not blank is used, searched from the end.
  for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
    if (!it->trimmed().isEmpty()) {
      last = it->trimmed();
      break;
    }
  }
  // Reached when the command printed nothing or only blank space.
  if (last.isEmpty())
    return i18n::tr(u"system_operation_failed", {{QStringLiteral("name"), label}});
  // Counted in code points, so the cut does not split a surrogate pair. 100 of them are shown
  // whole; 101 become the first 100 and "...".
  if (text::codePointCount(last) <= kMaxErrorLine) return last;
  return text::codePointLeft(last, kMaxErrorLine).toString() + QStringLiteral("...");
}

// Runs `which` directly, not through the login shell. A run that fails or takes too long counts as
// no Homebrew, so callers fall back to their results without a command.
core::Task<bool> ConnectorController::hasHomebrew() {
  co_await core::bindTo(this);
  QStringList arguments{QStringLiteral("brew")};
  const ProcessOutcome outcome =
      co_await runner_->run(QStringLiteral("which"), std::move(arguments), kHomebrewCheckMs);
  co_return outcome.ok() && outcome.value().exitCode == 0;
}

// Without a package manager only the hint is offered: the application never runs an installer
// that it downloads and pipes into a shell.
core::Task<DependencyCheckResult> ConnectorController::nodeMissingResult() {
  co_await core::bindTo(this);
  const bool brew = co_await hasHomebrew();
  if (brew)
    co_return DependencyCheckResult{false, i18n::tr(u"system_node_not_found"),
                                    QStringLiteral("brew install node"), std::nullopt};
  co_return DependencyCheckResult{false, i18n::tr(u"system_node_no_brew"), std::nullopt,
                                  i18n::tr(u"system_install_brew_then_node")};
}

core::Task<DependencyCheckResult> ConnectorController::goMissingResult() {
  co_await core::bindTo(this);
  const bool brew = co_await hasHomebrew();
  if (brew)
    co_return DependencyCheckResult{false, i18n::tr(u"system_go_not_found"),
                                    QStringLiteral("brew install go"), std::nullopt};
  co_return DependencyCheckResult{false, i18n::tr(u"system_go_no_brew"), std::nullopt,
                                  i18n::tr(u"system_install_brew_then_go")};
}

// Picks the check by install method and changes no state of its own; the caller acts on the
// result. An unknown client and one installed by hand both pass, since there is nothing to test
// for them.
core::Task<DependencyCheckResult> ConnectorController::checkDependencies(QString clientId) {
  co_await core::bindTo(this);
  const AgentClientInstaller* installer = agentClientInstaller(clientId);
  if (!installer) co_return DependencyCheckResult::passed();
  switch (installer->method) {
  case InstallMethod::npm: {
    const DependencyCheckResult node = co_await checkNpmPrerequisites();
    co_return node;
  }
  case InstallMethod::go: {
    const ProcessOutcome go = co_await runShell(QStringLiteral("go version"));
    // A shell that could not run and a nonzero exit are treated alike here: both lead to the
    // missing-Go result.
    if (go.ok() && go.value().exitCode == 0) co_return DependencyCheckResult::passed();
    const DependencyCheckResult missing = co_await goMissingResult();
    co_return missing;
  }
  case InstallMethod::script: {
    const ProcessOutcome curl = co_await runShell(QStringLiteral("curl --version"));
    // No outcome from the shell gives a message without a command. When curl is absent, bash
    // itself still runs and exits with 127, so that case goes on to the last return, which offers
    // one.
    if (!curl.ok())
      co_return DependencyCheckResult{false, i18n::tr(u"system_curl_not_found"), std::nullopt,
                                      std::nullopt};
    if (curl.value().exitCode == 0) co_return DependencyCheckResult::passed();
    co_return DependencyCheckResult{false, i18n::tr(u"system_curl_not_found"),
                                    QStringLiteral("brew install curl"), std::nullopt};
  }
  case InstallMethod::manual:
    break;
  }
  co_return DependencyCheckResult::passed();
}

// Tests Node.js, then its version, then npm, and returns at the first that fails, so the user is
// told about one problem at a time.
core::Task<DependencyCheckResult> ConnectorController::checkNpmPrerequisites() {
  co_await core::bindTo(this);
  const ProcessOutcome node = co_await runShell(QStringLiteral("node --version"));
  if (!node.ok() || node.value().exitCode != 0) {
    const DependencyCheckResult missing = co_await nodeMissingResult();
    co_return missing;
  }
  const QString printed = node.value().standardOutput.trimmed();
  const QString low = i18n::tr(u"system_node_version_low", {{QStringLiteral("version"), printed}});
  // "v16.20.2" gives 16 and is too low; "v18.0.0" gives 18 and passes.
  if (majorVersion(printed) < 18) {
    const bool brew = co_await hasHomebrew();
    if (brew)
      co_return DependencyCheckResult{false, low, QStringLiteral("brew upgrade node"),
                                      std::nullopt};
    co_return DependencyCheckResult{false, low, std::nullopt,
                                    i18n::tr(u"system_node_upgrade_hint")};
  }
  const ProcessOutcome npm = co_await runShell(QStringLiteral("npm --version"));
  // Only a shell run without an outcome is reported as missing Node.js; an npm that exits with an
  // error gets its own message and hint below.
  if (!npm.ok()) {
    const DependencyCheckResult missing = co_await nodeMissingResult();
    co_return missing;
  }
  if (npm.value().exitCode == 0) co_return DependencyCheckResult::passed();
  co_return DependencyCheckResult{false, i18n::tr(u"system_npm_not_found"), std::nullopt,
                                  i18n::tr(u"system_npm_install_hint")};
}

// Runs the same commands as checkNpmPrerequisites but words its results differently, and its own
// failures carry no hint. A change to the required version has to be made in both.
core::Task<DependencyCheckResult> ConnectorController::checkNodeVersion() {
  co_await core::bindTo(this);
  const ProcessOutcome node = co_await runShell(QStringLiteral("node --version"));
  if (!node.ok() || node.value().exitCode != 0) {
    const DependencyCheckResult missing = co_await nodeMissingResult();
    co_return missing;
  }
  const QString printed = node.value().standardOutput.trimmed();
  if (majorVersion(printed) >= 18) {
    const ProcessOutcome npm = co_await runShell(QStringLiteral("npm --version"));
    if (!npm.ok()) {
      const DependencyCheckResult missing = co_await nodeMissingResult();
      co_return missing;
    }
    if (npm.value().exitCode == 0) co_return DependencyCheckResult::passed();
    co_return DependencyCheckResult{false, i18n::tr(u"system_npm_unavailable"), std::nullopt,
                                    std::nullopt};
  }
  const bool brew = co_await hasHomebrew();
  DependencyCheckResult low{
      false, i18n::tr(u"system_node_too_old", {{QStringLiteral("version"), printed}}), std::nullopt,
      std::nullopt};
  // Without Homebrew the result keeps only its message, with neither a command nor a hint.
  if (brew) low.fixCommand = QStringLiteral("brew upgrade node");
  co_return low;
}

} // namespace yorb::connector
