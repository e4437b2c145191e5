#pragma once

// AppleSignInService: the identity token of Apple sign-in, asked of the native channel
// "pub.qzm.yorb/apple_sign_in". Neither deliverable answers that channel on the desktop, so there
// the call ends in login_apple_error_failed. GoogleSignInService: Google sign-in is not offered on
// the desktop and always reports so.

#include "core/async/Task.h"
#include "core/http/ApiResult.h"

#include <QObject>
#include <QString>

namespace yorb {
class MethodChannel;
}

namespace yorb::auth {

inline constexpr const char* kAppleSignInChannel = "pub.qzm.yorb/apple_sign_in";

// A platform error of the channel as text: "sign_in_cancelled" and "unsupported_platform" have
// texts of their own; any other code shows the error's message, else login_apple_error_failed.
QString appleSignInErrorText(const QString& code, const QString& message);

class AppleSignInService : public QObject {
  Q_OBJECT
public:
  // Talks to `channel`, the process-wide one of the name by default.
  explicit AppleSignInService(QObject* parent = nullptr);
  explicit AppleSignInService(MethodChannel* channel, QObject* parent = nullptr);

  // The identity token (trimmed) on success (code 0, status 200); else code 50001, status 0 and
  // the text to show.
  core::Task<http::ApiResult<QString>> signIn();

private:
  MethodChannel* channel_;
};

class GoogleSignInService : public QObject {
  Q_OBJECT
public:
  explicit GoogleSignInService(QObject* parent = nullptr) : QObject(parent) {}

  // Always a failure with login_google_unsupported.
  core::Task<http::ApiResult<QString>> signIn();
};

} // namespace yorb::auth
