#pragma once

// The home shell's agent strip: the strip form of the agent panel above the pages, shown while the
// home controller's agent toolbar switch is on. Also what the agent panel asks of the application
// (the service side of adding an agent, and opening its chat), for every panel the shell builds.

#include "connector/ui/AgentPanel.h"

#include <QPropertyNotifier>
#include <QWidget>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::startup {

class HomeController;

// The service side of adding a local agent: the registry's agent service and relay gateway, and
// the agent-API endpoint of the signed-in region.
connector::LocalAgentAddServices localAgentAddServices(core::ServiceRegistry& registry);
// That, and the agent's private chat, for every agent panel.
connector::AgentPanelActions agentPanelActions(core::ServiceRegistry& registry);

class HomeShellAgentStrip : public QWidget {
  Q_OBJECT
public:
  HomeShellAgentStrip(HomeController& home, connector::ConnectorController* controller,
                      core::ServiceRegistry& registry, QWidget* parent = nullptr);

  connector::AgentPanel* panel() const { return panel_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  connector::AgentPanel* panel_;
  QPropertyNotifier switchNotifier_;
};

} // namespace yorb::startup
