/*
 * Sends the user from the splash route to home or sign-in, depending on the session. The REST base
 * address is applied before either navigation, so the screen that opens starts with it in place.
 */
#include "startup/SplashController.h"

#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "core/enums/EnumText.h"
#include "core/http/AppRegion.h"
#include "core/log/Log.h"
#include "im/ImService.h"

namespace yorb::startup {

namespace {

QString flag(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SplashController::SplashController(auth::AuthService& auth, im::ImService& chat,
                                   SplashNavigation& navigation, QObject* parent)
    : QObject(parent), auth_(auth), chat_(chat), navigation_(navigation) {}

void SplashController::runSplashBootstrap() {
  // Session and connection are read once, so the log line and the branches below agree.
  const bool signedIn = auth_.isLoggedIn();
  const bool connected = chat_.isConnected();
  const QString userId = auth_.currentUserId().value_or(QString());
  core::writeLog(
      QStringLiteral("🔐 Splash bootstrap: route=%1 logged_in=%2 user_id=%3 im_connected=%4")
          .arg(navigation_.currentRoute(), flag(signedIn),
               userId.isEmpty() ? QStringLiteral("-") : userId, flag(connected)));
  if (signedIn) {
    QString base = auth::readStoredApiEndpoint().value_or(QString()).trimmed();
    // The stored endpoint is trimmed first, so one holding only spaces also falls back to the
    // region's address.
    if (base.isEmpty()) base = http::apiBaseUrlForRegion(auth::loadAppRegion());
    auth_.applyApiBaseUrl(base);
    if (!connected) {
      core::writeLog(QStringLiteral("🔌 Splash bootstrap triggering IM connect"));
      // Comes after the base address is applied. The result is not checked: home opens whether or
      // not the chat connects.
      chat_.reconnectIfConfigured();
    }
    core::writeLog(QStringLiteral("🧭 Splash bootstrap navigating to home"));
    navigation_.goHome();
    // Keeps the signed-in path from running on into the sign-in reset.
    return;
  }
  const http::AppRegion region = auth::loadAppRegion();
  auth_.applyApiBaseUrl(http::apiBaseUrlForRegion(region));
  core::writeLog(QStringLiteral("🧭 Splash bootstrap navigating to login (region: %1)")
                     .arg(core::enumName(region)));
  navigation_.resetToLogin();
}

} // namespace yorb::startup
