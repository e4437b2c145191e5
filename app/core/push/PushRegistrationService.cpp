/*
 * Follows the session's signed-in flag and drops the stored registration keys when it turns false.
 * init opens the store first, so a failure there ends it before the session and client are bound.
 * The flag is followed only after that, because clearing needs the store.
 */
#include "core/push/PushRegistrationService.h"

namespace yorb::core {

namespace {

http::HttpClientOptions pushClientOptions() {
  http::HttpClientOptions options = http::HttpClientOptions::serviceDefaults();
  options.sendTimeoutMs = 10000;
  return options;
}

Preferences::Opened openProfilePreferences() {
  return Preferences::open(Preferences::Scope::profile);
}

} // namespace

// An empty source is replaced by the one for the profile's store, so init can call preferences_
// without a check.
PushRegistrationService::PushRegistrationService(PreferencesSource preferences, QObject* parent)
    : QObject(parent), preferences_(preferences ? std::move(preferences)
                                                : PreferencesSource(openProfilePreferences)),
      client_(pushClientOptions()) {}

Task<Outcome<void>> PushRegistrationService::init(Session session) {
  co_await bindTo(this);
  Preferences::Opened opened = preferences_();
  if (!opened.store) co_return Outcome<void>::failure(opened.error);
  store_ = std::move(opened.store);
  session_ = std::move(session);
  if (session_.bindHttpClient) session_.bindHttpClient(&client_);
  if (session_.isLoggedIn.isValid()) {
    // Kept in a member because destroying the notifier ends the following. It reports changes
    // only, hence the separate check of the present value below.
    signedInFollower_ = session_.isLoggedIn.addNotifier([this] {
      if (session_.isLoggedIn.value())
        registerDevice();
      else
        clearLastRegistration();
    });
    if (session_.isLoggedIn.value()) registerDevice();
  }
  co_return Outcome<void>::success();
}

Task<void> PushRegistrationService::registerDevice() {
  co_return;
}

Task<void> PushRegistrationService::clearLastRegistration() {
  co_await bindTo(this);
  // Before a successful init there is no store, so there is nothing to remove from.
  if (!store_) co_return;
  for (const char* key : kPushLastRegistrationKeys)
    store_->remove(QString::fromLatin1(key));
}

} // namespace yorb::core
