#include "core/update/AppUpdateService.h"

#include "core/async/Awaiters.h"

namespace yorb::core {

AppUpdateService::AppUpdateService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {}

void AppUpdateService::init(Session session) {
  session_ = std::move(session);
  if (session_.bindHttpClient) session_.bindHttpClient(&client_);
  if (!session_.isLoggedIn.isValid()) return;
  signedInFollower_ = session_.isLoggedIn.addNotifier([this] {
    if (session_.isLoggedIn.value()) checkAfterDelay();
  });
  if (session_.isLoggedIn.value()) checkAfterDelay();
}

Task<void> AppUpdateService::checkAfterDelay() {
  co_await bindTo(this);
  co_await delay(kAutomaticUpdateCheckDelayMs, *timers_);
  Task<bool> check = runAutomaticCheck();
  co_await check;
}

Task<bool> AppUpdateService::runAutomaticCheck() {
  ++automaticChecks_;
  co_return false;
}

} // namespace yorb::core
