#pragma once

// The sign-in options of a region, the remembered region choice, how a region is shown, and the
// decoder of image captchas delivered as Base64 text or a data URI.

#include "core/http/AppRegion.h"
#include "core/json/JsonReaders.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace yorb::auth {

struct AuthMethods {
  QString region;
  bool phoneLoginEnabled = false;
  bool phoneRegisterEnabled = false;

  // A flag is on only for the JSON literal true.
  static AuthMethods fromJson(const json::Json& data);
  // The requested region with both options off: what the screens use after a failed fetch.
  static AuthMethods none(const QString& region = {}) { return AuthMethods{region, false, false}; }
  bool operator==(const AuthMethods&) const = default;
};

// `auth_methods_fetch_failed`, or "Failed to load auth methods" when the tables have no text.
QString authMethodsFailedText();

// Remembers the chosen region ("cn" or "global"); every failure is swallowed.
void persistAppRegion(const QString& regionName);

// How a region is shown by the region picker and the cross-region offer.
struct RegionDisplay {
  QString flag;
  QString nameKey;
  QString descriptionKey;
};
RegionDisplay regionDisplay(http::AppRegion region);
// The translated name of a region.
QString regionDisplayName(http::AppRegion region);

// The bytes of an image captcha: what follows the first "base64," (when there is one), decoded;
// none for a blank text or invalid Base64.
std::optional<QByteArray> decodeBase64DataUri(const QString& text);

} // namespace yorb::auth
