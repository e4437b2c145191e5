/*
 * Opens, watches and tears down the WebSocket of the chat service and plans the next attempt after
 * a loss. connect() takes a channel from opening through ready to authentication; closeChannel()
 * undoes that and, with autoReconnect on, leads to scheduleReconnect(), whose timer calls
 * connect() again. All of them work on state_.connection. Its connectionGeneration is raised by a
 * new attempt, a close and a disconnect, so a callback or a resumed coroutine that carries an
 * older number backs out. disconnect() switches autoReconnect off first, which ends the cycle.
 */
#include "im/connection/ImConnection.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImRequestCompleter.h"

#include <QUrl>

#include <algorithm>

namespace yorb::im {

namespace {

void cutSubscription(std::vector<QMetaObject::Connection>& subscription) {
  for (const QMetaObject::Connection& connection : subscription)
    QObject::disconnect(connection);
  subscription.clear();
}

} // namespace

// Doubles from one second and caps at 30: attempt 5 gives 32000, cut to 30000, and higher attempts
// stay there. For attempt 3 at nowMs 1500 the base is 8000 and the jitter 1500 % 700 = 100, so the
// delay is 8100 ms.
qint64 ImConnection::reconnectDelayMs(qint64 attempt, qint64 nowMs) {
  const qint64 exponent = std::clamp<qint64>(attempt, 0, 5);
  const qint64 baseMs = std::clamp<qint64>((qint64(1) << exponent) * 1000, 1000, 30000);
  // The second modulo keeps the jitter within 0 to 699 for a negative clock too: -100 % 700 is
  // -100, plus 700 is 600.
  const qint64 jitterMs =
      ((nowMs % kReconnectJitterModuloMs) + kReconnectJitterModuloMs) % kReconnectJitterModuloMs;
  return baseMs + jitterMs;
}

core::Task<void> ImConnection::connect() {
  co_await core::bindTo(this);
  ImConnectionState& c = state_.connection;
  // No co_await lies between this test and the setting of connecting below, so its answer can't go
  // stale over a suspension.
  if (c.endpoint.isEmpty() || c.isConnected.value() || c.connecting) co_return;
  im_.setConnectionStage(c.reconnectAttempts == 0 ? ImConnectionStage::connecting
                                                  : ImConnectionStage::reconnecting);
  const qint64 generation = ++c.connectionGeneration;
  c.connecting = true;
  core::writeLog(QStringLiteral("🔌 Connecting to WebSocket: ") + c.endpoint);
  // By default the ready limit (10000 ms) runs out before this watchdog (20000 ms), which is left
  // to catch an attempt that hangs beyond it.
  im_.armConnectWatchdog(generation);

  ImChannelPtr channel = im_.makeChannel();
  Subscription subscription = subscribe(channel.get(), generation);
  // The three signals below and the time limit each hold a copy of this completer, so any of them
  // can end the wait. They are hooked up before open(), so a signal raised during that call isn't
  // missed.
  ImRequestCompleter<void> ready;
  ImSocketChannel* raw = channel.get();
  Subscription readyWatch = {
      QObject::connect(raw, &ImSocketChannel::ready, this,
                       [ready]() mutable { ready.complete(core::Outcome<void>::success()); }),
      QObject::connect(raw, &ImSocketChannel::failed, this,
                       [ready](const QString& error) mutable { ready.fail(error); }),
      QObject::connect(raw, &ImSocketChannel::ended, this, [ready]() mutable {
        ready.fail(QStringLiteral("WebSocket closed before it was ready"));
      })};
  ImTimer readyLimit(*state_.scheduler);
  const int limitMs = c.socketReadyWaitMs;
  readyLimit.startOnce(limitMs, [ready, limitMs]() mutable {
    ready.fail(QStringLiteral("WebSocket ready timed out after %1 ms").arg(limitMs));
  });
  raw->open(QUrl(c.endpoint));
  const core::Outcome<void> opened = co_await ready;
  readyLimit.cancel();
  cutSubscription(readyWatch);

  if (!opened.ok()) {
    core::writeLog(QStringLiteral("❌ Connect error: ") + opened.error().message);
    closeStaleSocket(std::move(subscription), std::move(channel));
    // If the channel reported failed or ended, the listener from subscribe() has already closed
    // the channel and raised the generation, so a second close is skipped here. After a ready
    // timeout the number is still this attempt's own, and the close happens here.
    if (generation == c.connectionGeneration) {
      c.connecting = false;
      im_.closeChannel();
    }
    co_return;
  }
  // Superseded or closed while it waited.
  if (generation != c.connectionGeneration) {
    // The channel is still owned by this coroutine and was not put into the state, so dropSocket()
    // couldn't reach it. The state's fields are left to whoever raised the generation.
    closeStaleSocket(std::move(subscription), std::move(channel));
    co_return;
  }

  im_.cancelConnectWatchdog();
  c.socket = std::move(channel);
  c.socketSubscription = std::move(subscription);
  c.connecting = false;
  c.isConnected = true;
  // Starts the silence count at the opening, since 0 stands for no pong at all.
  c.lastPongAtMs = state_.monotonicMs();
  im_.setConnectionStage(ImConnectionStage::authenticating);
  const ImTicket ticket = state_.ticket();
  co_await im_.authenticate();
  // Whatever authentication came to, unless the socket went meanwhile (the next one starts its
  // own).
  if (state_.isCurrent(ticket)) im_.startHeartbeat();
}

ImConnection::Subscription ImConnection::subscribe(ImSocketChannel* channel, qint64 generation) {
  return {QObject::connect(
              channel, &ImSocketChannel::textReceived, this,
              [this, generation](const QString& text) { im_.onSocketData(generation, text); }),
          QObject::connect(channel, &ImSocketChannel::failed, this,
                           [this, generation](const QString& error) {
                             // A listener made for generation 4 must not close the socket of
                             // generation 5.
                             if (generation != state_.connection.connectionGeneration) return;
                             core::writeLog(QStringLiteral("❌ WebSocket error: ") + error);
                             im_.closeChannel();
                           }),
          QObject::connect(channel, &ImSocketChannel::ended, this, [this, generation] {
            if (generation != state_.connection.connectionGeneration) return;
            core::writeLog(QStringLiteral("🔌 WebSocket closed"));
            im_.closeChannel();
          })};
}

void ImConnection::closeStaleSocket(Subscription subscription, ImChannelPtr channel) {
  // The listeners go first, so an ended signal raised by close() can't lead back into
  // closeChannel().
  cutSubscription(subscription);
  QString ignored;
  if (channel) channel->close(&ignored);
}

void ImConnection::dropSocket() {
  ImConnectionState& c = state_.connection;
  cutSubscription(c.socketSubscription);
  // Moved out of the state before it is closed: code that runs during close() finds no socket
  // there, and a nested call returns at the null test.
  ImChannelPtr socket = std::move(c.socket);
  if (!socket) return;
  QString error;
  if (!socket->close(&error)) core::writeLog(QStringLiteral("WebSocket close error: ") + error);
}

void ImConnection::closeChannel(std::optional<ImConnectionStage> stage) {
  ImConnectionState& c = state_.connection;
  ++c.connectionGeneration;
  c.connecting = false;
  im_.cancelConnectWatchdog();
  // Both flags are down before the parts' hooks run and the socket is dropped, so code called from
  // there already sees the connection as gone.
  c.isConnected = false;
  c.isAuthenticated = false;
  state_.friendSyncInFlight = false;
  state_.resendFromStoreInFlight = false;
  c.lastPongAtMs = 0;
  state_.consecutiveSendAckTimeouts = 0;
  c.heartbeatTimer.cancel();
  im_.cancelHandshakeTimeout();
  im_.cancelAllSendAckTimers();
  im_.cancelStreamStallTimers();
  // The other areas' per-socket state: presence timers, read flush, pull-sync timer, lanes.
  im_.runPartHook(&ImPart::onChannelClosed);
  dropSocket();
  // The caller's stage counts when autoReconnect is off; with it on, the stage becomes
  // reconnecting whatever was passed.
  if (!c.autoReconnect) {
    c.initialConnectPending = false;
    im_.setConnectionStage(stage.value_or(ImConnectionStage::disconnected));
    return;
  }
  im_.setConnectionStage(ImConnectionStage::reconnecting);
  im_.scheduleReconnect(false);
}

void ImConnection::scheduleReconnect(bool immediate) {
  ImConnectionState& c = state_.connection;
  if (!c.autoReconnect || c.endpoint.isEmpty()) return;
  if (c.connecting) {
    if (!immediate) return;
    // The attempt in progress is abandoned: its late ready finds another generation.
    ++c.connectionGeneration;
    c.connecting = false;
    im_.cancelConnectWatchdog();
  }
  // A plain request leaves a waiting timer alone and so keeps its delay; an immediate one goes on
  // and arms it anew with 0.
  if (!immediate && c.reconnectTimer.isPending()) return;
  if (c.isConnected.value()) {
    if (c.isAuthenticated.value()) return;
    core::writeLog(QStringLiteral("🔌 Closing the unauthenticated WebSocket to reconnect"));
    // It schedules a reconnect of its own, which the timer armed below replaces.
    im_.closeChannel(ImConnectionStage::reconnecting);
  }
  im_.setConnectionStage(ImConnectionStage::reconnecting);
  // An immediate request restarts the backoff: the counter goes to 0 and is stored as 1, so a
  // plain request after it waits 2000 to 2699 ms.
  if (immediate) c.reconnectAttempts = 0;
  const qint64 attempt = c.reconnectAttempts;
  c.reconnectAttempts = attempt + 1;
  const qint64 delayMs = immediate ? 0 : reconnectDelayMs(attempt, state_.nowMs());
  core::writeLog(
      QStringLiteral("🔄 Reconnecting in %1ms (attempt %2)").arg(delayMs).arg(c.reconnectAttempts));
  c.reconnectTimer.startOnce(delayMs, [this] {
    // Checked when the timer fires, because a connection may have been started by other means
    // during the delay.
    const ImConnectionState& now = state_.connection;
    if (!now.isConnected.value() && !now.connecting) im_.connect();
  });
}

void ImConnection::disconnect(ImConnectionStage finalStage) {
  ImConnectionState& c = state_.connection;
  // Cleared before anything is torn down, so a reconnect requested by code called from below
  // returns at once in scheduleReconnect().
  c.autoReconnect = false;
  c.initialConnectPending = false;
  ++c.connectionGeneration;
  c.connecting = false;
  c.lastPongAtMs = 0;
  c.heartbeatTimer.cancel();
  c.handshakeTimer.cancel();
  c.reconnectTimer.cancel();
  dropSocket();
  im_.failPendingRequestsOnDisconnect();
  c.reconnectAttempts = 0;
  c.isConnected = false;
  c.isAuthenticated = false;
  // The other areas' timers: read flush, pull-sync, presence, first-window loads, agent output.
  im_.runPartHook(&ImPart::onDisconnected);
  im_.setConnectionStage(finalStage);
  im_.cancelAllSendAckTimers();
}

void ImConnection::reconnectAfterStateReset() {
  ImConnectionState& c = state_.connection;
  if (!c.isAuthenticated.value()) return;
  core::writeLog(
      QStringLiteral("🔁 Runtime state reset on an authenticated WebSocket, reconnecting..."));
  // The service is up: no backoff, the reconnect below is immediate.
  c.autoReconnect = false;
  // With autoReconnect off, closeChannel() takes its early return and plans no delayed attempt
  // before ensureConnected() is called.
  im_.closeChannel(ImConnectionStage::reconnecting);
  im_.ensureConnected();
}

void ImConnection::armConnectWatchdog(qint64 generation) {
  ImConnectionState& c = state_.connection;
  c.connectWatchdogTimer.startOnce(c.connectWatchdogTimeoutMs, [this, generation] {
    ImConnectionState& now = state_.connection;
    // The watchdog acts if its own attempt is still connecting; one that has finished or been
    // replaced is left alone.
    if (!now.connecting || now.connectionGeneration != generation) return;
    core::writeLog(QStringLiteral("⚠️ Connect attempt wedged, force recycle"));
    now.connecting = false;
    im_.closeChannel(ImConnectionStage::reconnecting);
  });
}

void ImConnection::cancelConnectWatchdog() {
  state_.connection.connectWatchdogTimer.cancel();
}

} // namespace yorb::im
