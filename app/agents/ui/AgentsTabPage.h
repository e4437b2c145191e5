#pragma once

// The agents tab of the home shell: every agent of the user (own, then shared) as tiles, grouped
// into the category tree or by the host each agent runs on. The app bar switches the view, opens
// category management, reloads (also F5) and offers the two ways to add an agent. A tap opens the
// agent's action sheet; a press held for 500 ms drags the agent onto another tile (to take its
// place) or onto a section without child categories (to move into it). Sections are rebuilt only
// when the lists or the view change; presence repaints the tiles' dots alone.

#include "agents/AgentsTabController.h"
#include "agents/AgentsTabSections.h"
#include "agents/ui/AgentQuickEntryButton.h"
#include "agents/ui/AgentTile.h"
#include "core/async/Task.h"
#include "records/Agent.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace yorb::core {
class FeatureFlagService;
class ServiceRegistry;
class IconButton;
} // namespace yorb::core

namespace yorb::agents {

class AgentsTabPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentsTabPage(core::ServiceRegistry& registry, QWidget* parent = nullptr);
  ~AgentsTabPage() override;

  AgentsTabController* controller() const { return controller_; }
  QList<AgentTile*> tiles() const;
  // How many times the sections were built.
  int rebuilds() const { return rebuilds_; }
  core::IconButton* viewSwitch() const { return viewSwitch_; }
  core::IconButton* refreshButton() const { return refresh_; }
  void rebuild();
  void refreshPresence();
  void openActionSheet(const Agent& agent);
  // Opens the share sheet of an own agent-API agent.
  std::function<void(const Agent&)> onShare;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  core::Task<void> runActionSheet(Agent agent);
  void runReload();
  QWidget* buildBody();
  QWidget* buildTiles(const QList<Agent>& agents, const QString& categoryId, bool voiceShort,
                      int gap, QWidget* parent);
  std::optional<Agent> agentById(const QString& id) const;
  void dropOnTile(const QString& draggedId, const QString& categoryId, int index);
  void dropOnSection(const QString& draggedId, const QString& categoryId);
  QList<AgentsCategorySection> categorySections() const;
  void dropCategory(const QString& targetId, const QString& draggedId, const QString& parentId);

  QPointer<AgentsTabController> controller_;
  QPointer<core::FeatureFlagService> flags_;
  core::IconButton* viewSwitch_;
  core::IconButton* refresh_;
  QScrollArea* scroll_;
  int scrollByMode_[2] = {0, 0};
  int shownMode_ = -1;
  int rebuilds_ = 0;
  QTimer later_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
