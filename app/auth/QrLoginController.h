#pragma once

// QrLoginController: the QR sign-in panel of the wide login screen. It asks QrLoginService for a
// short-lived QR session, polls its status while another signed-in device scans and confirms the
// code, and exchanges a confirmed session for tokens through AuthService, whose applied grant
// makes the login screen move on. A generation counter, raised by every new session and every
// deactivation, voids the results of requests that were started before.

#include "core/async/Task.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <optional>

namespace yorb::core {
class ServiceRegistry;
class TimerSource;
} // namespace yorb::core

namespace yorb::auth {

class AuthService;
class QrLoginService;

inline constexpr int kDefaultQrPollIntervalMs = 1000;
inline constexpr int kQrPollFailureLimit = 5;

// The text of a status word: its translation for the six words the service sends, the word
// itself as received otherwise.
QString qrLoginStatusText(const QString& status);

class QrLoginController : public QObject {
  Q_OBJECT
public:
  // The process-wide registry and the system's timers.
  explicit QrLoginController(QObject* parent = nullptr);
  QrLoginController(core::ServiceRegistry& registry, core::TimerSource& timers,
                    QObject* parent = nullptr);
  ~QrLoginController() override;

  bool isLoading() const { return isLoading_.value(); }
  bool isPolling() const { return isPolling_.value(); }
  // A status request is out; a tick that comes meanwhile asks nothing.
  bool isPollInFlight() const { return pollInFlight_; }
  std::optional<QString> message() const { return message_.value(); }
  std::optional<QString> qrText() const { return qrText_.value(); }
  std::optional<QString> status() const { return status_.value(); }
  std::optional<QString> scannerName() const { return scannerName_.value(); }
  QBindable<bool> bindableIsLoading() { return &isLoading_; }
  QBindable<bool> bindableIsPolling() { return &isPolling_; }
  QBindable<std::optional<QString>> bindableMessage() { return &message_; }
  QBindable<std::optional<QString>> bindableQrText() { return &qrText_; }
  QBindable<std::optional<QString>> bindableStatus() { return &status_; }
  QBindable<std::optional<QString>> bindableScannerName() { return &scannerName_; }

  // The login screen's two entry points: the panel became active (a code is made unless one is
  // shown or on its way), and it stopped being active (everything stops and the panel clears).
  void activate() { ensureStarted(); }
  void deactivate();

  core::Task<void> ensureStarted();
  // A new QR session; also the panel's refresh button. Does nothing while loading.
  core::Task<void> refresh();
  core::Task<void> poll();
  core::Task<void> exchange();

  quint64 generation() const { return generation_; }
  int pollIntervalMs() const { return pollIntervalMs_; }
  int pollFailures() const { return pollFailures_; }
  bool hasExpiryTimer() const { return expiryTimer_ != 0; }

private:
  void startPolling();
  void stopPolling();
  void armPollTick(quint64 timer);
  void startExpiryTimer(qint64 seconds);
  void cancelExpiryTimer();
  void onExpired();
  void resetWithMessage(const QString& text);
  QrLoginService* service() const;

  core::ServiceRegistry* registry_;
  core::TimerSource* timers_;
  AuthService* auth_;

  QProperty<bool> isLoading_{false};
  QProperty<bool> isPolling_{false};
  QProperty<std::optional<QString>> message_;
  QProperty<std::optional<QString>> qrText_;
  QProperty<std::optional<QString>> status_;
  QProperty<std::optional<QString>> scannerName_;

  QString sessionId_;
  QString pollToken_;
  int pollIntervalMs_ = kDefaultQrPollIntervalMs;
  // Timers are single shots of the timer source; a number names the one armed (0: none), and
  // cancelling forgets it, so a shot of a cancelled timer does nothing.
  quint64 pollTimer_ = 0;
  quint64 expiryTimer_ = 0;
  quint64 nextTimer_ = 0;
  bool pollInFlight_ = false;
  int pollFailures_ = 0;
  quint64 generation_ = 0;
};

} // namespace yorb::auth
