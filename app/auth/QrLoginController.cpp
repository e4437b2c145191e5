/*
 * Runs a QR sign-in: refresh creates a session, poll asks for its status at the session's
 * interval, and a confirmed status leads to exchange, which signs in with the session. Late work
 * is discarded by number. generation_ rises with each new refresh and with deactivate, so replies
 * to an older session are ignored. Timers are not cancelled at their source; each carries a number
 * that is compared when it fires. The session id and poll token are needed together, and polling
 * and exchange do not go ahead without both.
 */
#include "auth/QrLoginController.h"

#include "auth/AuthService.h"
#include "auth/QrLoginService.h"
#include "core/async/Awaiters.h"
#include "core/async/TimerSource.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace yorb::auth {

using core::Task;

namespace {

int timerMs(qint64 ms) {
  return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

QString orText(const QString& message, const QString& fallback) {
  return message.isEmpty() ? fallback : message;
}

} // namespace

// An unknown status is shown as its own trimmed word, so a new one from the service still appears,
// though untranslated.
QString qrLoginStatusText(const QString& status) {
  const QString word = text::trimmed(status);
  static const QHash<QString, QString> keys{
      {QStringLiteral("pending_scan"), YORB_TR_KEY("login_qr_status_pending_scan")},
      {QStringLiteral("scanned"), YORB_TR_KEY("login_qr_status_scanned")},
      {QStringLiteral("confirmed"), YORB_TR_KEY("login_qr_status_confirmed")},
      {QStringLiteral("canceled"), YORB_TR_KEY("login_qr_status_canceled")},
      {QStringLiteral("expired"), YORB_TR_KEY("login_qr_status_expired")},
      {QStringLiteral("consumed"), YORB_TR_KEY("login_qr_status_consumed")},
  };
  const auto it = keys.find(word);
  return it == keys.end() ? word : i18n::tr(*it);
}

QrLoginController::QrLoginController(QObject* parent)
    : QrLoginController(core::ServiceRegistry::instance(), core::TimerSource::system(), parent) {}

QrLoginController::QrLoginController(core::ServiceRegistry& registry, core::TimerSource& timers,
                                     QObject* parent)
    : QObject(parent), registry_(&registry), timers_(&timers), auth_(registry.find<AuthService>()) {
}

QrLoginController::~QrLoginController() = default;

QrLoginService* QrLoginController::service() const {
  return registry_->find<QrLoginService>();
}

// Can be called repeatedly: a load, a running poll or an existing code makes it do nothing. An
// expired code keeps its text, so replacing it takes refresh.
Task<void> QrLoginController::ensureStarted() {
  co_await core::bindTo(this);
  if (isLoading() || isPolling() || !text::trimmed(qrText().value_or(QString())).isEmpty())
    co_return;
  co_await refresh();
}

Task<void> QrLoginController::refresh() {
  co_await core::bindTo(this);
  if (isLoading()) co_return;
  const quint64 generation = ++generation_;
  stopPolling();
  cancelExpiryTimer();
  isLoading_ = true;
  message_ = std::nullopt;
  status_ = std::nullopt;
  scannerName_ = std::nullopt;

  // The service starts after the first frame; a panel opened before that fails like a create.
  http::ApiResult<QrCreateResult> result =
      http::ApiResult<QrCreateResult>::failure(i18n::tr(u"login_qr_create_failed"));
  if (QrLoginService* qr = service()) {
    Task<http::ApiResult<QrCreateResult>> creating = qr->create();
    result = co_await creating;
  }
  // deactivate ran during the request and has already reset the state, isLoading_ included, so
  // this reply must not touch it.
  if (generation != generation_) co_return;
  isLoading_ = false;
  if (result.success && result.data) {
    const QrCreateResult& created = *result.data;
    qrText_ = created.qrText;
    sessionId_ = created.qrSessionId;
    pollToken_ = created.pollToken;
    pollIntervalMs_ =
        created.pollIntervalMs > 0 ? timerMs(created.pollIntervalMs) : kDefaultQrPollIntervalMs;
    status_ = QStringLiteral("pending_scan");
    startExpiryTimer(created.expiresIn);
    // Comes last because it reads the id, token and interval stored above and sends the first poll
    // without waiting for a tick.
    startPolling();
    co_return;
  }
  message_ = orText(result.message, i18n::tr(u"login_qr_create_failed"));
  qrText_ = std::nullopt;
  sessionId_.clear();
  pollToken_.clear();
}

void QrLoginController::startPolling() {
  stopPolling();
  if (sessionId_.isEmpty() || pollToken_.isEmpty()) return;
  isPolling_ = true;
  pollTimer_ = ++nextTimer_;
  armPollTick(pollTimer_);
  poll();
}

// Each tick arms the next before it polls, so the rhythm does not depend on reply times. With a
// 2000 ms interval and a reply that takes 5000 ms, the ticks at 2000 and 4000 end at poll's
// in-flight check. A tick whose number is out of date returns without arming another, which ends
// the chain.
void QrLoginController::armPollTick(quint64 timer) {
  timers_->singleShot(pollIntervalMs_, this, [this, timer] {
    if (pollTimer_ != timer) return;
    armPollTick(timer);
    poll();
  });
}

void QrLoginController::stopPolling() {
  pollTimer_ = 0;
  isPolling_ = false;
  pollInFlight_ = false;
  pollFailures_ = 0;
}

void QrLoginController::startExpiryTimer(qint64 seconds) {
  cancelExpiryTimer();
  // Without a positive lifetime no timer runs, and expiry is noticed only through the polled
  // status.
  if (seconds <= 0) return;
  const quint64 timer = ++nextTimer_;
  expiryTimer_ = timer;
  // Compared before multiplying, so the product cannot overflow: 2147483 seconds become 2147483000
  // ms, while 2147484 are capped at 2147483647.
  const qint64 ms = seconds > std::numeric_limits<int>::max() / 1000
                        ? std::numeric_limits<int>::max()
                        : seconds * 1000;
  timers_->singleShot(timerMs(ms), this, [this, timer] {
    if (expiryTimer_ == timer) onExpired();
  });
}

void QrLoginController::cancelExpiryTimer() {
  expiryTimer_ = 0;
}

void QrLoginController::onExpired() {
  expiryTimer_ = 0;
  if (!qrText()) return;
  stopPolling();
  status_ = QStringLiteral("expired");
  message_ = i18n::tr(u"login_qr_status_expired");
}

Task<void> QrLoginController::poll() {
  co_await core::bindTo(this);
  if (pollInFlight_ || sessionId_.isEmpty() || pollToken_.isEmpty()) co_return;
  const quint64 generation = generation_;
  pollInFlight_ = true;

  http::ApiResult<QrStatusResult> result =
      http::ApiResult<QrStatusResult>::failure(i18n::tr(u"login_qr_status_failed"));
  if (QrLoginService* qr = service()) {
    Task<http::ApiResult<QrStatusResult>> asking = qr->status(sessionId_, pollToken_);
    result = co_await asking;
  }
  // The generation alone is not enough: the expiry timer stops polling without changing it, and a
  // late reply would then overwrite the "expired" status.
  if (generation == generation_ && isPolling()) {
    if (result.success && result.data) {
      const QrStatusResult& reply = *result.data;
      pollFailures_ = 0;
      message_ = std::nullopt;
      status_ = reply.status;
      scannerName_ = reply.scannerNickname;
      const QString word = reply.status;
      // The remaining lifetime outranks the status word: "confirmed" with expiresIn 0 ends as
      // expired and is not exchanged.
      if (reply.expiresIn > 0 && word != QLatin1String("expired")) {
        if (word == QLatin1String("consumed") || word == QLatin1String("canceled")) {
          stopPolling();
          cancelExpiryTimer();
          message_ = qrLoginStatusText(word);
        } else if (word == QLatin1String("confirmed")) {
          co_await exchange();
        }
      } else {
        stopPolling();
        cancelExpiryTimer();
        message_ = i18n::tr(u"login_qr_status_expired");
      }
    } else if (++pollFailures_ >= kQrPollFailureLimit) {
      // The count covers failures in a row, since a good reply sets it back to 0. The expiry timer
      // keeps running and can still mark the code as expired.
      stopPolling();
      message_ = i18n::tr(u"login_qr_poll_network_error");
    } else {
      message_ = orText(result.message, i18n::tr(u"login_qr_status_failed"));
    }
  }
  // After a change of generation the flag may belong to a newer session's request and must stay as
  // it is.
  if (generation == generation_) pollInFlight_ = false;
}

Task<void> QrLoginController::exchange() {
  co_await core::bindTo(this);
  const quint64 generation = generation_;
  // Both stop before the request, so that neither a tick nor the expiry timer changes the state
  // while the exchange runs.
  stopPolling();
  cancelExpiryTimer();
  // Looked up again because the service may not have been registered when the controller was
  // built.
  if (!auth_) auth_ = registry_->find<AuthService>();
  if (sessionId_.isEmpty() || pollToken_.isEmpty() || !auth_) {
    resetWithMessage(i18n::tr(u"login_qr_exchange_retry_hint"));
    co_return;
  }
  isLoading_ = true;
  Task<AuthService::ApiResult> exchanging = auth_->exchangeQrLogin(sessionId_, pollToken_);
  const AuthService::ApiResult result = co_await exchanging;
  if (generation != generation_) co_return;
  isLoading_ = false;
  if (result.success) {
    message_ = std::nullopt;
    co_return;
  }
  resetWithMessage(orText(result.message, i18n::tr(u"login_qr_exchange_retry_hint")));
}

// With the code's text gone and polling stopped, the next ensureStarted can create a new session.
void QrLoginController::resetWithMessage(const QString& text) {
  qrText_ = std::nullopt;
  sessionId_.clear();
  pollToken_.clear();
  status_ = std::nullopt;
  scannerName_ = std::nullopt;
  message_ = text;
}

void QrLoginController::deactivate() {
  // Makes pending create, status and exchange replies stale. Their coroutines then return before
  // lowering isLoading_, which is why it is lowered here.
  ++generation_;
  stopPolling();
  cancelExpiryTimer();
  isLoading_ = false;
  qrText_ = std::nullopt;
  sessionId_.clear();
  pollToken_.clear();
  status_ = std::nullopt;
  scannerName_ = std::nullopt;
  message_ = std::nullopt;
}

} // namespace yorb::auth
