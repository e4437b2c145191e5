#pragma once

// What the relay gateway page shows and does, without its widgets: the full load of the wallet,
// ledger, top-ups, models, settings and agents; the inner tab with its refreshes; the settings'
// saves; the local agents' relay switches; and the payment page's opening. Results arrive only
// while the state lives (it lives with its page). Toasts go through the toast sink.

#include "connector/relay/GatewayRelayRecords.h"
#include "core/async/Task.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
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
  ConnectorController* connector() const { return connector_; }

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

  // --- the local agents' relay switches; every change of these announces agentsChanged ---
  // The agents with an enable, disable or model change under way, by agent id (two agents may
  // share a name).
  const QSet<QString>& busyAgents() const { return busyAgents_; }
  bool isBusy(const GatewayAgent& agent) const { return busyAgents_.contains(agent.agentId); }
  // Models picked here per agent id, not yet confirmed by a successful enable.
  const QHash<QString, QString>& pickedModels() const { return pickedModels_; }
  bool refreshingAgents() const { return refreshingAgents_; }
  // The connector's name of the agent, which its relay endpoints address.
  std::optional<QString> localNameFor(const GatewayAgent& agent) const;
  // The connector's relay list or its agent list did not arrive.
  bool connectorOffline() const;
  bool relayOn(const GatewayAgent& agent) const;
  // The picked model, else the agent's relay model, else the settings' default model.
  QString currentModelFor(const GatewayAgent& agent) const;

  // The page's model picker: a model name, or none when dismissed. Without one every pick is
  // dismissed.
  using ModelPicker = std::function<core::Task<std::optional<QString>>(QString title)>;
  void setModelPicker(ModelPicker picker) { pickModel_ = std::move(picker); }

  // The eight loads together; not single-flight: each completion stores what it received.
  core::Task<void> loadAll();
  core::Task<void> reloadLedger();
  core::Task<void> reloadTopups();

  // The gateway's agents and the connector's two lists again; one refresh at a time.
  core::Task<void> refreshRelayAgents();
  // The switch of a row; a success reloads the page.
  core::Task<void> toggleAgentRelay(GatewayAgent agent, bool on);
  // The model line of a row: with the relay off only the choice is kept; with it on the relay is
  // issued again for the new model and the page reloads.
  core::Task<void> changeAgentModel(GatewayAgent agent, std::optional<QString> localName,
                                    bool relayOn);
  // True when the relay is on (or off) afterwards. Each failure shows one toast; a request
  // outlives a closed page and still shows its toast, but changes nothing more.
  core::Task<bool> enableRelay(GatewayAgent agent, QString localName, bool reissue = false);
  core::Task<bool> enableRelayViaToggle(GatewayAgent agent, QString localName,
                                        std::optional<QString> model, bool reissue);
  core::Task<bool> enableRelayViaCredential(GatewayAgent agent, QString localName,
                                            std::optional<QString> model, bool reissue);
  core::Task<bool> disableRelay(GatewayAgent agent, QString localName);

  // The inner tab the user selected: a change refreshes what that tab shows (the settings tab
  // its agents).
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
  // The agents, the connector's lists or the switches' own state.
  void agentsChanged();
  void tabChanged(int index);

private:
  core::Task<bool> enableRelayThrough(bool toggle, GatewayAgent agent, QString localName,
                                      std::optional<QString> model, bool reissue);
  void setPageLoading(bool loading);
  // Stores the three lists, the gateway's agents filtered as the section shows them.
  void storeRelayAgents(QList<GatewayAgent> agents, std::optional<QSet<QString>> relayNames,
                        std::optional<QList<http::Json>> localAgents);
  void setBusy(const QString& agentId, bool busy);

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
  QSet<QString> busyAgents_;
  QHash<QString, QString> pickedModels_;
  bool refreshingAgents_ = false;
  ModelPicker pickModel_;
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
