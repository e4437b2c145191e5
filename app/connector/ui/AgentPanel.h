#pragma once

// The coding-agent clients the local connector knows, one chip per client type: a card of chips
// on the system page, or a thin strip of icon chips above the home shell's pages. A chip opens the
// client type dialog (deployed agents with their probe details, restart, remove, install, add).
// Both forms follow the controller's agents, probes, installed clients, probing and running.

#include "connector/AgentClientGroups.h"
#include "connector/LocalAgentAdding.h"
#include "core/async/Task.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace yorb::theme {
class Theme;
}
namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
} // namespace yorb::core

namespace yorb::connector {

class ConnectorController;
class RelayWrapRow;

// What the panel asks of the rest of the application; unset entries do nothing.
struct AgentPanelActions {
  // The service side of adding a local agent, taken when an add starts.
  std::function<LocalAgentAddServices()> services;
  // Opens the new agent's private chat (forgetting the kept session lists first); does not wait
  // for the chat to close.
  std::function<core::Task<void>(QString agentId, QString name)> openChat;
  // Milliseconds since the epoch (the system clock when unset).
  std::function<qint64()> nowMs;
};

// A client type's icon in a square `box`: a tinted one in the on-surface colour; a framed one on a
// circle of the surface colour, drawn at 0.62 of the box.
void paintAgentClientIcon(QPainter& painter, const QRectF& box, const AgentClientType& type,
                          const theme::Theme& theme, bool framed);

// A round icon of a client type, `size` square.
class AgentClientIconView : public QWidget {
  Q_OBJECT
public:
  AgentClientIconView(AgentClientType type, int size, bool framed, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  AgentClientType type_;
  int size_;
  bool framed_;
};

// The panel form's chip: framed icon, status dot, label and subtitle.
class AgentPanelChip : public QAbstractButton {
  Q_OBJECT
public:
  AgentPanelChip(AgentClientGroup group, QString subtitle, QWidget* parent = nullptr);
  const AgentClientGroup& group() const { return group_; }
  const QString& subtitle() const { return subtitle_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  AgentClientGroup group_;
  QString subtitle_;
  bool hovered_ = false;
};

// The strip form's chip: a 40 px square with the icon and, with probes, the count badge.
class AgentStripChip : public QAbstractButton {
  Q_OBJECT
public:
  explicit AgentStripChip(AgentClientGroup group, QWidget* parent = nullptr);
  const AgentClientGroup& group() const { return group_; }
  // The badge's text, empty without probes.
  QString badgeText() const;
  int badgePointSize() const;
  QSize sizeHint() const override { return {40, 40}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  AgentClientGroup group_;
  bool hovered_ = false;
};

class AgentPanel : public QWidget {
  Q_OBJECT
public:
  AgentPanel(ConnectorController* controller, bool asStrip, AgentPanelActions actions = {},
             QWidget* parent = nullptr);
  ~AgentPanel() override;

  bool asStrip() const { return asStrip_; }
  bool creating() const { return creating_; }
  ConnectorController* controller() const;
  const QList<AgentClientGroup>& groups() const { return groups_; }
  // The chips in table order (panel or strip chips).
  QList<QAbstractButton*> chips() const { return chips_; }
  core::IconButton* reprobeButton() const { return reprobe_; }

  QList<json::Json> deployedAgentsOfType(const QString& typeId) const;
  QList<ConnectorAgentProbe> probesOfType(const QString& typeId) const;
  std::optional<ConnectorInstalledClient> installedClientOfType(const QString& typeId) const;
  QString defaultAgentName(const QString& typeId) const;

  // The client type dialog; completes when it and what it led to (install, add) are done.
  core::Task<void> openClientTypeDialog(AgentClientType type);
  // The add agent dialog of a type; a confirmed name runs addLocalAgent.
  core::Task<void> openAddAgentDialog(AgentClientType type);
  core::Task<void> addLocalAgent(QString name, QString typeId);
  core::Task<void> confirmRemoveAgent(QString name);

Q_SIGNALS:
  void creatingChanged(bool creating);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void rebuild();
  void rebuildPanel();
  void rebuildStrip();
  void setCreating(bool creating);
  QWidget* buildHeader();

  QPointer<ConnectorController> controller_;
  bool asStrip_;
  AgentPanelActions actions_;
  bool creating_ = false;
  QList<AgentClientGroup> groups_;
  QList<QAbstractButton*> chips_;
  std::vector<QPropertyNotifier> notifiers_;

  // panel form
  QVBoxLayout* column_ = nullptr;
  QLabel* emptyLine_ = nullptr;
  RelayWrapRow* chipRow_ = nullptr;
  core::IconButton* reprobe_ = nullptr;
  core::CircularProgressIndicator* spinner_ = nullptr;
  // strip form
  QScrollArea* scroll_ = nullptr;
  QWidget* stripRow_ = nullptr;
  QHBoxLayout* stripLayout_ = nullptr;
};

} // namespace yorb::connector
