#pragma once

// The REST operations on the own account: the password and its e-mail code, the profile, the
// username and the avatar. Each checks its input first (a refusal with code 10003 and HTTP 400,
// nothing sent), then needs a fresh token (else code 401, `auth_error_unauthorized`), sends with
// the bearer token through the AuthService's client, and turns an HTTP 401 into the unauthorized
// flow before it reports the failure. Secrets in a request body never travel with an error.

#include "core/async/Task.h"
#include "core/http/ApiResult.h"

#include <QByteArray>
#include <QString>

namespace yorb::auth {

class AuthService;

// The line ends of a typed text made LF (CR LF first, then a lone CR), then trimmed.
QString normalizedIntroduction(const QString& text);

core::Task<http::ApiResult<>> changePasswordRequest(AuthService& auth, QString emailCode,
                                                    QString newPassword);
core::Task<http::ApiResult<>> sendPasswordEmailCode(AuthService& auth);
// On success the signed-in user takes the new nickname and introduction (stored).
core::Task<http::ApiResult<>> updateProfileRequest(AuthService& auth, QString introduction,
                                                   QString nickname);
// On success the signed-in user takes the new username and is marked as having changed it.
core::Task<http::ApiResult<>> updateUsernameRequest(AuthService& auth, QString username);
// Multipart, one part "file" named `fileName` ("avatar" when blank). The data is the new avatar
// URL, which the signed-in user takes; the old and the new picture leave the image caches.
core::Task<http::ApiResult<QString>> uploadAvatarRequest(AuthService& auth, QByteArray bytes,
                                                         QString fileName);

} // namespace yorb::auth
