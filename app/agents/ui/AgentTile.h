#pragma once

// An agent of the agents tab as a tile: its avatar with the provider tag, presence dot and main
// badge, and its name; a tap, or a press held long enough to drag it onto another tile.

#include "records/Agent.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGui/qrgb.h>

#include <functional>

class QMimeData;
class QPainter;

namespace yorb::agents {

inline constexpr const char* kAgentMimeType = "application/x-yorb-agent-id";
// A dragged category: its id and its parent's id ("0" at the top level), one per line.
inline constexpr const char* kCategoryMimeType = "application/x-yorb-agent-category";

// The line that shows where a dragged agent or category would land.
inline constexpr QRgb kAgentInsertionBar = 0xFF2196F3;

// The id of the agent a drag carries; empty for any other drag.
QString agentDragId(const QMimeData* data);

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

} // namespace yorb::agents
