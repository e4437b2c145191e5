#pragma once

// AppUpdateService: arms the automatic update check 3 s after every sign-in (and at start-up when
// a user is signed in). On this platform the automatic check finds nothing: the desktop updater
// reads the feed itself. The about page's check asks the desktop updater for an interactive check.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/http/HttpClient.h"

#include <QObject>
#include <QProperty>

#include <functional>

namespace yorb::core {

class ServiceRegistry;

inline constexpr int kAutomaticUpdateCheckDelayMs = 3000;

class AppUpdateService : public QObject {
  Q_OBJECT
public:
  struct Session {
    std::function<void(http::HttpClient*)> bindHttpClient;
    QBindable<bool> isLoggedIn;
  };

  explicit AppUpdateService(QObject* parent = nullptr);

  void setTimerSource(TimerSource* timers) { timers_ = timers; }

  // Binds the client and follows the signed-in flag for the life of the service.
  void init(Session session);
  // True when an update was found; false at once on this platform.
  Task<bool> runAutomaticCheck();
  // The about page's check: the desktop updater of `registry` (the process-wide one when null)
  // checks interactively and presents what it finds itself; a missing updater or a failed check
  // shows "update_check_failed". Never fails.
  Task<void> checkForUpdates(ServiceRegistry* registry = nullptr);
  // The checks run so far (after their wait).
  int automaticChecks() const { return automaticChecks_; }

  http::HttpClient& httpClient() { return client_; }

private:
  Task<void> checkAfterDelay();

  http::HttpClient client_;
  TimerSource* timers_ = &TimerSource::system();
  Session session_;
  QPropertyNotifier signedInFollower_;
  int automaticChecks_ = 0;
};

} // namespace yorb::core
