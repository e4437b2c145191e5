#pragma once

// The agent setup page ("/agent/setup") over AgentSetupController: what to do right after an
// agent was created. An agent-API agent gets its connection status, its credentials with copy
// buttons and the install task for the chosen agent client; every other agent a ready card. The
// bottom bar opens the chat (or checks the connection), the full configuration, or leaves. The
// body is built again, once per turn of the event loop, when the controller's state changes.

#include <QProperty>
#include <QWidget>

#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace yorb::agents {

class AgentSetupController;

class AgentSetupPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentSetupPage(AgentSetupController& controller, QWidget* parent = nullptr);

  AgentSetupController& controller() const { return controller_; }
  void rebuildNow();
  // The install-type sheet; the tapped row's type goes to selectInstallType.
  void pickInstallType();

private:
  QWidget* buildBody();
  QWidget* buildActions();

  AgentSetupController& controller_;
  QScrollArea* scroll_ = nullptr;
  QWidget* actionsHost_ = nullptr;
  QTimer* rebuild_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
