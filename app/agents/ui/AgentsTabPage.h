#pragma once

// The agents tab of the home shell: every agent of the user (own, then shared) as tiles, grouped
// into the category tree or by the host each agent runs on. The app bar switches the view, opens
// category management, reloads (also F5) and offers the two ways to add an agent. A tap opens the
// agent's action sheet; a press held for 500 ms drags the agent onto another tile (to take its
// place) or onto a section without child categories (to move into it). Sections are rebuilt only
// when the lists or the view change; presence repaints the tiles' dots alone.

#include "agents/AgentsTabController.h"
#include "agents/AgentsTabSections.h"
#include "core/async/Task.h"
#include "records/Agent.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QMimeData;
class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace yorb::core {
class FeatureFlagService;
class ServiceRegistry;
class IconButton;
} // namespace yorb::core

namespace yorb::agents {

inline constexpr const char* kAgentMimeType = "application/x-yorb-agent-id";
// A dragged category: its id and its parent's id ("0" at the top level), one per line.
inline constexpr const char* kCategoryMimeType = "application/x-yorb-agent-category";

// One agent of the tab: the 64-pixel avatar with the provider tag (and, for agent-API agents, the
// presence dot) and the main badge, the name under it. A tap or a held press; a drop target for
// other agents.
class AgentTile : public QWidget {
  Q_OBJECT
public:
  AgentTile(Agent agent, int index, bool online, QString providerLabel, QWidget* parent = nullptr);

  const Agent& agent() const { return agent_; }
  int index() const { return index_; }
  bool online() const { return online_; }
  const QString& providerLabel() const { return providerLabel_; }
  bool showsInsertionBar() const { return hovered_; }
  // Repaints the dot only.
  void setOnline(bool online);
  // The provider tag (with the presence dot) and the main badge, over the avatar.
  void paintOverlay(QPainter& p);

  std::function<void()> onTap;
  // The id of the agent dropped on this tile, and this tile's index.
  std::function<void(const QString& agentId, int index)> onReorder;

  static constexpr int kHoldMs = 500;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool accepts(const QMimeData* data) const;
  void startDrag();

  Agent agent_;
  int index_;
  bool online_;
  QString providerLabel_;
  bool hovered_ = false;
  bool dragging_ = false;
  bool pressed_ = false;
  QTimer hold_;
  QWidget* overlay_;
};

// The filled "quick add agent" button (at most 66 % of the window wide) that starts the quick
// agent setup; under the conversation list and in the agents tab's empty state.
class AgentQuickEntryButton : public QPushButton {
  Q_OBJECT
public:
  // `controller` is asked at each press: the tab's controller may come after the button.
  AgentQuickEntryButton(std::function<AgentsTabController*()> controller,
                        QWidget* parent = nullptr);
  QSize sizeHint() const override;

private:
  std::function<AgentsTabController*()> controller_;
};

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
