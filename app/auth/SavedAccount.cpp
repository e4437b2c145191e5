/*
 * Converts one saved account between its JSON record and the struct. Reading is lenient about the
 * single fields, where null becomes an empty text, and strict only about the user id, while
 * writing puts out every field, empty or not.
 */
#include "auth/SavedAccount.h"

#include "core/text/TextTrim.h"

namespace yorb::auth {

using json::Json;

namespace {

QString textOf(const Json& map, const char* key) {
  // Null is caught here, ahead of textForm, so the callers get an empty text for it and need no
  // check of their own.
  const Json& value = json::field(map, key);
  return value.is_null() ? QString() : json::textForm(value);
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

} // namespace

std::optional<SavedAccount> SavedAccount::fromJson(const Json& map) {
  SavedAccount a;
  a.userId = text::trimmed(textOf(map, "user_id"));
  // The trimmed id is what the store compares and builds its token entry names from, so a record
  // without one cannot be used.
  if (a.userId.isEmpty()) return std::nullopt;
  a.username = textOf(map, "username");
  a.nickname = textOf(map, "nickname");
  a.email = textOf(map, "email");
  a.avatarUrl = textOf(map, "avatar_url");
  a.introduction = textOf(map, "introduction");
  const Json& modified = json::field(map, "username_modified");
  // The type test must come first, because get<bool>() throws on a value of another type. The text
  // "true" and the number 1 both read as false.
  a.usernameModified = modified.is_boolean() && modified.get<bool>();
  a.phoneE164 = textOf(map, "phone_e164");
  a.phoneCountry = textOf(map, "phone_country");
  a.accessToken = textOf(map, "access_token");
  a.refreshToken = textOf(map, "refresh_token");
  a.accessExpiresAtMs = json::parseIntLoose(json::field(map, "access_expires_at_ms"));
  a.region = textOf(map, "region");
  a.apiEndpoint = textOf(map, "api_endpoint");
  a.wsEndpoint = textOf(map, "ws_endpoint");
  a.lastActiveAtMs = json::parseIntLoose(json::field(map, "last_active_at_ms"));
  return a;
}

nlohmann::ordered_json SavedAccount::toJson() const {
  // An ordered_json object keeps the order of insertion, so the order of the assignments below is
  // the order of the keys in the written text.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["user_id"] = utf8(userId);
  out["username"] = utf8(username);
  out["nickname"] = utf8(nickname);
  out["email"] = utf8(email);
  out["avatar_url"] = utf8(avatarUrl);
  out["introduction"] = utf8(introduction);
  out["username_modified"] = usernameModified;
  out["phone_e164"] = utf8(phoneE164);
  out["phone_country"] = utf8(phoneCountry);
  out["access_token"] = utf8(accessToken);
  out["refresh_token"] = utf8(refreshToken);
  // qint64 and std::int64_t can be distinct types of the same width; the cast changes no value.
  out["access_expires_at_ms"] = static_cast<std::int64_t>(accessExpiresAtMs);
  out["region"] = utf8(region);
  out["api_endpoint"] = utf8(apiEndpoint);
  out["ws_endpoint"] = utf8(wsEndpoint);
  out["last_active_at_ms"] = static_cast<std::int64_t>(lastActiveAtMs);
  return out;
}

} // namespace yorb::auth
