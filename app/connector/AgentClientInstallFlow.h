#pragma once

// The steps of installing one coding-agent client through the local connector, as the install
// dialog shows them: check the prerequisites, offer to install a missing one, ask the connector to
// install the client, then refresh the probes. Every start, prerequisite install and cancel raises
// a run counter; a step applies its result only while the dialog is shown and the counter still
// has the value it had when the step began, so a cancel or a newer start discards older results.

#include "connector/local/ConnectorResults.h"
#include "core/async/Task.h"
#include "core/enums/EnumText.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::connector {

class ConnectorController;

YORB_ENUM(AgentClientInstallPhase, idle, checking, prerequisiteMissing, installingPrereq,
          installing, done, error)

// What the flow asks of the connector controller; tests hand in their own.
struct AgentClientInstallSteps {
  std::function<core::Task<DependencyCheckResult>(QString clientId)> checkDependencies;
  std::function<core::Task<bool>(QString clientId)> installAgentClient;
  std::function<core::Task<bool>(QString command)> installDependency;
  std::function<core::Task<void>()> probeAllFresh;
  std::function<QString()> lastError;

  // The controller's operations; once it is gone every step fails.
  static AgentClientInstallSteps of(ConnectorController* controller);
};

class AgentClientInstallFlow : public QObject {
  Q_OBJECT
public:
  AgentClientInstallFlow(AgentClientInstallSteps steps, QString clientId, QString label,
                         QObject* parent = nullptr);

  core::Observable<AgentClientInstallPhase> phase{AgentClientInstallPhase::idle};
  core::Observable<QString> message;
  core::Observable<qreal> progress{0}; // 0 to 1; 0 shows indeterminate indicators
  core::Observable<QString> detail;    // an error, or a missing prerequisite's command or hint

  // Called once after a successful install while the dialog is still shown.
  std::function<void()> onInstalled;

  const QString& clientId() const { return clientId_; }
  const QString& label() const { return label_; }
  int runCounter() const { return runCounter_; }
  const std::optional<DependencyCheckResult>& lastCheck() const { return lastCheck_; }
  bool isShown() const { return shown_; }

  // The message line: in idle the ready text with the label, else the message.
  QString shownMessage() const;
  // In prerequisiteMissing: the last check offers a command to install what is missing.
  bool offersPrerequisiteInstall() const;

  core::Task<void> startInstall();
  core::Task<void> installPrerequisites();
  void cancel();
  // The error's cancel: back to idle; the counter, the progress and the last check stay.
  void leaveError();
  // The dialog is gone: steps still running change nothing from now on.
  void close();

private:
  bool current(int run) const { return shown_ && runCounter_ == run; }

  AgentClientInstallSteps steps_;
  QString clientId_;
  QString label_;
  int runCounter_ = 0;
  std::optional<DependencyCheckResult> lastCheck_;
  bool shown_ = true;
};

} // namespace yorb::connector
