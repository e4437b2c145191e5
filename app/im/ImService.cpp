#include "im/ImService.h"

#include "auth/AuthStorage.h"
#include "core/http/AppRegion.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/connection/ImAuthHandshake.h"
#include "im/connection/ImCommandChain.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImConnection.h"
#include "im/connection/ImConnectionIndicator.h"
#include "im/connection/ImFrameSender.h"
#include "im/connection/ImHeartbeat.h"
#include "im/connection/ImInboundRouter.h"
#include "im/connection/ImInboxCursor.h"
#include "im/connection/ImInlineCommands.h"
#include "im/connection/ImLifecycle.h"
#include "im/connection/ImPullSyncPages.h"
#include "im/connection/ImReplyMatcher.h"
#include "im/messages/ImMessageParts.h"
#include "im/sessions/ImSessionParts.h"
#include "store/LocalDb.h"

#include <algorithm>

namespace yorb::im {

namespace {

std::shared_ptr<core::Preferences> openProfilePreferences(QString* error) {
  core::Preferences::Opened opened = core::Preferences::open(core::Preferences::Scope::profile);
  if (!opened.store && error) *error = opened.error;
  return opened.store;
}

} // namespace

ImService::ImService(Environment environment, QObject* parent) : QObject(parent) {
  registry_ = environment.registry ? environment.registry : &core::ServiceRegistry::instance();
  auth_ = environment.auth ? std::move(environment.auth) : makeRegistryAuthLink(*registry_);
  channels_ = environment.channels ? std::move(environment.channels) : &makeWebSocketChannel;
  openPreferences_ =
      environment.preferences ? std::move(environment.preferences) : &openProfilePreferences;
  state_ = std::make_unique<ImState>(environment.scheduler ? std::move(environment.scheduler)
                                                           : ImScheduler::system());
  commands_ = std::make_unique<ImCommandTable>();
  // First: a part or area may replace an entry.
  addCommandChain(*this);

  ImState& s = *state_;
  frames_ = addPart(std::make_unique<ImFrameSender>(*this, s));
  replies_ = addPart(std::make_unique<ImReplyMatcher>(*this, s));
  indicator_ = addPart(std::make_unique<ImConnectionIndicator>(*this, s));
  connection_ = addPart(std::make_unique<ImConnection>(*this, s));
  handshake_ = addPart(std::make_unique<ImAuthHandshake>(*this, s));
  postAuth_ = addPart(std::make_unique<ImPostAuthSteps>(*this, s));
  heartbeat_ = addPart(std::make_unique<ImHeartbeat>(*this, s));
  lifecycle_ = addPart(std::make_unique<ImLifecycle>(*this, s));
  router_ = addPart(std::make_unique<ImInboundRouter>(*this, s));
  inbox_ = addPart(std::make_unique<ImInboxCursor>(*this, s));
  pullPages_ = addPart(std::make_unique<ImPullSyncPages>(*this, s));
  addSessionParts(*this, s);
  addMessageParts(*this, s);
  // A read receipt names the newest server message the open list shows before asking the store.
  s.sessions.openListMessageIds = [&s] {
    QStringList ids;
    for (const MessageModel& message : s.messages.openList.items())
      ids << message.msgId;
    return ids;
  };
  // Last: the neighbours' parts come after the chat service's own, whose hooks run first.
  if (environment.neighbours) environment.neighbours(*this);
}

ImService::~ImService() {
  // Parts first: their timers and coroutines go while the state they use still stands. A part's
  // destruction cancels its coroutines, and what awaited them wakes at once, inside it. So: every
  // ticket goes stale (woken work stops where it checks), the router stops its lanes and goes
  // first (no queued frame starts), and each part goes before the earlier ones its work may
  // await, out of the list before its destruction begins (part<P>() never finds a dying one).
  ++state_->userEpoch;
  ++state_->connection.connectionGeneration;
  router_->close();
  const auto router = std::find_if(parts_.begin(), parts_.end(),
                                   [this](const auto& p) { return p.get() == router_; });
  std::unique_ptr<ImPart> going = std::move(*router);
  parts_.erase(router);
  router_ = nullptr;
  going.reset();
  while (!parts_.empty()) {
    going = std::move(parts_.back());
    parts_.pop_back();
    going.reset();
  }
}

core::Task<ImService*> ImService::registerIn(core::ServiceRegistry& registry,
                                             std::function<void(ImService&)> neighbours) {
  if (ImService* existing = registry.find<ImService>()) co_return existing;
  Environment environment;
  environment.registry = &registry;
  environment.neighbours = std::move(neighbours);
  ImService* service = registry.put<ImService>(new ImService(std::move(environment)),
                                               core::PutOptions{QString(), true});
  co_await service->init();
  co_return service;
}

void ImService::runPartHook(void (ImPart::*hook)()) {
  for (const auto& p : parts_)
    (p.get()->*hook)();
}

// ---- The object --------------------------------------------------------------------------------

core::Task<void> ImService::init() {
  co_await core::bindTo(this);
  const QString stored = text::trimmed(auth::readStoredWsEndpoint().value_or(QString()));
  state_->connection.endpoint =
      stored.isEmpty() ? http::wsUrlForRegion(auth::loadAppRegion()) : stored;

  if (!auth_->isSignedIn()) {
    resetRuntimeState();
    refreshBadge();
    co_return;
  }
  const QString userId = auth_->currentUserId().value_or(QString());
  const ImTicket ticket = state_->ticket();
  markBadgeDirty();
  const core::Outcome<bool> switched = co_await store::LocalDb::switchUser(userId);
  if (!switched.ok()) {
    core::writeLog(QStringLiteral("ImService init error: ") + switched.error().message);
    co_return;
  }
  // Each step belongs to the user it started for; a sign-out meanwhile ends the load.
  using Step = core::Task<void> (ImService::*)();
  const Step steps[] = {&ImService::loadInboxSeqCursor,
                        &ImService::loadPendingReadStates,
                        &ImService::loadDeletedSessions,
                        &ImService::loadRevokedSessions,
                        &ImService::queueDeletedSessionReadClears,
                        &ImService::syncSessionsFromServer};
  for (Step step : steps) {
    if (!state_->isSameUser(ticket)) co_return;
    auto running = (this->*step)();
    co_await running;
  }
  if (state_->isSameUser(ticket)) refreshBadge();
}

void ImService::setEndpoint(const QString& wsUrl) {
  if (!wsUrl.isEmpty()) state_->connection.endpoint = wsUrl;
}

QString ImService::endpoint() const {
  return state_->connection.endpoint;
}

void ImService::resetRuntimeState() {
  // Work still awaiting something for the previous user finds another epoch when it resumes.
  ++state_->userEpoch;
  ImConnectionState& c = state_->connection;
  c.hasConnectedOnce = false;
  c.initialConnectPending = false;
  state_->friendSyncInFlight = false;
  state_->friendEventSeq = 0;
  state_->friendEventSeqLoaded = false;
  state_->groupMembersRevisions.clear();
  state_->resendFromStoreInFlight = false;
  state_->voiceDelegates = calls::VoiceDelegates();
  cancelHandshakeTimeout();
  resetMessageWindow();
  cancelStreamStallTimers();
  runPartHook(&ImPart::onRuntimeStateReset);
  setConnectionStage(ImConnectionStage::disconnected);
  cancelAllSendAckTimers();
  clearCurrentMessageIdIndex();
  Q_EMIT runtimeStateReset();
}

core::Task<void> ImService::resetForLogout() {
  co_await core::bindTo(this);
  disconnect();
  clearBootstrapInboxFloor();
  cancelStreamStateTimers();
  cancelStreamStallTimers();
  cancelMessageChangeSubscription();
  cancelAllSendAckTimers();
  resetRuntimeState();
}

core::Task<core::Outcome<void>> ImService::reloadUserState() {
  co_await core::bindTo(this);
  resetRuntimeState();
  // A sign-in starts the socket as soon as the user is marked signed in, so it may have
  // authenticated before this reload.
  connection_->reconnectAfterStateReset();
  if (!store::LocalDb::activeUserId()) co_return core::Outcome<void>::success();
  const ImTicket ticket = state_->ticket();
  markBadgeDirty();
  using Step = core::Task<void> (ImService::*)();
  const Step steps[] = {&ImService::loadPendingReadStates, &ImService::loadDeletedSessions,
                        &ImService::loadRevokedSessions, &ImService::queueDeletedSessionReadClears,
                        &ImService::syncSessionsFromServer};
  for (Step step : steps) {
    if (!state_->isSameUser(ticket)) break;
    auto running = (this->*step)();
    co_await running;
  }
  co_return core::Outcome<void>::success();
}

void ImService::onClose() {
  disconnect();
  cancelHandshakeTimeout();
  runPartHook(&ImPart::onServiceClosing);
  resetRuntimeState();
}

std::shared_ptr<core::Preferences> ImService::preferences() {
  QString error;
  std::shared_ptr<core::Preferences> store = openPreferences_(&error);
  if (!store && !state_->connection.preferencesUnavailableLogged) {
    state_->connection.preferencesUnavailableLogged = true;
    core::writeLog(QStringLiteral("⚠️ ImService preference store unavailable: ") + error);
  }
  return store;
}

bool ImService::hasLiveActivity(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return false;
  return hasAgentOutputState(id) || hasOthersComposing(id);
}

// ---- Socket, authentication, reconnect ---------------------------------------------------------

core::Task<void> ImService::connect() {
  return connection_->connect();
}
core::Task<void> ImService::authenticate() {
  return handshake_->authenticate();
}
void ImService::sendReAuth() {
  handshake_->sendReAuth();
}
void ImService::closeChannel(std::optional<ImConnectionStage> stage) {
  connection_->closeChannel(stage);
}
void ImService::scheduleReconnect(bool immediate) {
  connection_->scheduleReconnect(immediate);
}
void ImService::disconnect(ImConnectionStage finalStage) {
  connection_->disconnect(finalStage);
}
core::Task<void> ImService::refreshTokenAfterAuthFailure(bool forReAuth) {
  return handshake_->refreshTokenAfterAuthFailure(forReAuth);
}
core::Task<void> ImService::runPostAuthSteps() {
  return postAuth_->run();
}
core::Task<void> ImService::runPostAuthStep(QString name, ImPostAuthAction action) {
  return postAuth_->runStep(std::move(name), std::move(action));
}
void ImService::startPostAuthStep(QString name, ImPostAuthAction action) {
  postAuth_->startStep(std::move(name), std::move(action));
}
void ImService::armHandshakeTimeout(const QString& label) {
  handshake_->armHandshakeTimeout(label);
}
void ImService::cancelHandshakeTimeout() {
  handshake_->cancelHandshakeTimeout();
}
void ImService::armConnectWatchdog(qint64 generation) {
  connection_->armConnectWatchdog(generation);
}
void ImService::cancelConnectWatchdog() {
  connection_->cancelConnectWatchdog();
}
void ImService::setAutoReconnect(bool enabled) {
  state_->connection.autoReconnect = enabled;
}
core::Task<void> ImService::handleAuthAck(json::Json payload) {
  return handshake_->handleAuthAck(std::move(payload));
}
core::Task<void> ImService::handleReAuthAck(json::Json payload) {
  return handshake_->handleReAuthAck(std::move(payload));
}
core::Task<void> ImService::handleKicked(json::Json payload) {
  return handshake_->handleKicked(std::move(payload));
}
void ImService::failPendingRequestsOnDisconnect() {
  replies_->failForDisconnect();
}

// ---- Heartbeat, stage, lifecycle ---------------------------------------------------------------

void ImService::startConnection(const QString& wsUrl) {
  lifecycle_->startConnection(wsUrl);
}
void ImService::reconnectIfConfigured() {
  lifecycle_->reconnectIfConfigured();
}
void ImService::ensureConnected() {
  lifecycle_->ensureConnected();
}
void ImService::markInitialConnectPending() {
  lifecycle_->markInitialConnectPending();
}
void ImService::startHeartbeat() {
  heartbeat_->startHeartbeat();
}
void ImService::recordPongTime() {
  heartbeat_->recordPongTime();
}
void ImService::setConnectionStage(ImConnectionStage stage) {
  indicator_->setConnectionStage(stage);
}
void ImService::updateConnectionGraceTimers(ImConnectionStage stage) {
  indicator_->updateConnectionGraceTimers(stage);
}
bool ImService::isInConnectingGrace() const {
  return indicator_->isInConnectingGrace();
}
bool ImService::isInReconnectGrace() const {
  return indicator_->isInReconnectGrace();
}
bool ImService::isInLifecycleGrace() {
  return indicator_->isInLifecycleGrace();
}
void ImService::openLifecycleGrace() {
  indicator_->openLifecycleGrace();
}
void ImService::setAppState(const QString& appState) {
  lifecycle_->setAppState(appState);
}
void ImService::sendAppState() {
  lifecycle_->sendAppState();
}
void ImService::onAppResumed() {
  lifecycle_->recoverConnectionAfterResume();
}
core::Task<void> ImService::recoverConnectionAfterResume() {
  return lifecycle_->recoverConnectionAfterResume();
}
void ImService::resumePullSync() {
  lifecycle_->resumePullSync();
}

// ---- Frames and replies ------------------------------------------------------------------------

// The router is the first part to go when the service is destroyed: without it, the service is
// closing and neither takes frames nor sends any.
bool ImService::send(const json::Json& frame, bool requireAuth) {
  return router_ && frames_->send(frame, requireAuth);
}
qint64 ImService::nextRequestSeq() {
  return frames_->nextRequestSeq();
}
void ImService::sendPushAck(const QString& msgId) {
  frames_->sendPushAck(msgId);
}
void ImService::completePendingRequest(const QString& command, const json::Json& frame) {
  replies_->completePendingRequest(command, frame);
}

// ---- Received frames ---------------------------------------------------------------------------

void ImService::onSocketData(qint64 generation, const QString& text) {
  if (router_) router_->onSocketData(generation, text);
}
void ImService::onInboundFrame(const QString& text) {
  if (router_) router_->onInboundFrame(text);
}
void ImService::enqueueInboundFrame(const QString& text, const QString& command) {
  if (router_) router_->enqueueInboundFrame(text, command);
}
core::Task<void> ImService::processFrame(QString text, qint64 arrivalMs) {
  if (!router_) return core::Task<void>();
  return router_->processFrame(std::move(text), arrivalMs);
}
qint64 ImService::delegateMaxConsecutiveReplies(const json::Json& raw,
                                                const QString& sessionId) const {
  const ImDelegateStates& states = delegateStates();
  const auto it = states.constFind(sessionId);
  return delegateReplyLimit(raw, it == states.constEnd() ? nullptr : &*it);
}

} // namespace yorb::im
