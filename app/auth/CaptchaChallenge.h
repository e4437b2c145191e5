#pragma once

// An image captcha issued by the service: its id (trimmed, never empty) and its picture as the
// Base64 text or data URI exactly as received.

#include <QString>

namespace yorb::auth {

struct CaptchaChallenge {
  QString captchaId;
  QString b64s;
  bool operator==(const CaptchaChallenge&) const = default;
};

// The scenes of verification codes: why the service is asked for one.
inline constexpr const char* kSmsSceneLogin = "login";
inline constexpr const char* kSmsSceneBind = "bind";
inline constexpr const char* kEmailSceneRegister = "register";
inline constexpr const char* kEmailSceneReset = "reset";

// The service's answer to a code request that needs a solved captcha first.
inline constexpr qint64 kCaptchaRequiredCode = 10010;

} // namespace yorb::auth
