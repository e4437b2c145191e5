#pragma once

#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::auth {

// One account that has signed in on this profile. Its tokens live in the secure credential
// store; the stored record carries empty token texts.
struct SavedAccount {
  QString userId;
  QString username;
  QString nickname;
  QString email;
  QString avatarUrl;
  QString introduction;
  bool usernameModified = false;
  QString phoneE164;
  QString phoneCountry;
  QString accessToken;
  QString refreshToken; // empty: the account must sign in again
  qint64 accessExpiresAtMs = 0;
  QString region;
  QString apiEndpoint;
  QString wsEndpoint;
  qint64 lastActiveAtMs = 0;

  // None for a record whose `user_id`, trimmed, is empty. Texts are taken untrimmed;
  // `username_modified` is true only for the boolean true.
  static std::optional<SavedAccount> fromJson(const json::Json& map);
  // All sixteen keys in their order, the tokens included as they are held here.
  nlohmann::ordered_json toJson() const;

  bool operator==(const SavedAccount&) const = default;
};

} // namespace yorb::auth
