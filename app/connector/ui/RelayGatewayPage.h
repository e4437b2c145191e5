#pragma once

// RelayGatewayPage: the relay gateway screen. The wallet's balance card with the top-up button,
// then three inner tabs: the relay settings (default model, model map, and the local agents'
// relay switches), the ledger of charges and the credited top-ups. The refresh action
// (the desktop's pull-to-refresh) reloads everything.

#include "connector/relay/RelayGatewayPageState.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::connector {

class ConnectorController;
class GatewayRelayService;
class RelayAgentSection;

// One label of the inner tab bar: the primary colour and an underline when selected.
class RelayTabButton : public QAbstractButton {
  Q_OBJECT
public:
  RelayTabButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
};

// One row of the ledger or the top-ups: title, subtitle and the amount at the end.
class RelayAmountRow : public QWidget {
  Q_OBJECT
public:
  RelayAmountRow(const QString& title, const QString& subtitle, const QString& amount,
                 QColor amountColor, QWidget* parent = nullptr);
  QString title() const { return title_; }
  QString amount() const { return amount_; }
  QColor amountColor() const { return color_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString title_;
  QString subtitle_;
  QString amount_;
  QColor color_;
};

// One entry of the model map: client name, an arrow, the target in bold, its price line, delete.
class RelayMappingRow : public QWidget {
  Q_OBJECT
public:
  RelayMappingRow(const QString& client, const QString& target, const QString& priceLine,
                  QWidget* parent = nullptr);
  QString client() const { return client_; }
  QString target() const { return target_; }
  core::IconButton* deleteButton() const { return delete_; }
  QSize sizeHint() const override;

Q_SIGNALS:
  void deleteRequested(const QString& client);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString client_;
  QString target_;
  QString price_;
  core::IconButton* delete_;
};

class RelayGatewayPage : public QWidget {
  Q_OBJECT
public:
  // Starts the full load at once. `connector` may be null (the agent section then counts the
  // connector as offline).
  RelayGatewayPage(GatewayRelayService* service, ConnectorController* connector, bool active = true,
                   QWidget* parent = nullptr);
  // The registered services (created on first use).
  static RelayGatewayPage* create(core::ServiceRegistry& registry, bool active = true,
                                  QWidget* parent = nullptr);

  RelayGatewayPageState& state() const { return *state_; }
  // The system page shows this page (true) or another tab.
  void setActive(bool active) { state_->setActive(active); }

  core::Task<void> loadAll() { return state_->loadAll(); }
  core::Task<std::optional<QString>> pickRelayModel(QString title);
  core::Task<void> changeDefaultModel();
  core::Task<void> addMapping();
  core::Task<void> openTopup();

  QList<RelayTabButton*> tabButtons() const { return tabs_; }
  QStackedWidget* tabStack() const { return stack_; }
  QPushButton* topupButton() const { return topup_; }
  core::IconButton* refreshButton() const { return refresh_; }
  QLabel* balanceLabel() const { return balance_; }
  QPushButton* changeDefaultButton() const { return changeDefault_; }
  QPushButton* addMappingButton() const { return addMapping_; }
  QList<RelayMappingRow*> mappingRows() const;
  QList<RelayAmountRow*> ledgerRows() const;
  QList<RelayAmountRow*> topupRows() const;
  // The local agents' relay switches.
  RelayAgentSection* agentSection() const { return agentSection_; }
  // The message an empty tab shows, or empty.
  QString emptyMessage(int tab) const;

private:
  QWidget* buildBalanceCard();
  void showBalance();
  void rebuildSettings();
  void rebuildLedger();
  void rebuildTopups();
  QScrollArea* tabScroll(const QString& name);
  void setTabContent(int tab, QWidget* content);
  QWidget* emptyView(const QString& message);
  void applyBackground();

  RelayGatewayPageState* state_;
  QLabel* balance_ = nullptr;
  core::CircularProgressIndicator* balanceSpinner_ = nullptr;
  QPushButton* topup_ = nullptr;
  core::IconButton* refresh_ = nullptr;
  QList<RelayTabButton*> tabs_;
  QStackedWidget* stack_ = nullptr;
  QList<QScrollArea*> scrolls_;
  QPushButton* changeDefault_ = nullptr;
  QPushButton* addMapping_ = nullptr;
  RelayAgentSection* agentSection_ = nullptr;
  // Where the settings list was scrolled to before it was built anew.
  int keptSettingsScroll_ = 0;
};

// The page as a route of its own ("/system/relay-gateway"): an app bar above it.
class RelayGatewayRoutePage : public QWidget {
  Q_OBJECT
public:
  explicit RelayGatewayRoutePage(core::ServiceRegistry& registry, QWidget* parent = nullptr);
  RelayGatewayPage* page() const { return page_; }

private:
  RelayGatewayPage* page_;
};

} // namespace yorb::connector
