#pragma once

// The system page's status tab: the local connector's status card, the actions card (install,
// start or upgrade, only while there is one to offer), the report of an install started here
// and the agent panel in its panel form.
// It draws a ConnectorPanelState and updates the rows in place when it changes.

#include "connector/ConnectorPanelState.h"
#include "connector/ui/AgentPanel.h"
#include "core/theme/AppIcons.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
class TimerSource;
} // namespace yorb::core

namespace yorb::connector {

class ConnectorController;
class ConnectorInstallReport;

// The actions card's full-width filled button; while busy it is disabled and a small spinner
// takes the icon's place.
class ConnectorActionButton : public QPushButton {
  Q_OBJECT
public:
  ConnectorActionButton(const QString& label, theme::AppIcon icon, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

protected:
  bool event(QEvent* event) override;

private:
  void restyle();

  theme::AppIcon icon_;
  bool busy_ = false;
  core::CircularProgressIndicator* spinner_;
};

class ConnectorPanel : public QWidget {
  Q_OBJECT
public:
  ConnectorPanel(ConnectorController* controller, AgentPanelActions actions,
                 std::function<QDateTime()> clock = {}, core::TimerSource* timers = nullptr,
                 QWidget* parent = nullptr);

  ConnectorPanelState& state() const { return *state_; }
  AgentPanel* agentPanel() const { return agents_; }
  core::IconButton* refreshButton() const { return refresh_; }
  QLabel* statusText() const { return statusText_; }
  QWidget* actionsCard() const { return actionsCard_; }
  // The output of an install started here, and the reason when it failed.
  ConnectorInstallReport* installReport() const { return report_; }
  // The buttons of the actions card now shown, in order.
  QList<ConnectorActionButton*> actionButtons() const;
  // The queued-upgrade hint, or null when it is not shown.
  QWidget* queuedHint() const;
  // The info rows as shown: label and value.
  QList<ConnectorInfoRow> shownInfoRows() const;

private:
  void showState();
  void showStatus();
  void showInfoRows();
  void showActions();
  QWidget* buildAction(ConnectorPanelAction action);

  ConnectorPanelState* state_;
  QWidget* dot_;
  QLabel* statusText_;
  core::IconButton* refresh_;
  QWidget* infoBox_;
  QVBoxLayout* infoColumn_;
  QList<QPair<QLabel*, QLabel*>> infoLabels_;
  QWidget* actionsCard_;
  QVBoxLayout* actionsColumn_;
  QList<ConnectorPanelAction> shownActions_;
  QString shownLatest_;
  QList<QWidget*> actionWidgets_;
  ConnectorInstallReport* report_;
  AgentPanel* agents_;
};

} // namespace yorb::connector
