#pragma once

// The system page, the home shell's sixth tab: status (the connector panel), settings (the
// instances settings, which the application builds) and providers (the relay gateway page, told
// whether its tab is the selected one).

#include "connector/ui/AgentPanel.h"

#include <QList>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace yorb::connector {

class ConnectorController;
class ConnectorPanel;
class RelayGatewayPage;
class RelayTabButton;

class SystemPage : public QWidget {
  Q_OBJECT
public:
  static constexpr int kStatusTab = 0;
  static constexpr int kSettingsTab = 1;
  static constexpr int kProvidersTab = 2;

  struct Tabs {
    ConnectorController* controller = nullptr;
    AgentPanelActions agentActions;
    // The settings tab's page.
    std::function<QWidget*(QWidget* parent)> settingsPage;
    // The providers tab's page, built inactive.
    std::function<RelayGatewayPage*(QWidget* parent)> providersPage;
  };
  explicit SystemPage(Tabs tabs, QWidget* parent = nullptr);

  int selectedIndex() const { return selected_; }
  void selectTab(int index);
  ConnectorPanel* connectorPanel() const { return panel_; }
  QWidget* settingsPage() const { return settings_; }
  RelayGatewayPage* providersPage() const { return providers_; }
  QList<RelayTabButton*> tabButtons() const { return tabButtons_; }

private:
  void applyBackground();

  int selected_ = kStatusTab;
  QWidget* bar_;
  QStackedWidget* stack_;
  QList<RelayTabButton*> tabButtons_;
  ConnectorPanel* panel_;
  QWidget* settings_ = nullptr;
  RelayGatewayPage* providers_ = nullptr;
};

} // namespace yorb::connector
