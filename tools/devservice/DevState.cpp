/*
 * Holds the accounts, session rows, feature lists and token grants of the development service in
 * memory. fromSeed builds a whole state from a JSON document or reports the first error; after
 * that, the other methods look up and change that state. Account data exists twice, as fields used
 * for lookups and as the user JSON, and the setters keep the two in step. Each grant ties an
 * access token to a refresh token, so that refreshing or ending a grant removes both.
 */
#include "DevState.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace yorb::devservice {

namespace {

// Gives the prefix followed by 48 hex digits, from 24 bytes of the system's random source.
QString newToken(const char* prefix) {
  // The bytes may start uninitialized because the fill covers them all: 24 / 4 = 6 words. The
  // length must stay a multiple of 4, or the tail would keep undefined bytes.
  QByteArray bytes(24, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                        bytes.size() / int(sizeof(quint32)));
  return QString::fromLatin1(prefix) + QString::fromLatin1(bytes.toHex());
}

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// A list of feature names: texts only.
bool readFeatures(const Json& holder, Json* out, const QString& where, QString* error) {
  const auto features = holder.find("features");
  // An absent key is no error and leaves the list as the caller had it.
  if (features == holder.end()) return true;
  bool texts = features->is_array();
  // A value that is not a list is swapped for an empty one, so the loop is skipped and the error
  // below is reported. An empty list passes.
  for (const Json& name : texts ? *features : Json::array())
    texts = texts && name.is_string();
  if (!texts) {
    *error = QStringLiteral("features of %1 must be a list of texts").arg(where);
    return false;
  }
  *out = *features;
  return true;
}

// On failure the error is set and the account may be half filled, so the caller has to discard it.
bool readAccount(const Json& entry, DevAccount* out, QString* error) {
  if (!entry.is_object()) {
    *error = QStringLiteral("every account must be an object");
    return false;
  }
  out->id = jsonText(entry, "id").trimmed();
  out->username = jsonText(entry, "username").trimmed();
  out->email = jsonText(entry, "email").trimmed();
  out->phoneE164 = jsonText(entry, "phone_e164").trimmed();
  const auto pw = entry.find("password");
  if (out->id.isEmpty() || out->username.isEmpty() || pw == entry.end() || !pw->is_string()) {
    *error = QStringLiteral("an account needs an id, a username and a password text");
    return false;
  }
  // The password is taken exactly as written, while the id, username, email and phone are trimmed.
  out->password = toQString(pw->get<std::string>());
  out->seedEntry = entry;
  const auto seq = entry.find("latest_inbox_seq");
  // A number written with a fraction, such as 3.0, is refused as well.
  if (seq != entry.end() && !seq->is_number_integer()) {
    *error = QStringLiteral("latest_inbox_seq of account %1 must be an integer").arg(out->id);
    return false;
  }
  out->latestInboxSeq = seq == entry.end() ? 0 : seq->get<qint64>();
  const auto sessions = entry.find("sessions");
  if (sessions != entry.end()) {
    if (!sessions->is_array()) {
      *error = QStringLiteral("sessions of account %1 must be a list").arg(out->id);
      return false;
    }
    // The entries themselves are not checked here, so code that reads them tests for an object
    // first.
    out->sessions = *sessions;
  }
  if (!readFeatures(entry, &out->features, QStringLiteral("account ") + out->id, error))
    return false;

  const auto modified = entry.find("username_modified");
  if (modified != entry.end() && !modified->is_boolean()) {
    *error = QStringLiteral("username_modified of account %1 must be a boolean").arg(out->id);
    return false;
  }

  out->friendCode = jsonText(entry, "friend_code").trimmed();
  const QString nickname = jsonText(entry, "nickname").trimmed();
  // This is the JSON form of the account. Its id keeps the type and spelling of the seed, while
  // the id field used for lookups is trimmed text. A missing nickname falls back to the username.
  out->user = Json{
      {"id", entry.at("id")},
      {"username", toStd(out->username)},
      {"email", toStd(out->email)},
      {"nickname", toStd(nickname.isEmpty() ? out->username : nickname)},
      {"introduction", toStd(jsonText(entry, "introduction"))},
      {"avatar_url", entry.contains("avatar_url") ? entry.at("avatar_url") : Json(nullptr)},
      {"username_modified", modified != entry.end() && modified->get<bool>()},
      {"phone_e164", toStd(out->phoneE164)},
      {"phone_country", toStd(jsonText(entry, "phone_country"))},
  };
  return true;
}

} // namespace

// Returns a complete state or none: the first problem sets the error and the partly built state is
// dropped.
std::optional<DevState> DevState::fromSeed(const QByteArray& seed, QString* error) {
  const Json doc = Json::parse(seed.constData(), seed.constData() + seed.size(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = QStringLiteral("seed is not a JSON object");
    return std::nullopt;
  }
  // The depth is checked before parts of the document are copied into the state, since copying a
  // value that nests too deeply could exhaust the stack.
  if (!jsonDepthWithin(doc)) {
    *error = QStringLiteral("seed nests deeper than %1 levels").arg(kMaxJsonDepth);
    return std::nullopt;
  }
  DevState state;
  if (const auto ttl = doc.find("token_ttl_s"); ttl != doc.end()) {
    // The type is tested first, so the value is read only when it is an integer.
    if (!ttl->is_number_integer() || ttl->get<qint64>() <= 0) {
      *error = QStringLiteral("token_ttl_s must be a positive integer");
      return std::nullopt;
    }
    state.tokenTtlS_ = ttl->get<qint64>();
  }
  if (doc.contains("region")) state.region_ = jsonText(doc, "region").trimmed();
  if (!readFeatures(doc, &state.signedOutFeatures_, QStringLiteral("the seed"), error))
    return std::nullopt;
  // "auth_methods": {"cn": {...}, "global": {...}}; a region left out keeps its defaults.
  if (const auto methods = doc.find("auth_methods"); methods != doc.end()) {
    if (!methods->is_object()) {
      *error = QStringLiteral("auth_methods must be an object of regions");
      return std::nullopt;
    }
    for (const auto& [name, options] : methods->items()) {
      // Only regions that already have defaults are accepted. The given options replace that
      // region's defaults as a whole and are not merged with them.
      if (!state.authMethods_.contains(name) || !options.is_object()) {
        *error = QStringLiteral("auth_methods has no region %1 or its options are not an object")
                     .arg(QString::fromStdString(name));
        return std::nullopt;
      }
      state.authMethods_[name] = options;
    }
  }

  if (const auto media = doc.find("media"); media != doc.end()) {
    if (!media->is_array()) {
      *error = QStringLiteral("media must be a list of files");
      return std::nullopt;
    }
    state.seedMedia_ = *media;
  }

  const auto accounts = doc.find("accounts");
  // The list must be present but may be empty, which gives a state without accounts.
  if (accounts == doc.end() || !accounts->is_array()) {
    *error = QStringLiteral("seed needs an accounts list");
    return std::nullopt;
  }
  for (const Json& entry : *accounts) {
    DevAccount account;
    if (!readAccount(entry, &account, error)) return std::nullopt;
    // The username is looked up the way a login is, so it may not equal the username, ignoring
    // case, of an earlier account, nor its email or phone number.
    if (state.findById(account.id) || state.findByLogin(account.username)) {
      *error = QStringLiteral("duplicate account %1").arg(account.id);
      return std::nullopt;
    }
    state.accounts_.push_back(std::move(account));
  }
  return state;
}

// The region must be spelled exactly as its key. An unknown one gives no value, so the caller can
// tell it from a region with empty options.
std::optional<Json> DevState::authMethods(const QString& region) const {
  const auto found = authMethods_.find(region.toStdString());
  if (found == authMethods_.end()) return std::nullopt;
  return *found;
}

// Accepts a username, an email or a phone number. The first two ignore case, the phone must match
// exactly, and the first account in list order wins.
const DevAccount* DevState::findByLogin(const QString& account) const {
  const QString key = account.trimmed();
  if (key.isEmpty()) return nullptr;
  for (const DevAccount& a : accounts_) {
    if (a.username.compare(key, Qt::CaseInsensitive) == 0) return &a;
    if (!a.email.isEmpty() && a.email.compare(key, Qt::CaseInsensitive) == 0) return &a;
    if (!a.phoneE164.isEmpty() && a.phoneE164 == key) return &a;
  }
  return nullptr;
}

QStringList DevState::membersOfSession(const QString& sessionId) const {
  QStringList ids;
  for (const DevAccount& a : accounts_) {
    for (const Json& entry : a.sessions) {
      if (entry.is_object() && jsonText(entry, "session_id").trimmed() == sessionId) {
        ids << a.id;
        // Stops after the first match, so an account is listed once even if its rows repeat the
        // session.
        break;
      }
    }
  }
  return ids;
}

// The stored id is trimmed but the given one is not, so callers pass it trimmed. The pointer leads
// into the account's list and must not be kept across addSessionEntry, which can move the rows.
Json* DevState::sessionEntryOf(const QString& userId, const QString& sessionId) {
  DevAccount* account = mutableById(userId);
  if (!account) return nullptr;
  for (Json& entry : account->sessions)
    if (entry.is_object() && jsonText(entry, "session_id").trimmed() == sessionId) return &entry;
  return nullptr;
}

bool DevState::addSessionEntry(const QString& userId, const Json& entry) {
  DevAccount* account = mutableById(userId);
  const QString sessionId = jsonText(entry, "session_id").trimmed();
  // Refuses an unknown user, a row without a session id and a session the user already has, so
  // adding the same row twice changes nothing the second time.
  if (!account || sessionId.isEmpty() || sessionEntryOf(userId, sessionId)) return false;
  account->sessions.push_back(entry);
  return true;
}

namespace {

// An entry is written either as a stored row or as the service lists it; a change goes to the key
// the entry already uses (the listed form first, as the session reads prefer it).
void setEither(Json& entry, const char* listed, const char* stored, const Json& value) {
  // A row with "unread": 2 is updated under that key. If "unread" is absent or null, the value
  // goes to "unread_count", which is created if needed.
  if (entry.contains(listed) && !entry[listed].is_null())
    entry[listed] = value;
  else
    entry[stored] = value;
}

// Looks at the same two keys in the same order as setEither, so a count is read from where it will
// be written. Values that are not numbers are passed over, and 0 is the fallback.
qint64 countOf(const Json& entry, const char* listed, const char* stored) {
  for (const char* key : {listed, stored}) {
    const auto it = entry.find(key);
    if (it != entry.end() && it->is_number()) return it->get<qint64>();
  }
  return 0;
}

} // namespace

// Brings the user's row up to date with a new message: preview, time and unread count. A user
// without that session is left unchanged, so it has to be called once for each member.
void DevState::noteSessionMessage(const QString& userId, const Json& message) {
  Json* entry = sessionEntryOf(userId, jsonText(message, "session_id").trimmed());
  if (!entry) return;
  const qint64 at = message.value("created_at", qint64(0));
  setEither(*entry, "last_msg", "last_message", message.value("content", Json("")));
  setEither(*entry, "last_msg_time", "last_message_time", at);
  (*entry)["updated_at"] = at;
  // A message with sender_type 2 is never the user's own, even when its sender_id equals the user
  // id. A missing sender_type counts as 1.
  const bool own =
      message.value("sender_type", 1) != 2 && jsonText(message, "sender_id").trimmed() == userId;
  // An unread count of 2 becomes 3 for someone else's message and stays 2 for the user's own.
  if (!own)
    setEither(*entry, "unread", "unread_count", countOf(*entry, "unread", "unread_count") + 1);
}

// Resets the preview without touching the unread count. A null message means none is left: the
// preview becomes empty and the old time stays.
void DevState::noteSessionPreview(const QString& userId, const QString& sessionId,
                                  const Json* latest) {
  Json* entry = sessionEntryOf(userId, sessionId);
  if (!entry) return;
  setEither(*entry, "last_msg", "last_message", latest ? latest->value("content", Json("")) : "");
  if (latest && latest->contains("created_at"))
    setEither(*entry, "last_msg_time", "last_message_time", (*latest)["created_at"]);
}

void DevState::noteSessionRead(const QString& userId, const QString& sessionId) {
  if (Json* entry = sessionEntryOf(userId, sessionId))
    setEither(*entry, "unread", "unread_count", 0);
}

void DevState::noteInboxSeq(const QString& userId, qint64 seq) {
  // The number only rises: after 7, a late 5 changes nothing.
  for (DevAccount& a : accounts_)
    if (a.id == userId && seq > a.latestInboxSeq) a.latestInboxSeq = seq;
}

const DevAccount* DevState::findByEmail(const QString& email) const {
  const QString key = email.trimmed();
  for (const DevAccount& a : accounts_) {
    // An empty key matches nobody; otherwise it would find the first account that has no email.
    if (!key.isEmpty() && a.email.compare(key, Qt::CaseInsensitive) == 0) return &a;
  }
  return nullptr;
}

const DevAccount* DevState::findByPhone(const QString& phoneE164) const {
  const QString key = phoneE164.trimmed();
  for (const DevAccount& a : accounts_) {
    if (!key.isEmpty() && a.phoneE164 == key) return &a;
  }
  return nullptr;
}

// The names are all checked before anything is stored, so a refused call leaves the old list in
// place. An empty user id addresses the list for signed-out clients, and the new list replaces the
// old one.
bool DevState::setFeatures(const QString& userId, const Json& names) {
  if (!names.is_array()) return false;
  for (const Json& name : names)
    if (!name.is_string()) return false;
  if (userId.isEmpty()) {
    signedOutFeatures_ = names;
    return true;
  }
  DevAccount* account = mutableById(userId);
  if (!account) return false;
  account->features = names;
  return true;
}

// The pointer leads into accounts_, so do not keep it across createAccount or removeAccount.
DevAccount* DevState::mutableById(const QString& id) {
  for (DevAccount& a : accounts_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// Does not check whether the email or phone already belongs to an account; a caller that needs
// them unique looks first.
const DevAccount& DevState::createAccount(const QString& email, const QString& phoneE164,
                                          const QString& password) {
  DevAccount account;
  do {
    // Ids run u_new_1, u_new_2 and so on, skipping those a seed already uses. The counter never
    // goes back, so a removed account's id is not given out again.
    account.id = QStringLiteral("u_new_%1").arg(++createdAccounts_);
  } while (findById(account.id));
  // The name comes from the part of the email before the @, or from the last four digits of the
  // phone: a number ending in 0123 gives phone_0123.
  const QString base = email.isEmpty() ? QStringLiteral("phone_") + phoneE164.right(4)
                                       : email.section(QLatin1Char('@'), 0, 0);
  account.username = base;
  // A taken name gets a number starting at 2: ann, then ann2, then ann3. The test uses
  // findByLogin, so names that equal another account's email or phone are skipped too.
  for (int n = 2; findByLogin(account.username); ++n)
    account.username = base + QString::number(n);
  account.email = email;
  account.phoneE164 = phoneE164;
  account.password = password;
  account.user = Json{{"id", toStd(account.id)},    {"username", toStd(account.username)},
                      {"email", toStd(email)},      {"nickname", toStd(account.username)},
                      {"introduction", ""},         {"avatar_url", nullptr},
                      {"username_modified", false}, {"phone_e164", toStd(phoneE164)},
                      {"phone_country", ""}};
  accounts_.push_back(std::move(account));
  return accounts_.back();
}

void DevState::setPassword(const QString& userId, const QString& password) {
  if (DevAccount* a = mutableById(userId)) a->password = password;
}

void DevState::setPhone(const QString& userId, const QString& phoneE164) {
  // The field serves lookups and the JSON serves replies, so both have to change together.
  if (DevAccount* a = mutableById(userId)) {
    a->phoneE164 = phoneE164;
    a->user["phone_e164"] = toStd(phoneE164);
  }
}

void DevState::setProfile(const QString& userId, const QString& nickname,
                          const QString& introduction) {
  if (DevAccount* a = mutableById(userId)) {
    a->user["nickname"] = toStd(nickname);
    a->user["introduction"] = toStd(introduction);
  }
}

// Whether the name is free is not tested here. The flag records that the username has been changed
// and is not reset by the other setters.
void DevState::setUsername(const QString& userId, const QString& username) {
  if (DevAccount* a = mutableById(userId)) {
    a->username = username;
    a->user["username"] = toStd(username);
    a->user["username_modified"] = true;
  }
}

void DevState::setAvatarUrl(const QString& userId, const QString& url) {
  if (DevAccount* a = mutableById(userId)) a->user["avatar_url"] = toStd(url);
}

// Refresh tokens go too, since refresh() would otherwise still mint grants for the removed id.
// Pass a copy of the id, not a reference into the account, because erasing moves accounts while
// the id is still being compared.
void DevState::removeAccount(const QString& userId) {
  revokeAccessTokens(userId);
  for (auto r = refreshTokens_.begin(); r != refreshTokens_.end();)
    r = r.value() == userId ? refreshTokens_.erase(r) : std::next(r);
  std::erase_if(accounts_, [&userId](const DevAccount& a) { return a.id == userId; });
}

const DevAccount* DevState::findById(const QString& id) const {
  for (const DevAccount& a : accounts_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

DevTokenGrant DevState::mintTokens(const QString& userId) {
  DevTokenGrant grant{newToken("at_"), newToken("rt_"), tokenTtlS_};
  // The access token remembers its refresh token, so either can be used to end the pair. The
  // lifetime is in seconds and the expiry in milliseconds: 60 gives now + 60000.
  accessTokens_.insert(grant.accessToken,
                       AccessToken{userId, grant.refreshToken, nowMs() + tokenTtlS_ * 1000});
  refreshTokens_.insert(grant.refreshToken, userId);
  return grant;
}

// A refresh token works once: it is removed with the access tokens minted beside it, and a new
// pair takes their place. userId is set only on success.
std::optional<DevTokenGrant> DevState::refresh(const QString& refreshToken, QString* userId) {
  const auto it = refreshTokens_.constFind(refreshToken);
  if (refreshToken.isEmpty() || it == refreshTokens_.constEnd()) return std::nullopt;
  *userId = it.value();
  refreshTokens_.erase(it);
  for (auto a = accessTokens_.begin(); a != accessTokens_.end();) {
    a = a->refreshToken == refreshToken ? accessTokens_.erase(a) : std::next(a);
  }
  return mintTokens(*userId);
}

const DevAccount* DevState::accountForAccessToken(const QString& token) const {
  const auto it = accessTokens_.constFind(token);
  // A token whose expiry equals the current time has already expired. It stays in the table until
  // it is refreshed or revoked.
  if (token.isEmpty() || it == accessTokens_.constEnd() || it->expiresAtMs <= nowMs()) {
    return nullptr;
  }
  return findById(it->userId);
}

qint64 DevState::secondsLeft(const QString& accessToken) const {
  const auto it = accessTokens_.constFind(accessToken);
  if (it == accessTokens_.constEnd()) return 0;
  // Rounds down to whole seconds, so 1999 ms left gives 1 and the last 999 ms give 0. Expired and
  // unknown tokens give 0 as well.
  return qMax<qint64>(0, (it->expiresAtMs - nowMs()) / 1000);
}

// An empty user id revokes the access tokens of all users. Refresh tokens are kept, so clients can
// still obtain a new grant.
int DevState::revokeAccessTokens(const QString& userId) {
  int revoked = 0;
  for (auto a = accessTokens_.begin(); a != accessTokens_.end();) {
    if (userId.isEmpty() || a->userId == userId) {
      a = accessTokens_.erase(a);
      ++revoked;
    } else {
      ++a;
    }
  }
  return revoked;
}

void DevState::revokeGrantOf(const QString& accessToken) {
  const auto it = accessTokens_.constFind(accessToken);
  if (it == accessTokens_.constEnd()) return;
  // The refresh token is removed first, because its name is read from the access entry that the
  // next step erases.
  refreshTokens_.remove(it->refreshToken);
  accessTokens_.erase(it);
}

// Returns true the first time a user sends an id and false for a repeat, so the caller can
// recognize a resent message. Ids are kept per user, so two users may use the same one.
bool DevState::rememberClientMsgId(const QString& userId, const QString& clientMsgId) {
  QSet<QString>& seen = clientMsgIds_[userId];
  if (seen.contains(clientMsgId)) return false;
  seen.insert(clientMsgId);
  return true;
}

} // namespace yorb::devservice
