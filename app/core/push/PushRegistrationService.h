#pragma once

// PushRegistrationService: follows the signed-in state; registering a device for push does
// nothing on this platform, and signing out forgets the last registration (five keys of the
// profile's preference store).

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/http/HttpClient.h"
#include "core/prefs/Preferences.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>

namespace yorb::core {

// The last-registration cache, in removal order.
inline constexpr const char* kPushLastRegistrationKeys[] = {
    "push_last_user_id", "push_last_platform", "push_last_push_env", "push_last_token",
    "push_last_device_id"};

class PushRegistrationService : public QObject {
  Q_OBJECT
public:
  struct Session {
    std::function<void(http::HttpClient*)> bindHttpClient;
    QBindable<bool> isLoggedIn;
  };
  using PreferencesSource = std::function<Preferences::Opened()>;

  // `preferences` defaults to the profile's store.
  explicit PushRegistrationService(PreferencesSource preferences = {}, QObject* parent = nullptr);

  // Opens the store (its failure fails the initialisation), binds the client and follows the
  // signed-in flag: a sign-in registers, a sign-out clears the cache.
  Task<Outcome<void>> init(Session session);
  // Nothing to register on this platform.
  Task<void> registerDevice();
  Task<void> clearLastRegistration();

  QString pushEnv() const { return pushEnv_.value(); }
  QBindable<QString> bindablePushEnv() { return &pushEnv_; }
  http::HttpClient& httpClient() { return client_; }

private:
  PreferencesSource preferences_;
  std::shared_ptr<Preferences> store_;
  http::HttpClient client_;
  Session session_;
  QProperty<QString> pushEnv_{QStringLiteral("default")};
  QPropertyNotifier signedInFollower_;
};

} // namespace yorb::core
