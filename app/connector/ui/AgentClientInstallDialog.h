#pragma once

// The install dialog of one coding-agent client: it checks the client's prerequisites, offers to
// install a missing one, asks the local connector to install the client and ends in done, drawing
// the phases of AgentClientInstallFlow.

#include "connector/AgentClientInstallFlow.h"
#include "core/async/Task.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace yorb::core {
class CircularProgressIndicator;
class IconView;
} // namespace yorb::core

namespace yorb::connector {

class ConnectorController;

// The dialog's install view: the phase icon, the message line, the progress bar, the error or
// prerequisite box and the phase's buttons. `close` closes the dialog (its done button).
class AgentClientInstallView : public QWidget {
  Q_OBJECT
public:
  AgentClientInstallView(AgentClientInstallFlow* flow, std::function<void()> close,
                         QWidget* parent = nullptr);

  AgentClientInstallFlow& flow() const { return *flow_; }

private:
  void refresh();

  AgentClientInstallFlow* flow_;
  std::function<void()> close_;
  core::IconView* icon_;
  core::CircularProgressIndicator* spinner_;
  QLabel* message_;
  QProgressBar* bar_;
  QWidget* errorBox_;
  QLabel* errorText_;
  QWidget* prerequisiteBox_;
  QLabel* prerequisiteText_;
  QPushButton* start_;
  QPushButton* cancel_;
  QPushButton* installPrerequisites_;
  QPushButton* recheck_;
  QPushButton* leaveError_;
  QPushButton* retry_;
  QPushButton* done_;
  std::vector<QPropertyNotifier> notifiers_;
};

// Opens the dialog for the client type `clientId` shown as `label`; it ends when the dialog
// closes. `onInstalled` runs once after a successful install while the dialog is still shown.
core::Task<void> showAgentClientInstallDialog(const QWidget* context,
                                              ConnectorController* controller, QString clientId,
                                              QString label, std::function<void()> onInstalled);
// The same on any steps (tests hand in their own).
core::Task<void> showAgentClientInstallDialog(const QWidget* context, AgentClientInstallSteps steps,
                                              QString clientId, QString label,
                                              std::function<void()> onInstalled);

} // namespace yorb::connector
