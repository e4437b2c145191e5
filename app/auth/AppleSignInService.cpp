/*
 * Turns a native channel's reply into an ApiResult that carries either a trimmed identity token or
 * a text to show. signIn checks the reply from the outside in: the channel, a platform error,
 * other failures, then the token itself. Only a platform error has its code and message mapped, by
 * appleSignInErrorText.
 */
#include "auth/AppleSignInService.h"

#include "core/channel/MethodChannel.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QVariantMap>

namespace yorb::auth {

using core::Task;
using TokenResult = http::ApiResult<QString>;

QString appleSignInErrorText(const QString& code, const QString& message) {
  const QString trimmedCode = text::trimmed(code);
  if (trimmedCode == QLatin1String("sign_in_cancelled")) return i18n::tr(u"login_apple_cancelled");
  if (trimmedCode == QLatin1String("unsupported_platform"))
    return i18n::tr(u"login_apple_unsupported");
  const QString own = text::trimmed(message);
  // An unlisted code with the message " Denied " shows "Denied"; a blank message shows the general
  // failure text.
  return own.isEmpty() ? i18n::tr(u"login_apple_error_failed") : own;
}

AppleSignInService::AppleSignInService(QObject* parent)
    : AppleSignInService(MethodChannel::named(QString::fromLatin1(kAppleSignInChannel)), parent) {}

AppleSignInService::AppleSignInService(MethodChannel* channel, QObject* parent)
    : QObject(parent), channel_(channel) {}

Task<TokenResult> AppleSignInService::signIn() {
  const QString failed = i18n::tr(u"login_apple_error_failed");
  if (!channel_) co_return TokenResult::failure(failed);
  const MethodResult reply = channel_->invokeMethod(QStringLiteral("signInWithApple"));
  // Tested before ok(), which would otherwise give this case the general text and lose the
  // platform's own message.
  if (reply.kind == MethodResult::Kind::error)
    co_return TokenResult::failure(appleSignInErrorText(reply.errorCode, reply.errorMessage));
  // Not implemented and no handler at all end alike.
  if (!reply.ok()) co_return TokenResult::failure(failed);
  const QVariantMap map = reply.value.toMap();
  const QString token = text::trimmed(map.value(QStringLiteral("idToken")).toString());
  // A reply that is no map, or a map without idToken, also arrives here as an empty string.
  if (token.isEmpty()) co_return TokenResult::failure(failed);
  co_return TokenResult::ok(token, 200);
}

Task<TokenResult> GoogleSignInService::signIn() {
  co_return TokenResult::failure(i18n::tr(u"login_google_unsupported"));
}

} // namespace yorb::auth
