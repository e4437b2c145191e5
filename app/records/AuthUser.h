#pragma once

#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::auth {

// The signed-in user. A signed-in user's id is never empty.
struct AuthUser {
  QString id;
  QString username;
  QString email;
  QString nickname;
  QString introduction;
  std::optional<QString> avatarUrl;
  bool usernameModified = false;
  QString phoneE164;
  QString phoneCountry;

  bool hasPhone() const;

  // From a map of the service: texts trimmed, the nickname falls back to the user name, the
  // avatar URL as it came. An avatar URL that is neither text nor null is a format error.
  static json::ReadResult<AuthUser> fromJson(const json::Json& map);

  bool operator==(const AuthUser&) const = default;
};

} // namespace yorb::auth
