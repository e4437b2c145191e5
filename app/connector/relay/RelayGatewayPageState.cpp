#include "connector/relay/RelayGatewayPageState.h"

#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayGatewayFormat.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/links/LinkOpener.h"
#include "core/toast/ToastSink.h"

#include <QUrl>

namespace yorb::connector {

namespace {

// The connector's lists, or none without a connector.
core::Task<std::optional<QSet<QString>>> relayNamesOf(ConnectorController* connector) {
  if (!connector) co_return std::nullopt;
  co_return co_await connector->listRelayAgents();
}

core::Task<std::optional<QList<http::Json>>> localAgentsOf(ConnectorController* connector) {
  if (!connector) co_return std::nullopt;
  co_return co_await connector->listLocalAgents();
}

} // namespace

QHash<QString, QString> localAgentNamesFrom(const QList<http::Json>& agents) {
  QHash<QString, QString> names;
  for (const http::Json& agent : agents) {
    const QString id = json::textForm(json::field(agent, "agentId"));
    const QString name = json::textForm(json::field(agent, "name"));
    if (!id.isEmpty() && !name.isEmpty()) names.insert(id, name);
  }
  return names;
}

RelayGatewayPageState::RelayGatewayPageState(GatewayRelayService* service,
                                             ConnectorController* connector, QObject* parent)
    : QObject(parent), service_(service), connector_(connector) {}

QString RelayGatewayPageState::balanceText() const {
  return u'$' + (wallet_ ? wallet_->balance : QStringLiteral("0"));
}

void RelayGatewayPageState::setPageLoading(bool loading) {
  if (pageLoading_ == loading) return;
  pageLoading_ = loading;
  Q_EMIT loadingChanged();
}

core::Task<void> RelayGatewayPageState::loadAll() {
  co_await core::bindTo(this);
  setPageLoading(true);
  // All eight start before the first is awaited.
  core::Task<std::optional<GatewayWallet>> wallet = service_->getWallet();
  core::Task<QList<GatewayLedgerEntry>> ledger = service_->listLedger();
  core::Task<QList<GatewayTopup>> topups = service_->listTopups();
  core::Task<QList<GatewayModel>> models = service_->listModels();
  core::Task<std::optional<GatewayRelaySettings>> settings = service_->getRelaySettings();
  core::Task<QList<GatewayAgent>> agents = service_->listAgents();
  core::Task<std::optional<QSet<QString>>> relayNames = relayNamesOf(connector_);
  core::Task<std::optional<QList<http::Json>>> localAgents = localAgentsOf(connector_);

  std::optional<GatewayWallet> gotWallet = co_await wallet;
  QList<GatewayLedgerEntry> gotLedger = co_await ledger;
  QList<GatewayTopup> gotTopups = co_await topups;
  QList<GatewayModel> gotModels = co_await models;
  std::optional<GatewayRelaySettings> gotSettings = co_await settings;
  QList<GatewayAgent> gotAgents = co_await agents;
  std::optional<QSet<QString>> gotRelayNames = co_await relayNames;
  std::optional<QList<http::Json>> gotLocalAgents = co_await localAgents;

  std::optional<QHash<QString, QString>> localNames;
  if (gotLocalAgents) localNames = localAgentNamesFrom(*gotLocalAgents);
  QList<GatewayAgent> shown;
  for (GatewayAgent& agent : gotAgents) {
    if (!agent.supported) continue;
    if (localNames && !localNames->contains(agent.agentId)) continue;
    shown.append(std::move(agent));
  }

  wallet_ = std::move(gotWallet);
  ledger_ = std::move(gotLedger);
  topups_ = std::move(gotTopups);
  gatewayModels_ = std::move(gotModels);
  relaySettings_ = std::move(gotSettings);
  relayAgentNames_ = std::move(gotRelayNames);
  localAgentNames_ = std::move(localNames);
  gatewayAgents_ = std::move(shown);
  pageLoading_ = false;
  Q_EMIT walletChanged();
  Q_EMIT ledgerChanged();
  Q_EMIT topupsChanged();
  Q_EMIT settingsChanged();
  Q_EMIT agentsChanged();
  Q_EMIT loadingChanged();
}

core::Task<void> RelayGatewayPageState::reloadLedger() {
  co_await core::bindTo(this);
  ledger_ = co_await service_->listLedger();
  Q_EMIT ledgerChanged();
}

core::Task<void> RelayGatewayPageState::reloadTopups() {
  co_await core::bindTo(this);
  topups_ = co_await service_->listTopups();
  Q_EMIT topupsChanged();
}

void RelayGatewayPageState::selectTab(int index) {
  if (index < settingsTab || index > topupsTab || index == lastTab_) return;
  lastTab_ = index;
  Q_EMIT tabChanged(index);
  if (index == settingsTab) Q_EMIT relayAgentsRefreshRequested();
  if (index == ledgerTab) reloadLedger();
  if (index == topupsTab) reloadTopups();
}

void RelayGatewayPageState::setActive(bool active) {
  const bool turnedOn = active && !active_;
  active_ = active;
  if (!turnedOn) return;
  Q_EMIT relayAgentsRefreshRequested();
  if (lastTab_ == ledgerTab) reloadLedger();
  if (lastTab_ == topupsTab) reloadTopups();
}

core::Task<bool> RelayGatewayPageState::saveSettings(std::optional<QString> defaultModel,
                                                     std::optional<GatewayModelMap> modelMap) {
  co_await core::bindTo(this);
  if (!relaySettings_) co_return false;
  GatewayRelaySettings next;
  next.defaultModel = defaultModel.value_or(relaySettings_->defaultModel);
  next.modelMap = modelMap.value_or(relaySettings_->modelMap);
  const bool saved = co_await service_->saveRelaySettings(next.defaultModel, next.modelMap);
  if (!saved) {
    core::requestToast(i18n::tr(u"gateway_relay_save_failed"), true);
    co_return false;
  }
  relaySettings_ = std::move(next);
  Q_EMIT settingsChanged();
  core::requestToast(i18n::tr(u"gateway_relay_saved"), false);
  co_return true;
}

core::Task<void> RelayGatewayPageState::changeDefaultModelTo(std::optional<QString> picked) {
  co_await core::bindTo(this);
  if (!picked || !relaySettings_ || *picked == relaySettings_->defaultModel) co_return;
  co_await saveSettings(picked, std::nullopt);
}

core::Task<void> RelayGatewayPageState::addMapping(QString clientModel, QString targetModel) {
  co_await core::bindTo(this);
  if (!relaySettings_) co_return;
  co_await saveSettings(std::nullopt,
                        withMapping(relaySettings_->modelMap, clientModel, targetModel));
}

core::Task<void> RelayGatewayPageState::deleteMapping(QString clientModel) {
  co_await core::bindTo(this);
  if (!relaySettings_) co_return;
  co_await saveSettings(std::nullopt, withoutMapping(relaySettings_->modelMap, clientModel));
}

void RelayGatewayPageState::openPayUrl(const QString& url) {
  if (!isOpenablePayUrl(url)) {
    core::requestToast(i18n::tr(u"gateway_relay_pay_url_invalid"), true);
    return;
  }
  if (core::launchExternalUrl(QUrl(url, QUrl::StrictMode)))
    core::requestToast(i18n::tr(u"gateway_relay_pay_opened"), false);
  else
    core::requestToast(i18n::tr(u"gateway_relay_pay_open_failed"), true);
}

TopupFormState::TopupFormState(GatewayRelayService* service, QObject* parent)
    : QObject(parent), service_(service) {}

void TopupFormState::selectChannel(int index) {
  if (submitting_ || index < 0 || index >= int(paymentChannels().size()) || index == channelIndex_)
    return;
  channelIndex_ = index;
  Q_EMIT channelChanged(index);
}

void TopupFormState::setSubmitting(bool submitting) {
  if (submitting_ == submitting) return;
  submitting_ = submitting;
  Q_EMIT submittingChanged(submitting);
}

core::Task<std::optional<GatewayTopupOrder>> TopupFormState::submit(QString amountText) {
  co_await core::bindTo(this);
  if (submitting_) co_return std::nullopt;
  const PaymentChannel& channel = paymentChannels()[size_t(channelIndex_)];
  const QString amount = amountText.trimmed();
  if (const std::optional<QString> error = topupAmountError(amount, channel)) {
    core::requestToast(*error, true);
    co_return std::nullopt;
  }
  setSubmitting(true);
  std::optional<GatewayTopupOrder> order = co_await service_->createTopup(
      amount, QString::fromLatin1(channel.id), QString::fromLatin1(channel.currency));
  if (order && !order->payUrl.isEmpty()) co_return order;
  setSubmitting(false);
  core::requestToast(i18n::tr(u"gateway_relay_topup_failed"), true);
  co_return std::nullopt;
}

} // namespace yorb::connector
