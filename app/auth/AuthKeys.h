/*
 * Names the stored values of the session, the region and endpoints, and the saved accounts, and
 * groups them for work done on a whole set. The arrays repeat the names as literals, so a changed
 * constant needs the same change there. A value stored under an old name is not found under a new
 * one.
 */
#pragma once

#include <array>
#include <string_view>

namespace yorb::auth {

inline constexpr const char* kAccessTokenKey = "access_token";
inline constexpr const char* kRefreshTokenKey = "refresh_token";
inline constexpr const char* kAccessExpiresAtMsKey = "access_expires_at_ms";
inline constexpr const char* kUsernameModifiedKey = "username_modified";
inline constexpr const char* kAppRegionKey = "app_region";
inline constexpr const char* kAppApiEndpointKey = "app_api_endpoint";
inline constexpr const char* kAppWsEndpointKey = "app_ws_endpoint";
// Neither this key nor the migration marker belongs to the two arrays below, so a loop over those
// leaves both alone.
inline constexpr const char* kSavedAccountsKey = "saved_accounts_v1";
inline constexpr const char* kLegacyPrefsMigratedKey = "__legacy_prefs_migrated_v1";

// The session keys, written and cleared together, in this order.
inline constexpr std::array<const char*, 12> kSessionKeys = {
    "access_token", "refresh_token", "access_expires_at_ms", "user_id",    "username",
    "email",        "nickname",      "introduction",         "avatar_url", "username_modified",
    "phone_e164",   "phone_country"};

// What earlier versions kept in the preference store: the session keys, then the endpoints.
inline constexpr std::array<const char*, 15> kLegacyAuthKeys = {
    "access_token",      "refresh_token",    "access_expires_at_ms",
    "user_id",           "username",         "email",
    "nickname",          "introduction",     "avatar_url",
    "username_modified", "phone_e164",       "phone_country",
    "app_region",        "app_api_endpoint", "app_ws_endpoint"};

// string_view compares the characters, not the pointers, so equal text from another literal
// matches too. The key must not be null.
inline bool isTokenKey(const char* key) {
  return std::string_view(key) == kAccessTokenKey || std::string_view(key) == kRefreshTokenKey;
}

} // namespace yorb::auth
