/*
 * Builds the signed-in user from a map of the service. Its texts are read leniently, while an
 * avatar URL of the wrong type fails the whole read.
 */
#include "records/AuthUser.h"

#include "core/text/TextTrim.h"

namespace yorb::auth {

using json::Json;

bool AuthUser::hasPhone() const {
  return !text::isBlank(phoneE164);
}

json::ReadResult<AuthUser> AuthUser::fromJson(const Json& map) {
  AuthUser user;
  user.id = json::trimmedOrEmpty(json::field(map, "id"));
  user.username = json::trimmedOrEmpty(json::field(map, "username"));
  user.email = json::trimmedOrEmpty(json::field(map, "email"));
  user.introduction = json::trimmedOrEmpty(json::field(map, "introduction"));
  user.phoneE164 = json::trimmedOrEmpty(json::field(map, "phone_e164"));
  user.phoneCountry = json::trimmedOrEmpty(json::field(map, "phone_country"));
  user.nickname = json::trimmedOrEmpty(json::field(map, "nickname"));
  // Runs after trimming, so a nickname of blanks falls back too. The user name must already be
  // read.
  if (user.nickname.isEmpty()) user.nickname = user.username;
  user.usernameModified = json::parseTruthy(json::field(map, "username_modified"));
  const Json& avatar = json::field(map, "avatar_url");
  // Missing or null leaves the optional without a value, while an empty text sets it to an empty
  // string.
  if (avatar.is_string()) {
    user.avatarUrl = QString::fromStdString(avatar.get<std::string>());
  } else if (!avatar.is_null()) {
    return json::ReadResult<AuthUser>::failure(QStringLiteral("avatar_url expects text, got ") +
                                               json::typeName(avatar));
  }
  return json::ReadResult<AuthUser>::success(std::move(user));
}

} // namespace yorb::auth
