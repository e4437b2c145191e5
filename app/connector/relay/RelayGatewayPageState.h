#pragma once

// What the relay gateway page shows and does, without its widgets: the full load of the wallet,
// ledger, top-ups, models, settings and agents; the inner tab with its refreshes; the settings'
// saves; and the payment page's opening. Results arrive only while the state lives (it lives with
// its page). Toasts go through the toast sink.

#include "connector/relay/GatewayRelayRecords.h"
#include "core/async/Task.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

namespace yorb::connector {

class ConnectorController;
class GatewayRelayService;

class RelayGatewayPageState : public QObject {
  Q_OBJECT
public:
  enum Tab { settingsTab = 0, ledgerTab = 1, topupsTab = 2 };

  // `connector` may be null: the connector's two lists then count as not answered.
  RelayGatewayPageState(GatewayRelayService* service, ConnectorController* connector,
                        QObject* parent = nullptr);

  GatewayRelayService* service() const { return service_; }

  int lastTab() const { return lastTab_; }
  bool pageLoading() const { return pageLoading_; }
  bool isActive() const { return active_; }
  const std::optional<GatewayWallet>& wallet() const { return wallet_; }
  // "$" and the balance as received; "$0" without a wallet.
  QString balanceText() const;
  const QList<GatewayLedgerEntry>& ledger() const { return ledger_; }
  const QList<GatewayTopup>& topups() const { return topups_; }
  const QList<GatewayModel>& gatewayModels() const { return gatewayModels_; }
  const std::optional<GatewayRelaySettings>& relaySettings() const { return relaySettings_; }
  // The gateway's supported agents, only those the connector knows when it answered.
  const QList<GatewayAgent>& gatewayAgents() const { return gatewayAgents_; }
  const std::optional<QSet<QString>>& relayAgentNames() const { return relayAgentNames_; }
  const std::optional<QHash<QString, QString>>& localAgentNames() const { return localAgentNames_; }

  // The eight loads together; not single-flight: each completion stores what it received.
  core::Task<void> loadAll();
  core::Task<void> reloadLedger();
  core::Task<void> reloadTopups();

  // The inner tab the user selected: a change refreshes what that tab shows.
  void selectTab(int index);
  // The system page shows the page (true) or another tab (false); turning true refreshes the
  // agents and the list of the selected tab.
  void setActive(bool active);

  // Saves with the gateway; a missing part keeps the current one. Nothing without settings. True
  // when the gateway confirmed (the shown settings are then what was saved).
  core::Task<bool> saveSettings(std::optional<QString> defaultModel,
                                std::optional<GatewayModelMap> modelMap);
  // The picker's choice; none or the current default sends nothing.
  core::Task<void> changeDefaultModelTo(std::optional<QString> picked);
  core::Task<void> addMapping(QString clientModel, QString targetModel);
  core::Task<void> deleteMapping(QString clientModel);

  // Opens a payment page in the browser: only http and https, with a toast for each outcome.
  static void openPayUrl(const QString& url);

Q_SIGNALS:
  void loadingChanged();
  void walletChanged();
  void ledgerChanged();
  void topupsChanged();
  // The models or the settings.
  void settingsChanged();
  void agentsChanged();
  void tabChanged(int index);
  // The agent section's own refresh (its relay switches) is wanted.
  void relayAgentsRefreshRequested();

private:
  void setPageLoading(bool loading);

  GatewayRelayService* service_;
  ConnectorController* connector_;
  int lastTab_ = settingsTab;
  bool active_ = true;
  bool pageLoading_ = true;
  std::optional<GatewayWallet> wallet_;
  QList<GatewayLedgerEntry> ledger_;
  QList<GatewayTopup> topups_;
  QList<GatewayModel> gatewayModels_;
  std::optional<GatewayRelaySettings> relaySettings_;
  QList<GatewayAgent> gatewayAgents_;
  std::optional<QSet<QString>> relayAgentNames_;
  std::optional<QHash<QString, QString>> localAgentNames_;
};

// The connector's agents by id: one entry for each whose "agentId" and "name" have a non-empty
// text form, a later one winning.
QHash<QString, QString> localAgentNamesFrom(const QList<http::Json>& agents);

// The top-up dialog's state: the channel, whether an order is being created, and the submit.
class TopupFormState : public QObject {
  Q_OBJECT
public:
  explicit TopupFormState(GatewayRelayService* service, QObject* parent = nullptr);

  int channelIndex() const { return channelIndex_; }
  void selectChannel(int index);
  bool submitting() const { return submitting_; }

  // Checks the trimmed amount (a refusal is a toast and none), then creates the order. An order
  // without a pay URL, or none, is a toast and none; the form stays as it was.
  core::Task<std::optional<GatewayTopupOrder>> submit(QString amountText);

Q_SIGNALS:
  void channelChanged(int index);
  void submittingChanged(bool submitting);

private:
  void setSubmitting(bool submitting);

  GatewayRelayService* service_;
  int channelIndex_ = 0;
  bool submitting_ = false;
};

} // namespace yorb::connector
