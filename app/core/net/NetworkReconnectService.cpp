/*
 * Decides when a change of network should bring the chat connection back. init() stores the
 * present connectivity without reconnecting and then starts listening; each later change runs
 * through onConnectivityChanged, which filters it and may call reconnectNow.
 */
#include "core/net/NetworkReconnectService.h"

#include "core/time/MonotonicClock.h"

namespace yorb::core {

namespace {

// An unset callback counts as false: without isLoggedIn nothing reconnects, while without
// isPausedInBackground the chat counts as not paused.
bool call(const std::function<bool()>& f) {
  return f && f();
}

} // namespace

NetworkReconnectService::NetworkReconnectService(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
  if (!environment_.nowMicros) environment_.nowMicros = monotonicMicros;
}

NetworkReconnectService::~NetworkReconnectService() {
  if (environment_.connectivity) environment_.connectivity->listen({});
}

Task<Outcome<void>> NetworkReconnectService::init() {
  co_await bindTo(this);
  if (!environment_.connectivity) environment_.connectivity = platformConnectivitySource();
  Task<Outcome<QList<ConnectivityKind>>> check = environment_.connectivity->checkConnectivity();
  const Outcome<QList<ConnectivityKind>> present = co_await check;
  // Returning before listen() means that a failed init leaves no listener behind.
  if (!present.ok()) co_return Outcome<void>::fromError(present.error());
  current_ = normalizeConnectivity(present.value());
  environment_.connectivity->listen(
      [this](const QList<ConnectivityKind>& kinds) { onConnectivityChanged(kinds); });
  co_return Outcome<void>::success();
}

ConnectivitySet
NetworkReconnectService::normalizeConnectivity(const QList<ConnectivityKind>& kinds) {
  ConnectivitySet set(kinds.begin(), kinds.end());
  // "none" beside a real kind is dropped, and an empty list becomes "none": {none, wifi} gives
  // {wifi}, {} gives {none}. The set is therefore never empty.
  if (set.size() > 1) set.erase(ConnectivityKind::none);
  if (set.empty()) set.insert(ConnectivityKind::none);
  return set;
}

void NetworkReconnectService::onConnectivityChanged(const QList<ConnectivityKind>& kinds) {
  ConnectivitySet next = normalizeConnectivity(kinds);
  if (next == current_) return;
  current_ = std::move(next);
  if (current_ == ConnectivitySet{ConnectivityKind::none}) return;
  const qint64 now = environment_.nowMicros();
  // After a trigger at 0, a change at 1999999 is dropped and one at 2000000 passes. Dropped
  // changes do not move lastTrigger_, so a steady stream of them cannot postpone the next
  // reconnect forever.
  if (lastTrigger_ && now - *lastTrigger_ <= kReconnectGapMicros) return;
  lastTrigger_ = now;
  reconnectNow();
}

void NetworkReconnectService::reconnectNow() {
  const Chat& chat = environment_.chat;
  if (!call(chat.servicesRegistered)) return;
  if (call(chat.isLoggedIn) && !call(chat.isPausedInBackground) && chat.ensureConnected)
    chat.ensureConnected();
}

} // namespace yorb::core
