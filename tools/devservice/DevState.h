#pragma once

#include "DevJson.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace yorb::devservice {

// One seeded account. `user` is the profile object the service hands out (never the password).
struct DevAccount {
  QString id;
  QString username;
  QString email;
  QString phoneE164;
  QString password;
  Json user;
  qint64 latestInboxSeq = 0;
  Json sessions = Json::array();
  Json features = Json::array(); // the feature names switched on for this user
  Json seedEntry;                // the account's seed object as written, for families' own keys
  QString friendCode;            // the seed's "friend_code"; empty: the username is the code
};

struct DevTokenGrant {
  QString accessToken;
  QString refreshToken;
  qint64 expiresInS = 0;
};

// The service's in-memory state: accounts from the seed file and the tokens minted for them.
class DevState {
public:
  // Reads a seed document; on a malformed seed returns nothing and sets `error`.
  static std::optional<DevState> fromSeed(const QByteArray& seed, QString* error);

  const DevAccount* findByLogin(const QString& account) const;
  const DevAccount* findById(const QString& id) const;
  const std::vector<DevAccount>& accounts() const { return accounts_; }
  // The accounts whose seed lists the session.
  QStringList membersOfSession(const QString& sessionId) const;
  // The user's own entry of the session, as the session reads list it; null when the user is not
  // a member.
  Json* sessionEntryOf(const QString& userId, const QString& sessionId);
  // A message reached a member of its session: the member's entry takes its preview and time, and
  // a message of someone else counts as unread there. Nothing for a user who is not a member.
  void noteSessionMessage(const QString& userId, const Json& message);
  // The member has read the session: nothing is unread there any more.
  void noteSessionRead(const QString& userId, const QString& sessionId);
  const DevAccount* findByEmail(const QString& email) const;
  const DevAccount* findByPhone(const QString& phoneE164) const;

  // A new account (id "u_" and a counter); the username is taken from the e-mail address or the
  // phone number.
  const DevAccount& createAccount(const QString& email, const QString& phoneE164,
                                  const QString& password);
  void setPassword(const QString& userId, const QString& password);
  void setPhone(const QString& userId, const QString& phoneE164);
  void setProfile(const QString& userId, const QString& nickname, const QString& introduction);
  // The new username, marked as changed (a username changes once).
  void setUsername(const QString& userId, const QString& username);
  void setAvatarUrl(const QString& userId, const QString& url);
  // Removes the account and every token minted for it.
  void removeAccount(const QString& userId);

  DevTokenGrant mintTokens(const QString& userId);
  // Rotates: the old refresh token and the access tokens of its grant stop working.
  std::optional<DevTokenGrant> refresh(const QString& refreshToken, QString* userId);
  // The account an unexpired, unrevoked access token belongs to.
  const DevAccount* accountForAccessToken(const QString& token) const;
  qint64 secondsLeft(const QString& accessToken) const;
  // Makes the access tokens of a user (every user for an empty id) invalid; refresh tokens stay.
  int revokeAccessTokens(const QString& userId);
  void revokeGrantOf(const QString& accessToken);

  // De-duplication ledger for client message ids: false when the id was seen for that user.
  bool rememberClientMsgId(const QString& userId, const QString& clientMsgId);

  // The feature names switched on for clients nobody is signed in to.
  const Json& signedOutFeatures() const { return signedOutFeatures_; }

  QString region() const { return region_; }
  // The sign-in options of a region ("cn", "global"): {phone_login_enabled,
  // phone_register_enabled}; none for another name.
  std::optional<Json> authMethods(const QString& region) const;
  qint64 tokenTtlS() const { return tokenTtlS_; }

private:
  struct AccessToken {
    QString userId;
    QString refreshToken;
    qint64 expiresAtMs = 0;
  };

  DevAccount* mutableById(const QString& id);

  std::vector<DevAccount> accounts_;
  int createdAccounts_ = 0;
  QHash<QString, AccessToken> accessTokens_;
  QHash<QString, QString> refreshTokens_; // refresh token -> user id
  QHash<QString, QSet<QString>> clientMsgIds_;
  Json signedOutFeatures_ = Json::array();
  QString region_ = QStringLiteral("cn");
  Json authMethods_ =
      Json{{"cn", {{"phone_login_enabled", true}, {"phone_register_enabled", true}}},
           {"global", {{"phone_login_enabled", false}, {"phone_register_enabled", false}}}};
  qint64 tokenTtlS_ = 7200;
};

} // namespace yorb::devservice
