#pragma once

// The connection security page ("/agent/conn-security") over AgentConnectionsController: a header
// with the agent's name, the banned addresses with their unban buttons, and the recent connections
// with address, place, client, time span and state, each with a ban button (after a confirmation)
// unless its address is banned already. F5 (the desktop's pull to refresh) loads both lists again.
// The body is built again, once per turn of the event loop, when the controller's state changes.

#include "core/async/Task.h"

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QScrollArea;
class QTimer;

namespace yorb::agents {

class AgentConnectionsController;

class AgentConnectionsPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentConnectionsPage(AgentConnectionsController& controller, QWidget* parent = nullptr);

  AgentConnectionsController& controller() const { return controller_; }
  void rebuildNow();
  // Asks before banning the address; only a confirmation bans it.
  core::Task<void> confirmBan(QString address);

private:
  QWidget* buildBody();
  QWidget* buildList();

  AgentConnectionsController& controller_;
  QScrollArea* scroll_ = nullptr;
  QTimer* rebuild_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
