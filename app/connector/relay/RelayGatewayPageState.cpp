/*
 * Fetches and keeps the relay page's data and carries out its relay switches, settings saves and
 * top-ups as coroutines. Constructing the page state fetches nothing: loadAll fills it, and tab
 * changes and reactivation later refresh parts of it. A relay switch runs from the row's handler
 * through enableRelay or disableRelay into free coroutines that talk to the service and the
 * connector, show the toast and return a bool, on which the handler decides what to undo or
 * reload. Member coroutines first bind to their object, because members may be touched after an
 * await only while it lives.
 */
#include "connector/relay/RelayGatewayPageState.h"

#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayAgentRules.h"
#include "connector/relay/RelayGatewayFormat.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/links/LinkOpener.h"
#include "core/toast/ToastSink.h"

#include <QPointer>
#include <QUrl>

namespace yorb::connector {

namespace {

// The connector's lists, or none without a connector.
core::Task<std::optional<QSet<QString>>> relayNamesOf(ConnectorController* connector) {
  // None means the connector gave no answer, which connectorOffline reports; an empty set would
  // mean that it answered and no agent is relayed.
  if (!connector) co_return std::nullopt;
  co_return co_await connector->listRelayAgents();
}

core::Task<std::optional<QList<http::Json>>> localAgentsOf(ConnectorController* connector) {
  if (!connector) co_return std::nullopt;
  co_return co_await connector->listLocalAgents();
}

// The two parties of a relay switch. The requests below hold only these (both live for the
// process), not the page: a closed page's request still ends with its toast.
struct RelayParties {
  // A QPointer turns null when its object is destroyed, so the coroutines below test it before
  // use, and again after an await.
  QPointer<ConnectorController> connector;
  QPointer<GatewayRelayService> service;
};

void showOutcome(const RelayOutcome& outcome, const GatewayAgent& agent, const QString& model,
                 const QString& reason) {
  // The flag marks the toast as an error, so each outcome other than success is shown as one.
  core::requestToast(relayOutcomeText(outcome, agent.agentName, model, reason),
                     outcome.kind != RelayOutcome::Kind::success);
}

// Works in two steps: the service issues a credential, then the connector applies it under the
// agent's local name. If the first step yields nothing, the connector is not contacted.
core::Task<bool> relayViaCredential(RelayParties parties, GatewayAgent agent, QString localName,
                                    std::optional<QString> model, bool reissue) {
  std::optional<GatewayRelayCredential> credential;
  QString reason;
  if (parties.service) {
    core::Task<std::optional<GatewayRelayCredential>> issuing =
        parties.service->reissueRelayCredential(agent.agentId, model.value_or(QString()));
    credential = co_await issuing;
    // The service is tested again because it may have gone while the request was awaited.
    if (!credential && parties.service && parties.service->lastCredentialError())
      reason = parties.service->lastCredentialError()->trimmed();
  }
  if (!credential) {
    // Covers a missing service, a failure without an error text and an error text of blanks alone,
    // so the toast has a reason to show.
    if (reason.isEmpty()) reason = i18n::tr(u"gateway_relay_no_credential");
    const QStringView key =
        reissue ? u"gateway_relay_reissue_failed_detail" : u"gateway_relay_enable_failed_detail";
    core::requestToast(i18n::tr(key, {{QStringLiteral("reason"), reason}}), true);
    co_return false;
  }
  // Starting from offline makes a missing connector end in the same outcome as one that reports
  // offline.
  YorbApplyRelayCredentialResult result = YorbApplyRelayCredentialResult::offline;
  if (parties.connector) {
    core::Task<YorbApplyRelayCredentialResult> applying = parties.connector->applyRelayCredential(
        localName, agent.agentId, credential->anthropicBaseUrl, credential->openaiBaseUrl,
        credential->virtualKey, model.value_or(QString()));
    result = co_await applying;
  }
  const RelayOutcome outcome = relayCredentialOutcome(result, reissue);
  showOutcome(outcome, agent, model.value_or(QString()), {});
  co_return outcome.kind == RelayOutcome::Kind::success;
}

core::Task<bool> relayViaToggle(RelayParties parties, GatewayAgent agent, QString localName,
                                std::optional<QString> model, bool reissue) {
  YorbRelayToggleResult result = YorbRelayToggleResult::offline;
  if (parties.connector) {
    core::Task<YorbRelayToggleResult> toggling =
        parties.connector->setRelayEnabled(localName, true, model.value_or(QString()));
    result = co_await toggling;
  }
  const RelayOutcome outcome = relayToggleOutcome(result, reissue);
  // useCredential is a detour, not a final result: no toast is shown here, since
  // relayViaCredential shows its own. Moving the agent and the name is possible because this
  // branch returns and the lines below are then not reached.
  if (outcome.kind == RelayOutcome::Kind::useCredential) {
    core::Task<bool> crediting =
        relayViaCredential(parties, std::move(agent), std::move(localName), model, reissue);
    co_return co_await crediting;
  }
  // The connector's error text is read once the request has ended, and the pointer is tested again
  // after the await.
  const QString reason = parties.connector ? parties.connector->lastError.value() : QString();
  showOutcome(outcome, agent, model.value_or(QString()), reason);
  co_return outcome.kind == RelayOutcome::Kind::success;
}

// Always through the toggle: an older connector answers it too.
core::Task<bool> relayOff(RelayParties parties, GatewayAgent agent, QString localName) {
  // As when enabling, a missing connector counts as offline.
  YorbRelayToggleResult result = YorbRelayToggleResult::offline;
  if (parties.connector) {
    core::Task<YorbRelayToggleResult> toggling =
        parties.connector->setRelayEnabled(localName, false);
    result = co_await toggling;
  }
  const RelayOutcome outcome = relayDisableOutcome(result);
  showOutcome(outcome, agent, {}, {});
  co_return outcome.kind == RelayOutcome::Kind::success;
}

QString pickAgentModelTitle(const GatewayAgent& agent) {
  return i18n::tr(u"gateway_relay_pick_agent_model", {{QStringLiteral("name"), agent.agentName}});
}

} // namespace

QHash<QString, QString> localAgentNamesFrom(const QList<http::Json>& agents) {
  QHash<QString, QString> names;
  for (const http::Json& agent : agents) {
    const QString id = json::textForm(json::field(agent, "agentId"));
    const QString name = json::textForm(json::field(agent, "name"));
    // Entries lacking either text are skipped: without an id they cannot be matched to a gateway
    // agent, and without a name the relay calls could not address them.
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
  // pageLoading_ starts as true, so the first loadAll sends no signal here; its loadingChanged
  // comes at the end of the load.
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

  // The requests are already running, so the order of these awaits does not matter and the wait is
  // about as long as the slowest one. Results stay in locals until all eight are in, which keeps
  // the page from mixing old and new data.
  std::optional<GatewayWallet> gotWallet = co_await wallet;
  QList<GatewayLedgerEntry> gotLedger = co_await ledger;
  QList<GatewayTopup> gotTopups = co_await topups;
  QList<GatewayModel> gotModels = co_await models;
  std::optional<GatewayRelaySettings> gotSettings = co_await settings;
  QList<GatewayAgent> gotAgents = co_await agents;
  std::optional<QSet<QString>> gotRelayNames = co_await relayNames;
  std::optional<QList<http::Json>> gotLocalAgents = co_await localAgents;

  // From here to the last signal nothing suspends, so a listener of any of these signals finds the
  // whole new state. An empty wallet or settings result replaces the earlier value too; without
  // settings, saves are refused until a later load brings them.
  wallet_ = std::move(gotWallet);
  ledger_ = std::move(gotLedger);
  topups_ = std::move(gotTopups);
  gatewayModels_ = std::move(gotModels);
  relaySettings_ = std::move(gotSettings);
  storeRelayAgents(std::move(gotAgents), std::move(gotRelayNames), std::move(gotLocalAgents));
  // Set directly instead of through setPageLoading, so that loadingChanged goes out last, after
  // the data signals.
  pageLoading_ = false;
  Q_EMIT walletChanged();
  Q_EMIT ledgerChanged();
  Q_EMIT topupsChanged();
  Q_EMIT settingsChanged();
  Q_EMIT agentsChanged();
  Q_EMIT loadingChanged();
}

void RelayGatewayPageState::storeRelayAgents(QList<GatewayAgent> agents,
                                             std::optional<QSet<QString>> relayNames,
                                             std::optional<QList<http::Json>> localAgents) {
  // Stays none when the connector did not answer, which switches the id filter below off. With
  // supported agents A, B and C and a connector that knows only A, the page shows A; without an
  // answer it shows all three; after an empty answer it shows none.
  std::optional<QHash<QString, QString>> localNames;
  if (localAgents) localNames = localAgentNamesFrom(*localAgents);
  QList<GatewayAgent> shown;
  for (GatewayAgent& agent : agents) {
    if (!agent.supported) continue;
    if (localNames && !localNames->contains(agent.agentId)) continue;
    shown.append(std::move(agent));
  }
  relayAgentNames_ = std::move(relayNames);
  localAgentNames_ = std::move(localNames);
  gatewayAgents_ = std::move(shown);
}

std::optional<QString> RelayGatewayPageState::localNameFor(const GatewayAgent& agent) const {
  // None has two causes that the caller cannot tell apart here: the agent list did not arrive, or
  // the connector does not list this id.
  if (!localAgentNames_) return std::nullopt;
  const auto found = localAgentNames_->constFind(agent.agentId);
  if (found == localAgentNames_->constEnd()) return std::nullopt;
  return *found;
}

bool RelayGatewayPageState::connectorOffline() const {
  return !relayAgentNames_ || !localAgentNames_;
}

bool RelayGatewayPageState::relayOn(const GatewayAgent& agent) const {
  // The relay list holds local names, not ids, so the id is translated first. False therefore also
  // covers an unanswered list and an agent unknown to the connector, not just a relay that is off.
  const std::optional<QString> name = localNameFor(agent);
  return name && relayAgentNames_ && relayAgentNames_->contains(*name);
}

QString RelayGatewayPageState::currentModelFor(const GatewayAgent& agent) const {
  // A missing id gives an empty text, so an absent pick and an empty pick both fall through to the
  // next source. The final result can be empty as well, and enableRelay then asks for a model.
  const QString picked = pickedModels_.value(agent.agentId);
  if (!picked.isEmpty()) return picked;
  if (!agent.relayModel.isEmpty()) return agent.relayModel;
  if (relaySettings_) return relaySettings_->defaultModel;
  return {};
}

void RelayGatewayPageState::setBusy(const QString& agentId, bool busy) {
  if (busy)
    busyAgents_.insert(agentId);
  else
    busyAgents_.remove(agentId);
  Q_EMIT agentsChanged();
}

core::Task<void> RelayGatewayPageState::refreshRelayAgents() {
  co_await core::bindTo(this);
  // No await lies between this test and setting the flag, so two calls cannot both get past it.
  // The second returns without waiting for the first one's results.
  if (refreshingAgents_) co_return;
  refreshingAgents_ = true;
  Q_EMIT agentsChanged();
  // All three start before the first is awaited.
  core::Task<QList<GatewayAgent>> agents = service_->listAgents();
  core::Task<std::optional<QSet<QString>>> relayNames = relayNamesOf(connector_);
  core::Task<std::optional<QList<http::Json>>> localAgents = localAgentsOf(connector_);
  QList<GatewayAgent> gotAgents = co_await agents;
  std::optional<QSet<QString>> gotRelayNames = co_await relayNames;
  std::optional<QList<http::Json>> gotLocalAgents = co_await localAgents;
  storeRelayAgents(std::move(gotAgents), std::move(gotRelayNames), std::move(gotLocalAgents));
  // Cleared after the lists are stored, so the one signal below covers both changes.
  refreshingAgents_ = false;
  Q_EMIT agentsChanged();
}

core::Task<void> RelayGatewayPageState::toggleAgentRelay(GatewayAgent agent, bool on) {
  co_await core::bindTo(this);
  if (isBusy(agent)) co_return;
  const std::optional<QString> localName = localNameFor(agent);
  // The connector's relay calls take the local name, so without one there is nothing to send. This
  // also happens when the connector's agent list did not arrive.
  if (!localName) {
    core::requestToast(i18n::tr(u"gateway_relay_agent_not_local"), true);
    co_return;
  }
  // Marked without an await since the isBusy test, so a second click on the same agent is dropped.
  setBusy(agent.agentId, true);
  bool done = false;
  if (on) {
    core::Task<bool> enabling = enableRelay(agent, *localName);
    done = co_await enabling;
  } else {
    core::Task<bool> disabling = disableRelay(agent, *localName);
    done = co_await disabling;
  }
  // The row is released before the reload, and relayOn keeps its old answer until loadAll has
  // stored the new lists. After a failure nothing is fetched.
  setBusy(agent.agentId, false);
  if (done) co_await loadAll();
}

core::Task<void> RelayGatewayPageState::changeAgentModel(GatewayAgent agent,
                                                         std::optional<QString> localName,
                                                         bool relayOn) {
  co_await core::bindTo(this);
  if (isBusy(agent)) co_return;
  std::optional<QString> model;
  // Without a picker the model stays none and the method ends below, as if the dialog had been
  // dismissed.
  if (pickModel_) {
    core::Task<std::optional<QString>> picking = pickModel_(pickAgentModelTitle(agent));
    model = co_await picking;
  }
  // The comparison runs after the dialog has closed, so it uses the model that is current then.
  // Choosing that same model sends nothing.
  if (!model || *model == currentModelFor(agent)) co_return;
  // Both values are those the caller passed in with the click; they are not looked up again after
  // the dialog.
  if (!relayOn || !localName) {
    // Sent with the next enable.
    pickedModels_.insert(agent.agentId, *model);
    Q_EMIT agentsChanged();
    co_return;
  }
  const auto found = pickedModels_.constFind(agent.agentId);
  // Copied before the insert below overwrites the entry, so that a failure can restore it.
  const std::optional<QString> previous =
      found == pickedModels_.constEnd() ? std::nullopt : std::optional<QString>(*found);
  // Must come before enableRelay, which reads the model through currentModelFor, where a pick wins
  // over the agent's own relay model. Without it the relay would be issued again for the old
  // model.
  pickedModels_.insert(agent.agentId, *model);
  setBusy(agent.agentId, true);
  core::Task<bool> reissuing = enableRelay(agent, *localName, true);
  const bool done = co_await reissuing;
  // Taken out directly instead of through setBusy, so the end of the busy state and a rollback
  // reach listeners in one agentsChanged.
  busyAgents_.remove(agent.agentId);
  if (!done) {
    // With relay model "a", no earlier pick and a failed change to "b", the pick is removed and
    // currentModelFor gives "a" again. After a success enableRelayThrough has already dropped the
    // pick.
    if (previous)
      pickedModels_.insert(agent.agentId, *previous);
    else
      pickedModels_.remove(agent.agentId);
  }
  Q_EMIT agentsChanged();
  // Unlike toggleAgentRelay, this reloads after a failure too.
  co_await loadAll();
}

core::Task<bool> RelayGatewayPageState::enableRelay(GatewayAgent agent, QString localName,
                                                    bool reissue) {
  co_await core::bindTo(this);
  std::optional<QString> model;
  // Other client types keep the model at none, which goes out as an empty text further down.
  if (needsRelayModel(agent.clientType)) {
    QString current = currentModelFor(agent);
    if (current.isEmpty()) {
      std::optional<QString> picked;
      if (pickModel_) {
        core::Task<std::optional<QString>> picking = pickModel_(pickAgentModelTitle(agent));
        picked = co_await picking;
      }
      // A dismissed dialog, a missing picker and a blank name all end here, before any request is
      // made.
      if (!picked || picked->trimmed().isEmpty()) {
        core::requestToast(i18n::tr(u"gateway_relay_need_model"), true);
        co_return false;
      }
      // Kept as a pick so that a failed enable does not lose it: the next attempt finds it through
      // currentModelFor and does not ask again.
      pickedModels_.insert(agent.agentId, *picked);
      current = *picked;
    }
    model = current;
  }
  // Read at each enable and not cached, so the choice of path follows the version the connector
  // reports at that moment.
  const QString version = connector_ ? connector_->version.value() : QString();
  bool on = false;
  if (connectorSupportsRelayToggle(version)) {
    core::Task<bool> enabling = enableRelayViaToggle(agent, localName, model, reissue);
    on = co_await enabling;
  } else {
    core::Task<bool> enabling = enableRelayViaCredential(agent, localName, model, reissue);
    on = co_await enabling;
  }
  co_return on;
}

core::Task<bool> RelayGatewayPageState::enableRelayViaToggle(GatewayAgent agent, QString localName,
                                                             std::optional<QString> model,
                                                             bool reissue) {
  // This is no coroutine itself; it hands on the task of enableRelayThrough, which does the
  // binding to this object.
  return enableRelayThrough(true, std::move(agent), std::move(localName), std::move(model),
                            reissue);
}

core::Task<bool> RelayGatewayPageState::enableRelayViaCredential(GatewayAgent agent,
                                                                 QString localName,
                                                                 std::optional<QString> model,
                                                                 bool reissue) {
  return enableRelayThrough(false, std::move(agent), std::move(localName), std::move(model),
                            reissue);
}

core::Task<bool> RelayGatewayPageState::enableRelayThrough(bool toggle, GatewayAgent agent,
                                                           QString localName,
                                                           std::optional<QString> model,
                                                           bool reissue) {
  co_await core::bindTo(this);
  // Copied because the agent is moved into the request below while its id is still needed
  // afterwards.
  const QString agentId = agent.agentId;
  const RelayParties parties{connector_, service_};
  // Only the chosen arm is evaluated, so the moves in both do not clash. The request gets the
  // parties and its own copies and no pointer to this object, which lets it finish and show its
  // toast after the page has closed.
  core::Task<bool> enabling =
      toggle ? relayViaToggle(parties, std::move(agent), std::move(localName), model, reissue)
             : relayViaCredential(parties, std::move(agent), std::move(localName), model, reissue);
  const bool on = co_await enabling;
  // A model picked for this switch is spent once the relay runs with it.
  if (on) pickedModels_.remove(agentId);
  co_return on;
}

core::Task<bool> RelayGatewayPageState::disableRelay(GatewayAgent agent, QString localName) {
  co_await core::bindTo(this);
  // The same split as in enableRelayThrough. Picked models are left alone, so a choice made
  // earlier is still there for the next enable.
  const RelayParties parties{connector_, service_};
  core::Task<bool> disabling = relayOff(parties, std::move(agent), std::move(localName));
  co_return co_await disabling;
}

core::Task<void> RelayGatewayPageState::reloadLedger() {
  co_await core::bindTo(this);
  // The old entries stay in place until the new ones arrive, and the page's loading flag is not
  // touched.
  ledger_ = co_await service_->listLedger();
  Q_EMIT ledgerChanged();
}

core::Task<void> RelayGatewayPageState::reloadTopups() {
  co_await core::bindTo(this);
  topups_ = co_await service_->listTopups();
  Q_EMIT topupsChanged();
}

void RelayGatewayPageState::selectTab(int index) {
  // Valid indexes are 0 to 2, so -1 and 3 are ignored, as is the tab already selected.
  if (index < settingsTab || index > topupsTab || index == lastTab_) return;
  lastTab_ = index;
  Q_EMIT tabChanged(index);
  // The refreshes are started and not awaited: selectTab returns at once, and the lists announce
  // themselves by their own signals.
  if (index == settingsTab) refreshRelayAgents();
  if (index == ledgerTab) reloadLedger();
  if (index == topupsTab) reloadTopups();
}

void RelayGatewayPageState::setActive(bool active) {
  // Only a change from false to true counts. active_ starts as true, so setActive(true) on a new
  // state refreshes nothing.
  const bool turnedOn = active && !active_;
  active_ = active;
  if (!turnedOn) return;
  refreshRelayAgents();
  if (lastTab_ == ledgerTab) reloadLedger();
  if (lastTab_ == topupsTab) reloadTopups();
}

core::Task<bool> RelayGatewayPageState::saveSettings(std::optional<QString> defaultModel,
                                                     std::optional<GatewayModelMap> modelMap) {
  co_await core::bindTo(this);
  // Without loaded settings there is no current value to fill in for a missing part, so nothing is
  // sent and no toast appears.
  if (!relaySettings_) co_return false;
  // Starts from a fresh record with two fields filled in, so a field added to the settings has to
  // be carried over here as well. Passing just "gpt-5" as the default sends it together with the
  // current map.
  GatewayRelaySettings next;
  next.defaultModel = defaultModel.value_or(relaySettings_->defaultModel);
  next.modelMap = modelMap.value_or(relaySettings_->modelMap);
  const bool saved = co_await service_->saveRelaySettings(next.defaultModel, next.modelMap);
  if (!saved) {
    core::requestToast(i18n::tr(u"gateway_relay_save_failed"), true);
    co_return false;
  }
  // Replaced only after the gateway confirmed, so a failed save leaves the shown settings as they
  // were.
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
  // The whole edited map is sent, not just the new pair. For a client name already mapped this
  // changes its target.
  co_await saveSettings(std::nullopt,
                        withMapping(relaySettings_->modelMap, clientModel, targetModel));
}

core::Task<void> RelayGatewayPageState::deleteMapping(QString clientModel) {
  co_await core::bindTo(this);
  if (!relaySettings_) co_return;
  // A name that is not in the map still leads to a save, with the map unchanged.
  co_await saveSettings(std::nullopt, withoutMapping(relaySettings_->modelMap, clientModel));
}

void RelayGatewayPageState::openPayUrl(const QString& url) {
  if (!isOpenablePayUrl(url)) {
    core::requestToast(i18n::tr(u"gateway_relay_pay_url_invalid"), true);
    return;
  }
  // Parsed in the same strict mode as in isOpenablePayUrl, so the URL opened is read the way it
  // was checked.
  if (core::launchExternalUrl(QUrl(url, QUrl::StrictMode)))
    core::requestToast(i18n::tr(u"gateway_relay_pay_opened"), false);
  else
    core::requestToast(i18n::tr(u"gateway_relay_pay_open_failed"), true);
}

TopupFormState::TopupFormState(GatewayRelayService* service, QObject* parent)
    : QObject(parent), service_(service) {}

void TopupFormState::selectChannel(int index) {
  // The channel is fixed while an order is being created, because the request has already taken
  // its id and currency. The range test keeps channelIndex_ a valid index for submit.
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
  // The reference points into a static array, so it stays valid across the await below.
  const PaymentChannel& channel = paymentChannels()[size_t(channelIndex_)];
  const QString amount = amountText.trimmed();
  // A refused amount returns before submitting_ is set, so the user can correct it and submit
  // again.
  if (const std::optional<QString> error = topupAmountError(amount, channel)) {
    core::requestToast(*error, true);
    co_return std::nullopt;
  }
  setSubmitting(true);
  // The amount goes out as the trimmed text and not as a number, so "10.50" keeps its form.
  std::optional<GatewayTopupOrder> order = co_await service_->createTopup(
      amount, QString::fromLatin1(channel.id), QString::fromLatin1(channel.currency));
  // submitting_ stays true after a success, so further submits and channel changes on this form do
  // nothing. Only the failure path below unlocks it.
  if (order && !order->payUrl.isEmpty()) co_return order;
  setSubmitting(false);
  core::requestToast(i18n::tr(u"gateway_relay_topup_failed"), true);
  co_return std::nullopt;
}

} // namespace yorb::connector
