// AuthService: switching to a saved account, suspending the session to add one, removing one.
#include "auth/AuthService.h"

#include "auth/AuthKeys.h"
#include "auth/SavedAccountStore.h"
#include "auth/SavedLoginCredentials.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

#include <algorithm>

namespace yorb::auth {

using core::Outcome;
using core::Task;
using http::TokenRefreshStatus;

namespace {

std::string utf8(const QString& text) {
  return text.toStdString();
}

// What a switch changes before the session does: put back as it was when the switch fails.
struct EndpointsInForce {
  // An absent value is kept apart from an empty one, so that restoring can remove a key that did
  // not exist before.
  std::optional<QString> region;
  std::optional<QString> apiEndpoint;
  std::optional<QString> wsEndpoint;
  // Kept besides the stored endpoint, because the client may run on a region's default with no key
  // stored.
  QString baseUrl;
  QString chatEndpoint;
};

// A key that was absent is removed again; otherwise the failed switch would leave the other
// account's value behind. The backend is taken by value so that a const one can be passed and
// still be written through the copy.
void restoreKey(AuthStorageBackend backend, const char* key, const std::optional<QString>& value) {
  if (value)
    backend.setString(QString::fromLatin1(key), *value);
  else
    backend.remove(QString::fromLatin1(key));
}

// Gives the saved record the shape of a sign-in grant, so that a switch goes through applyGrant
// instead of setting the session by itself. The lifetime is in seconds.
json::Json payloadOf(const SavedAccount& record, qint64 lifetimeS) {
  json::Json user = json::Json::object();
  user["id"] = utf8(record.userId);
  user["username"] = utf8(record.username);
  user["email"] = utf8(record.email);
  user["nickname"] = utf8(record.nickname);
  user["introduction"] = utf8(record.introduction);
  user["avatar_url"] = utf8(record.avatarUrl);
  user["username_modified"] = record.usernameModified;
  user["phone_e164"] = utf8(record.phoneE164);
  user["phone_country"] = utf8(record.phoneCountry);
  json::Json payload = json::Json::object();
  payload["access_token"] = utf8(record.accessToken);
  payload["refresh_token"] = utf8(record.refreshToken);
  payload["expires_in"] = lifetimeS;
  payload["user"] = std::move(user);
  return payload;
}

} // namespace

Task<AccountSwitchOutcome> AuthService::switchToSavedAccount(QString userId) {
  co_await core::bindTo(alive_);
  const QString id = text::trimmed(userId);
  if (id.isEmpty() || switchingAccount_) co_return AccountSwitchOutcome::failed;
  // Choosing the account already in force succeeds at once, without touching endpoints or tokens.
  if (isLoggedIn() && text::trimmed(currentUserId().value_or(QString())) == id)
    co_return AccountSwitchOutcome::success;
  if (!savedAccounts_) co_return AccountSwitchOutcome::needLogin;
  const std::optional<SavedAccount> record = co_await savedAccounts_->find(id);
  // Both tokens are required; with either blank the user has to sign in again, and the current
  // session is left alone.
  if (!record || text::isBlank(record->refreshToken) || text::isBlank(record->accessToken))
    co_return AccountSwitchOutcome::needLogin;
  switchingAccount_ = true;
  const AccountSwitchOutcome outcome = co_await runAccountSwitch(*record);
  switchingAccount_ = false;
  co_return outcome;
}

// Moves the endpoints first, then applies the record as a grant, then proves it with a forced
// refresh. How a failure is undone depends on how far the session had changed.
Task<AccountSwitchOutcome> AuthService::runAccountSwitch(SavedAccount record) {
  co_await core::bindTo(alive_);
  const QString id = text::trimmed(record.userId);
  const auto fail = [](const QString& error) {
    core::writeLog(QStringLiteral("❌ Switch saved account error: ") + error);
    return AccountSwitchOutcome::failed;
  };
  // The outgoing account is saved while its tokens are still in memory, so that switching back
  // remains possible.
  if (isLoggedIn()) co_await saveAccountSnapshot();
  // Stopped so that the outgoing account's refresh does not fire once the client points at the
  // other account's region; restore arms it again.
  refreshTimer_.stop();

  AuthChatLink* chat = chatLink();
  EndpointsInForce before;
  if (storage_) {
    before.region = storedText(kAppRegionKey);
    before.apiEndpoint = storedText(kAppApiEndpointKey);
    before.wsEndpoint = storedText(kAppWsEndpointKey);
  }
  before.baseUrl = client_.baseUrl();
  if (chat) before.chatEndpoint = chat->endpoint();
  // Undoes the endpoint changes in storage, client and chat, and is only right while the old
  // session is intact. The chat link is looked up afresh because its service may have come or gone
  // during the waits.
  const auto restore = [this, &before] {
    if (storage_) {
      const AuthStorageBackend backend = storage_->backend();
      restoreKey(backend, kAppRegionKey, before.region);
      restoreKey(backend, kAppApiEndpointKey, before.apiEndpoint);
      restoreKey(backend, kAppWsEndpointKey, before.wsEndpoint);
    }
    applyApiBaseUrl(before.baseUrl);
    if (AuthChatLink* link = chatLink())
      if (!before.chatEndpoint.isEmpty()) link->setEndpoint(before.chatEndpoint);
    if (isLoggedIn()) scheduleTokenRefresh();
  };

  const QString region = text::trimmed(record.region);
  if (!region.isEmpty() && storage_) {
    AuthStorageBackend backend = storage_->backend();
    backend.setString(QString::fromLatin1(kAppRegionKey), region);
  }
  QString base = text::trimmed(record.apiEndpoint);
  if (base.isEmpty()) base = client_.baseUrl();
  QString error;
  // The record's region may already be stored at this point, so a refused URL needs the full
  // restore as well.
  if (!applyApiBaseUrl(base, &error)) {
    restore();
    co_return fail(error);
  }
  storeEndpoints(base, record.wsEndpoint);
  const QString ws = text::trimmed(record.wsEndpoint);
  // A blank chat address leaves the running link's endpoint as it is.
  if (!ws.isEmpty() && chat) chat->setEndpoint(ws);

  // Converts the absolute expiry to whole seconds left: an expiry of 1060500 at a clock of 1000000
  // gives 60. A past or unknown (0) expiry would be negative and is raised to 1.
  const qint64 lifetime = std::max<qint64>(1, (record.accessExpiresAtMs - now()) / 1000);
  auto grant = applyGrant(payloadOf(record, lifetime));
  const GrantResult granted = co_await std::move(grant);
  const Outcome<bool>& applied = granted.outcome;
  if (granted.overtaken) {
    // A sign-out or another sign-in took the session meanwhile: what it set up stays.
    co_return fail(applied.error().message);
  }
  if (!applied.ok()) {
    // The session was already being replaced: nothing of it is left to send anywhere.
    core::writeLog(QStringLiteral("❌ Switch saved account error: ") + applied.error().message);
    // No restore here: logout removes the endpoints stored above along with the session.
    co_await logout(false);
    co_return AccountSwitchOutcome::failed;
  }
  if (!applied.value()) {
    // Refused before anything of the session changed: the account in force stays, on its own
    // region and endpoints.
    restore();
    co_return fail(QStringLiteral("the saved account's payload was refused"));
  }

  // Taken after the grant, because applying one raises the generation. A later difference means
  // someone else changed the session, and then neither restore nor logout may run, as both would
  // act on the newer state.
  const quint64 generation = generation_;
  // Forced because the saved tokens may have been revoked since they were stored. A temporary
  // failure does not undo the switch; only an invalid session does.
  const TokenRefreshStatus status = co_await refreshTokenIfNeeded(true);
  if (generation != generation_) co_return fail(QStringLiteral("the session changed meanwhile"));
  if (status == TokenRefreshStatus::invalidSession) {
    // With its tokens cleared, the record leads straight to needLogin the next time it is chosen.
    const Outcome<void> cleared = co_await savedAccounts_->clearTokens(id);
    if (!cleared.ok())
      core::writeLog(QStringLiteral("❌ Switch saved account error: ") + cleared.error().message);
    co_await logout(false);
    co_return AccountSwitchOutcome::needLogin;
  }
  // Saved again because the refresh may have replaced the tokens the record still holds.
  co_await saveAccountSnapshot();
  if (generation != generation_) co_return fail(QStringLiteral("the session changed meanwhile"));
  core::writeLog(QStringLiteral("✅ Switched to saved account: ") + id + QStringLiteral(" status=") +
                 core::enumText(status));
  co_return AccountSwitchOutcome::success;
}

// Follows the steps of logout but leaves out clearing the record's tokens. The snapshot has to
// come before clearSession, which empties what it copies.
Task<void> AuthService::suspendForAccountAdd() {
  co_await core::bindTo(alive_);
  if (!isLoggedIn()) co_return;
  co_await saveAccountSnapshot();
  refreshTimer_.stop();
  co_await clearSession();
  co_await resetServices();
  clearStoredEndpoints();
  const Outcome<bool> switched = co_await store::LocalDb::switchUser(std::nullopt);
  if (!switched.ok())
    core::writeLog(QStringLiteral("Suspend for account add error: ") + switched.error().message);
  core::writeLog(QStringLiteral("✅ Current session suspended locally for account add"));
}

Task<void> AuthService::removeSavedAccount(QString userId) {
  co_await core::bindTo(alive_);
  const QString id = text::trimmed(userId);
  if (id.isEmpty() || !savedAccounts_) co_return;
  // Decided before the waits below, while the session is still the one the caller saw.
  const bool current = isLoggedIn() && text::trimmed(currentUserId().value_or(QString())) == id;
  QStringList names{id};
  const std::optional<SavedAccount> record = co_await savedAccounts_->find(id);
  // The names are collected before the record is removed, as they are known only from it. Without
  // a record, the id alone is matched.
  if (record) names << record->username << record->email << record->phoneE164;
  Task<void> forgetting = forgetAccount(id, std::move(names));
  co_await forgetting;
  if (current) co_await logout(true);
}

// A failure to remove the record is logged, and the remembered login is still forgotten.
Task<void> AuthService::forgetAccount(QString userId, QStringList names) {
  co_await core::bindTo(alive_);
  const QString id = text::trimmed(userId);
  if (savedAccounts_ && !id.isEmpty()) {
    const Outcome<void> removed = co_await savedAccounts_->remove(id);
    if (!removed.ok())
      core::writeLog(QStringLiteral("Remove saved account error: ") + removed.error().message);
  }
  Task<void> forgetting = SavedLoginCredentials::forget(std::move(names), storage_.get());
  co_await forgetting;
}

} // namespace yorb::auth
