/*
 * Runs the token handshake on the chat socket and decides what follows each outcome. authenticate
 * and sendReAuth send a frame and arm one shared timer; the handlers of the answers cancel that
 * timer first, then branch on the numeric code. An accepted answer goes on to sync work, a busy
 * server leads to a reconnect, and another refusal goes through refreshTokenAfterAuthFailure.
 * Waits for a token refresh are bracketed by an ImTicket, so a result that arrives late cannot act
 * on another user or a newer socket.
 */
#include "im/connection/ImAuthHandshake.h"

#include "core/log/Log.h"
#include "core/profile/DeviceId.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::im {

namespace {

using http::TokenRefreshStatus;
using json::Json;

const QString kLoginRoute = QStringLiteral("/login");

// Codes compare as numbers: "0" as text is not an acceptance.
bool codeIs(const Json& code, qint64 expected) {
  // A missing or textual code matches none of the number kinds and ends as false, so it counts as
  // a refusal. A float compares by value: 0.0 is accepted, 0.5 is not.
  if (code.is_number_integer()) return code.get<qint64>() == expected;
  if (code.is_number_unsigned()) return expected >= 0 && code.get<quint64>() == quint64(expected);
  return code.is_number_float() && code.get<double>() == double(expected);
}

bool isAccepted(const Json& code) {
  return codeIs(code, 0);
}

bool isServerBusy(const Json& code) {
  return codeIs(code, kServerBusyCode);
}

QString codeText(const Json& code) {
  return code.is_null() ? QStringLiteral("null") : json::textForm(code);
}

} // namespace

// The match is exact and case-sensitive, so an unfamiliar reason falls on the side that signs the
// user out in handleKicked.
bool isReplacedSessionKick(const QString& reason) {
  return reason == QLatin1String("same_platform_login") ||
         reason == QLatin1String("replaced_by_new_connection");
}

// Gets a usable token, refreshing it first if the current one fails the margin check, then sends
// the auth frame. It ends without sending when the refresh fails, the token is blank, or the user
// or socket changed during the wait.
core::Task<void> ImAuthHandshake::authenticate() {
  co_await core::bindTo(this);
  ImAuthLink& auth = im_.auth();
  // Taken before the wait, so the checks below compare against the socket and user this attempt
  // began with.
  const ImTicket ticket = state_.ticket();
  if (!auth.hasValidAccessToken(kAuthTokenMarginMs)) {
    const TokenRefreshStatus status = co_await auth.refreshTokenIfNeeded(false);
    // The order of the checks matters. An invalid session concerns the user, so it is handled even
    // if the socket has changed; closing the channel concerns the socket, so it needs the full
    // check. If generation 4 started the refresh and 5 is now open, closing here would cut off the
    // new socket.
    if (!state_.isSameUser(ticket)) co_return;
    if (status == TokenRefreshStatus::invalidSession) {
      core::writeLog(QStringLiteral("❌ Session invalid before WS auth"));
      auth.handleUnauthorized();
      co_return;
    }
    if (!state_.isCurrent(ticket)) co_return;
    if (status == TokenRefreshStatus::temporaryFailure) {
      core::writeLog(
          QStringLiteral("⚠️ Token refresh unavailable before WS auth, retry later"));
      im_.closeChannel(ImConnectionStage::reconnecting);
      co_return;
    }
  }
  // Read only after the refresh, so that a renewed token is the one sent.
  const QString token = auth.accessToken();
  if (text::isBlank(token)) {
    core::writeLog(QStringLiteral("❌ No token available"));
    im_.closeChannel(ImConnectionStage::reconnecting);
    co_return;
  }
  const std::shared_ptr<core::Preferences> preferences = im_.preferences();
  const QString deviceId = core::loadOrCreateDeviceId(preferences.get());
  core::writeLog(QStringLiteral("📤 Sending auth..."));
  im_.setConnectionStage(ImConnectionStage::authenticating);
  Json payload = Json::object();
  payload["token"] = token.toStdString();
  payload["device_id"] = deviceId.toStdString();
  payload["platform"] = kAuthPlatform;
  // The timer starts only if the send reports success, since otherwise there is no answer to wait
  // for.
  if (im_.send(makeFrame(QStringLiteral("auth"), 1, std::move(payload)), false))
    armHandshakeTimeout(QStringLiteral("auth"));
}

// Presents the current token on a socket that is already authenticated. In any other state it does
// nothing, because authenticate reads the token itself when a socket starts its handshake.
void ImAuthHandshake::sendReAuth() {
  const ImConnectionState& c = state_.connection;
  if (!c.isConnected.value() || !c.isAuthenticated.value() || !c.socket) return;
  const QString token = im_.auth().accessToken();
  if (token.isEmpty()) return;
  Json payload = Json::object();
  payload["token"] = token.toStdString();
  core::writeLog(QStringLiteral("📤 Sending re_auth..."));
  if (im_.send(makeFrame(QStringLiteral("re_auth"), state_.nowMs(), std::move(payload)), true))
    armHandshakeTimeout(QStringLiteral("re_auth"));
}

core::Task<void> ImAuthHandshake::handleAuthAck(Json payload) {
  co_await core::bindTo(this);
  cancelHandshakeTimeout();
  const Json& code = json::field(payload, "code");
  if (isAccepted(code)) {
    // Time-outs counted on an earlier connection must not weigh on this one.
    state_.consecutiveSendAckTimeouts = 0;
    state_.connection.isAuthenticated = true;
    state_.connection.reconnectAttempts = 0;
    im_.setConnectionStage(ImConnectionStage::connected);
    core::writeLog(QStringLiteral("✅ Auth success, user_id: ") +
                   json::textForm(json::field(payload, "user_id")));
    // This ticket covers the inbox step alone. If the socket closes or the user changes during it,
    // the post-auth steps are skipped, as they belong to the connection that was just accepted.
    const ImTicket ticket = state_.ticket();
    co_await im_.applyLatestInboxSeq(payload);
    if (!state_.isCurrent(ticket)) co_return;
    co_await im_.runPostAuthSteps();
    co_return;
  }
  core::writeLog(QStringLiteral("❌ Auth failed: code=") + codeText(code) + QStringLiteral(" msg=") +
                 json::textForm(json::field(payload, "msg")));
  if (isServerBusy(code)) {
    keepSessionAndReconnect();
    co_return;
  }
  co_await refreshTokenAfterAuthFailure(false);
}

core::Task<void> ImAuthHandshake::handleReAuthAck(Json payload) {
  co_await core::bindTo(this);
  cancelHandshakeTimeout();
  const Json& code = json::field(payload, "code");
  if (isAccepted(code)) {
    state_.consecutiveSendAckTimeouts = 0;
    // Only a positive lifetime replaces the stored expiry: 3600 is passed on, while 0 or a
    // negative value leaves the expiry as it was.
    const qint64 expiresIn = json::parseIntLoose(json::field(payload, "expires_in"));
    if (expiresIn > 0) im_.auth().updateAccessExpiry(expiresIn);
    co_await im_.restoreCurrentSessionRealtimeState();
    co_return;
  }
  core::writeLog(QStringLiteral("❌ re_auth failed: code=") + codeText(code) + QStringLiteral(" ") +
                 json::textForm(json::field(payload, "msg")));
  if (isServerBusy(code)) {
    keepSessionAndReconnect();
    co_return;
  }
  co_await refreshTokenAfterAuthFailure(true);
}

void ImAuthHandshake::keepSessionAndReconnect() {
  core::writeLog(QStringLiteral("⚠️ Server temporarily unavailable, keep session"));
  // Set before the close, so that reconnecting is already allowed when the channel goes down.
  state_.connection.autoReconnect = true;
  im_.closeChannel(ImConnectionStage::reconnecting);
}

// Shared by both refusals. The refresh is forced because the server has just refused a token that
// may still look valid locally. With a new token, a refused re_auth is repeated on the same
// socket, while a refused auth closes the socket and lets the next one authenticate from the
// start.
core::Task<void> ImAuthHandshake::refreshTokenAfterAuthFailure(bool forReAuth) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  const TokenRefreshStatus status = co_await im_.auth().refreshTokenIfNeeded(true);
  if (!state_.isSameUser(ticket)) co_return;
  // Comes before the socket check, because a dead session must be ended even when the refused
  // socket is already gone.
  if (status == TokenRefreshStatus::invalidSession) {
    core::writeLog(QStringLiteral("❌ Session invalid after WS auth failure"));
    im_.auth().handleUnauthorized();
    co_return;
  }
  // The socket that was refused has gone meanwhile: its successor authenticates afresh.
  if (!state_.isCurrent(ticket)) co_return;
  if (status == TokenRefreshStatus::temporaryFailure) {
    core::writeLog(QStringLiteral("⚠️ WS auth refresh failed temporarily, keep session"));
    state_.connection.autoReconnect = true;
    im_.closeChannel(ImConnectionStage::reconnecting);
    co_return;
  }
  if (forReAuth) {
    im_.sendReAuth();
    co_return;
  }
  core::writeLog(QStringLiteral("🔁 Token refreshed after auth failure, reconnecting..."));
  state_.connection.autoReconnect = true;
  im_.closeChannel(ImConnectionStage::reconnecting);
}

core::Task<void> ImAuthHandshake::handleKicked(Json payload) {
  co_await core::bindTo(this);
  cancelHandshakeTimeout();
  const Json& value = json::field(payload, "reason");
  // A missing reason becomes "unknown", which is no replaced-session reason, so that kick ends in
  // logout.
  const QString reason = value.is_null() ? QStringLiteral("unknown") : json::trimmedOrEmpty(value);
  core::writeLog(QStringLiteral("⚠️ Kicked by server: ") + reason);
  // Turned off before the disconnect, so that a kicked client does not come straight back and
  // compete with the connection that replaced it.
  state_.connection.autoReconnect = false;
  // Before the stage changes: whoever follows the stage reads why at once.
  state_.connection.kickedBySignInElsewhere = isReplacedSessionKick(reason);
  im_.disconnect(ImConnectionStage::kicked);
  if (isReplacedSessionKick(reason)) {
    core::writeLog(QStringLiteral("ℹ️ Preserve local auth after kick: ") + reason);
    co_return;
  }
  co_await im_.auth().logout();
  redirectToLoginIfNeeded();
}

void ImAuthHandshake::redirectToLoginIfNeeded() {
  // Avoids resetting the navigation when the login page is already on top, for instance because
  // logout led there.
  if (im_.auth().currentRoute() == kLoginRoute) return;
  im_.auth().resetToLogin();
}

// auth and re_auth share one timer, so arming it for one replaces a wait still running for the
// other. The label is captured by value because the callback runs after this call has returned.
void ImAuthHandshake::armHandshakeTimeout(const QString& label) {
  cancelHandshakeTimeout();
  state_.connection.handshakeTimer.startOnce(kHandshakeTimeoutMs, [this, label] {
    // A socket that is already down needs no second close from here.
    if (!state_.connection.isConnected.value()) return;
    core::writeLog(QStringLiteral("⚠️ ") + label +
                   QStringLiteral(" handshake timeout, reconnecting..."));
    state_.connection.autoReconnect = true;
    im_.closeChannel(ImConnectionStage::reconnecting);
  });
}

void ImAuthHandshake::cancelHandshakeTimeout() {
  state_.connection.handshakeTimer.cancel();
}

} // namespace yorb::im
