#pragma once

// The share sheet of an own agent-API agent: to whom it is shared (each with a revoke button),
// and an add button that opens a picker over the friends it is not shared with yet.

#include "agents/AgentShareController.h"
#include "core/async/Task.h"
#include "records/Agent.h"

#include <QPropertyNotifier>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace yorb::agents {

class AgentService;

class AgentShareSheet : public QWidget {
  Q_OBJECT
public:
  AgentShareSheet(Agent agent, AgentService* agents, AgentShareDirectory directory,
                  QWidget* parent = nullptr);
  ~AgentShareSheet() override;

  AgentShareController* controller() const { return controller_; }
  void openFriendPicker();

private:
  core::Task<void> runFriendPicker();
  void rebuild();

  AgentShareController* controller_;
  QVBoxLayout* list_;
  QWidget* addButton_;
  std::vector<QPropertyNotifier> notifiers_;
};

// Opens the share sheet over `context`'s window; completes when it has closed.
core::Task<void> openAgentShareSheet(const QWidget* context, Agent agent, AgentService* agents,
                                     AgentShareDirectory directory);

// The friend picker: completes with the chosen friend's user id, none when dismissed.
core::Task<std::optional<QString>> chooseShareFriend(const QWidget* context,
                                                     QList<contacts::Friend> candidates);

} // namespace yorb::agents
