/*
 * Starts or revives the socket and reports the application's foreground or background state over
 * it. The entry points record what is wanted in the shared connection state, then leave
 * connecting, retrying and pulling to the service. Where the socket is already connected and
 * authenticated, ensureConnected only schedules a pull; recovery after a resume first sees to the
 * access token and then ends in one of the other entry points.
 */
#include "im/connection/ImLifecycle.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::im {

bool ImLifecycle::hasAuthenticatedSocket() const {
  const ImConnectionState& c = state_.connection;
  return c.isConnected.value() && c.isAuthenticated.value() && c.socket;
}

void ImLifecycle::startConnection(const QString& wsUrl) {
  ImConnectionState& c = state_.connection;
  c.autoReconnect = true;
  c.endpoint = wsUrl;
  // A new URL takes effect at the next connect.
  if (c.isConnected.value() || c.connecting) return;
  markInitialConnectPending();
  im_.setConnectionStage(ImConnectionStage::connecting);
  // A start asked for from outside begins with a fresh attempt count, and a retry still waiting on
  // the timer is dropped so that it does not fire beside this connect.
  c.reconnectAttempts = 0;
  c.reconnectTimer.cancel();
  im_.connect();
}

void ImLifecycle::reconnectIfConfigured() {
  const QString endpoint = state_.connection.endpoint;
  if (!endpoint.isEmpty()) startConnection(endpoint);
}

void ImLifecycle::ensureConnected() {
  ImConnectionState& c = state_.connection;
  if (c.isConnected.value() && c.isAuthenticated.value()) {
    im_.schedulePullSync();
    return;
  }
  c.autoReconnect = true;
  markInitialConnectPending();
  im_.setConnectionStage(ImConnectionStage::reconnecting);
  im_.scheduleReconnect(true);
}

void ImLifecycle::markInitialConnectPending() {
  ImConnectionState& c = state_.connection;
  // Once hasConnectedOnce is set, a later reconnect no longer counts as the initial connect.
  if (!c.hasConnectedOnce && !c.initialConnectPending) c.initialConnectPending = true;
}

void ImLifecycle::setAppState(const QString& appState) {
  // " Foreground " is stored as "foreground"; "inactive" is ignored, so the earlier value stays
  // and nothing is sent.
  const QString value = text::trimmed(appState).toLower();
  if (value != QLatin1String("foreground") && value != QLatin1String("background")) return;
  state_.connection.appState = value;
  // Sent on every call, also when it did not change.
  if (hasAuthenticatedSocket()) sendAppState();
}

void ImLifecycle::sendAppState() {
  if (!hasAuthenticatedSocket()) return;
  const qint64 now = state_.nowMs();
  json::Json payload = json::Json::object();
  payload["app_state"] = state_.connection.appState.toStdString();
  payload["updated_at"] = now;
  im_.send(makeFrame(QStringLiteral("app_state_set"), now, std::move(payload)), true);
}

core::Task<void> ImLifecycle::recoverConnectionAfterResume() {
  co_await core::bindTo(this);
  ImAuthLink& auth = im_.auth();
  if (!auth.isRegistered() || !auth.isSignedIn()) co_return;
  const ImTicket ticket = state_.ticket();
  if (state_.connection.isConnected.value()) {
    const bool fresh = co_await auth.ensureFreshToken();
    // The user may have changed during the wait; a token fetched for the former user must not
    // drive this connection.
    if (!state_.isSameUser(ticket)) co_return;
    if (fresh) {
      refreshPushRegistration();
      if (state_.connection.isAuthenticated.value()) im_.sendReAuth();
    }
    im_.ensureConnected();
    co_return;
  }
  // Without a connection a token that is not blank is enough to try; a refresh is awaited only
  // when there is none.
  bool usable = !text::isBlank(auth.accessToken());
  if (!usable) {
    usable = co_await auth.ensureFreshToken();
    if (!state_.isSameUser(ticket)) co_return;
  }
  if (usable) {
    im_.reconnectIfConfigured();
    refreshPushRegistration();
    co_return;
  }
  im_.ensureConnected();
}

void ImLifecycle::resumePullSync() {
  const ImConnectionState& c = state_.connection;
  if (c.isConnected.value() && c.isAuthenticated.value()) im_.schedulePullSync();
}

} // namespace yorb::im
