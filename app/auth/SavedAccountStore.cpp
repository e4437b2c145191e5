/*
 * Keeps the saved accounts as one JSON list and their tokens as separate credential store entries.
 * A change loads the whole list, edits it in memory and hands it to save, which puts the tokens
 * away first and then rewrites the list. The public writing methods queue that work on chain_, so
 * two changes cannot both start from the same old list and lose one of them. While loading, each
 * token is given a source, and save uses it to decide whether a text still in the record may be
 * dropped.
 */
#include "auth/SavedAccountStore.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::auth {

using core::Outcome;
using core::Task;
using json::Json;

namespace {

// Each key is used both as the last part of an entry's name and as the selector in tokenOf.
constexpr const char* kTokenKeys[] = {kAccessTokenKey, kRefreshTokenKey};

QString tokenSlot(const QString& userId, const char* key) {
  return userId + QLatin1Char('/') + QLatin1String(key);
}

// Returns a reference so that callers can replace the token in place. A key other than the access
// token's selects the refresh token, so a third entry in kTokenKeys would need its own case here.
QString& tokenOf(SavedAccount& account, const char* key) {
  return std::string_view(key) == kAccessTokenKey ? account.accessToken : account.refreshToken;
}

// A call that ended without a result counts as a failure, not as a missing entry; loadStored
// treats the two differently.
core::SecretResult resultOf(const std::optional<core::SecretResult>& r) {
  return r ? *r : core::SecretResult::failure(QStringLiteral("credential store call ended early"));
}

// Accounts with equal times keep their stored order: times 5, 9, 5 become 9, then the first 5,
// then the second.
void sortNewestFirst(QList<SavedAccount>& accounts) {
  std::stable_sort(accounts.begin(), accounts.end(),
                   [](const SavedAccount& a, const SavedAccount& b) {
                     return a.lastActiveAtMs > b.lastActiveAtMs;
                   });
}

} // namespace

SavedAccountStore::SavedAccountStore(AuthStorage& storage, QObject* parent)
    : QObject(parent), storage_(&storage) {}

QString SavedAccountStore::secretAccount(const QString& profileName, const QString& userId,
                                         const char* key) {
  // Profile "p" and user "42" give "p/saved_accounts/42/" followed by the key. Reading, writing
  // and removing all build the name here, so a change of this form would leave the entries already
  // stored unfound.
  return profileName + QStringLiteral("/saved_accounts/") + userId + QLatin1Char('/') +
         QLatin1String(key);
}

// Gives the methods that are not coroutines themselves a finished success to return for a blank
// id, without taking a place in the queue.
Task<Outcome<void>> SavedAccountStore::nothingToDo() {
  co_return Outcome<void>::success();
}

Task<Outcome<SavedAccountStore::Loaded>> SavedAccountStore::loadStored() {
  co_await core::bindTo(this);
  using Result = Outcome<Loaded>;
  const QString key = QString::fromLatin1(kSavedAccountsKey);
  Loaded loaded;
  const AuthStorageBackend& backend = storage_->backend();
  // An absent key and a blank text are both an empty list, which lets the first upsert create it.
  // A value of the wrong type or shape is a failure instead, and stops the writing operations
  // before save.
  if (!backend.contains(key)) co_return Result::success(std::move(loaded));
  const std::optional<QString> text = backend.getString(key);
  if (!text) co_return Result::failure(QStringLiteral("saved_accounts_v1 is not text"));
  if (text::isBlank(*text)) co_return Result::success(std::move(loaded));
  const std::string utf8 = text->toStdString();
  if (!json::jsonNestingWithin(utf8))
    co_return Result::failure(QStringLiteral("saved_accounts_v1 nests too deep"));
  // With exceptions switched off, bad input gives a discarded value, which the next check turns
  // into a failure.
  const Json list = Json::parse(utf8, nullptr, false);
  if (list.is_discarded())
    co_return Result::failure(QStringLiteral("saved_accounts_v1 is not valid JSON"));
  if (!list.is_array())
    co_return Result::failure(QStringLiteral("saved_accounts_v1 is not a JSON array"));

  for (const Json& element : list) {
    // A skipped element does not enter Loaded, so the next save writes the list without it.
    if (!element.is_object()) continue;
    std::optional<SavedAccount> account = SavedAccount::fromJson(element);
    if (!account) continue;
    for (const char* tokenKey : kTokenKeys) {
      QString& token = tokenOf(*account, tokenKey);
      // The record's text is noted before the token can be overwritten below, since save needs the
      // original.
      TokenState state{token, TokenSource::none};
      const QString secret = secretAccount(storage_->profileName(), account->userId, tokenKey);
      const core::SecretResult held =
          resultOf(co_await core::awaitFuture(storage_->readSecretEntry(secret)));
      // The credential store wins over the record. With "A" in the record and "B" in the store,
      // the token becomes "B" while recordText stays "A". With no entry in the store the token
      // stays "A" as recordOnly, and after a failed read it stays "A" as unknown.
      if (held.ok && held.value) {
        token = *held.value;
        state.source = TokenSource::credentialStore;
      } else if (!state.recordText.isEmpty()) {
        // Left in the record by an earlier version: still its token.
        state.source = held.ok ? TokenSource::recordOnly : TokenSource::unknown;
      } else {
        // A failed read also ends here when the record carries no text. The source stays none, so
        // saving a change to another user leaves this user's entry alone.
        token.clear();
      }
      loaded.tokens.insert(tokenSlot(account->userId, tokenKey), state);
    }
    // The account is moved only now because the loop above still needs its user id.
    loaded.accounts.append(std::move(*account));
  }
  co_return Result::success(std::move(loaded));
}

// Works in two passes. The first brings the credential store in line with the tokens of
// changedUsers; the second decides for each record which token text, if any, stays in the list.
// The loaded accounts are a private copy, so blanking their tokens affects no caller.
Task<Outcome<void>> SavedAccountStore::save(Loaded loaded, QSet<QString> changedUsers) {
  co_await core::bindTo(this);
  const QString profile = storage_->profileName();
  // Tokens reach the credential store before the list that no longer carries them is written.
  for (const QString& userId : changedUsers) {
    // Stays null for a user who was removed. Both values are then empty, and the loop below
    // deletes both entries. If several records share the id, the last one supplies the tokens.
    SavedAccount* record = nullptr;
    for (SavedAccount& account : loaded.accounts)
      if (account.userId == userId) record = &account;
    for (const char* tokenKey : kTokenKeys) {
      const QString secret = secretAccount(profile, userId, tokenKey);
      const QString value = record ? tokenOf(*record, tokenKey) : QString();
      // A failure leaves the token in memory for this run (the storage logs it), never in a file.
      if (value.isEmpty())
        co_await core::awaitFuture(storage_->removeSecretEntry(secret));
      else
        co_await core::awaitFuture(storage_->writeSecretEntry(secret, value));
    }
  }

  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (SavedAccount& account : loaded.accounts) {
    // The first pass has already dealt with a changed user's tokens, so neither branch below
    // applies and the record is written with empty ones.
    const bool changed = changedUsers.contains(account.userId);
    for (const char* tokenKey : kTokenKeys) {
      QString& token = tokenOf(account, tokenKey);
      const TokenState state = loaded.tokens.value(tokenSlot(account.userId, tokenKey));
      QString keep;
      // Moves a token that only the record holds. For "A" in the record, a successful write leaves
      // an empty text in the list and a failed one keeps "A", so the token is never dropped before
      // the store has it.
      if (!changed && state.source == TokenSource::recordOnly && token == state.recordText) {
        const QString secret = secretAccount(profile, account.userId, tokenKey);
        const core::SecretResult moved =
            resultOf(co_await core::awaitFuture(storage_->writeSecretEntry(secret, token)));
        // Without a credential store the earlier version's copy stays where it was.
        if (!moved.ok) keep = state.recordText;
      } else if (!changed && state.source == TokenSource::unknown) {
        // The store could not be read and may hold a newer token. The record's text is therefore
        // kept and nothing is written over the entry.
        keep = state.recordText;
      }
      token = keep;
    }
    list.push_back(account.toJson());
  }
  // The replace handler puts a substitute character in place of invalid UTF-8, where the default
  // handler would throw and end the save.
  const std::string text =
      list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  co_await core::awaitFuture(
      storage_->write(QString::fromLatin1(kSavedAccountsKey), QString::fromStdString(text)));
  co_return Outcome<void>::success();
}

Task<QList<SavedAccount>> SavedAccountStore::loadAll() {
  co_await core::bindTo(this);
  // Reads at once without queueing, so it may run between the steps of a change; loadSerialized is
  // the form that waits.
  Outcome<Loaded> loaded = co_await loadStored();
  if (!loaded.ok()) {
    core::writeLog(QStringLiteral("SavedAccountStore read error: ") + loaded.error().message);
    co_return QList<SavedAccount>();
  }
  QList<SavedAccount> accounts = std::move(loaded).value().accounts;
  sortNewestFirst(accounts);
  co_return accounts;
}

Task<QList<SavedAccount>> SavedAccountStore::loadSerialized() {
  auto job = [this]() { return loadAll(); };
  return chain_.run(std::move(job));
}

Task<std::optional<SavedAccount>> SavedAccountStore::find(QString userId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) co_return std::nullopt;
  // Going through the queue means that a find started after an upsert sees its result.
  const QList<SavedAccount> accounts = co_await loadSerialized();
  for (const SavedAccount& account : accounts)
    if (account.userId == id) co_return account;
  co_return std::nullopt;
}

Task<Outcome<void>> SavedAccountStore::upsert(SavedAccount account) {
  // The id is trimmed as fromJson trims it, because upsertNow compares ids exactly. Otherwise "
  // 42" would be stored beside "42" instead of replacing it.
  account.userId = text::trimmed(account.userId);
  if (account.userId.isEmpty()) return nothingToDo();
  // The job holds its own copy of the account, since it may start long after this call has
  // returned.
  auto job = [this, account]() { return upsertNow(account); };
  return chain_.run(std::move(job));
}

Task<Outcome<void>> SavedAccountStore::clearTokens(QString userId) {
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) return nothingToDo();
  auto job = [this, id]() { return clearTokensNow(id); };
  return chain_.run(std::move(job));
}

Task<Outcome<void>> SavedAccountStore::remove(QString userId) {
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) return nothingToDo();
  auto job = [this, id]() { return removeNow(id); };
  return chain_.run(std::move(job));
}

// This and the other two Now methods load and save in separate steps, so they must be started only
// through chain_.
Task<Outcome<void>> SavedAccountStore::upsertNow(SavedAccount account) {
  co_await core::bindTo(this);
  Outcome<Loaded> loaded = co_await loadStored();
  if (!loaded.ok()) co_return Outcome<void>::fromError(loaded.error());
  Loaded next = std::move(loaded).value();
  next.accounts.removeIf([&](const SavedAccount& a) { return a.userId == account.userId; });
  // The id is copied into the set before the account is moved from on the next line.
  const QSet<QString> changed{account.userId};
  next.accounts.append(std::move(account));
  co_return co_await save(std::move(next), changed);
}

Task<Outcome<void>> SavedAccountStore::clearTokensNow(QString userId) {
  co_await core::bindTo(this);
  Outcome<Loaded> loaded = co_await loadStored();
  if (!loaded.ok()) co_return Outcome<void>::fromError(loaded.error());
  Loaded next = std::move(loaded).value();
  bool changed = false;
  for (SavedAccount& account : next.accounts) {
    if (account.userId != userId) continue;
    // A leftover expiry alone also counts: empty tokens with an expiry of 5 still cause a write,
    // while a record that is already blank causes none.
    changed = changed || !account.accessToken.isEmpty() || !account.refreshToken.isEmpty() ||
              account.accessExpiresAtMs != 0;
    account.accessToken.clear();
    account.refreshToken.clear();
    account.accessExpiresAtMs = 0;
  }
  if (!changed) co_return Outcome<void>::success();
  const QSet<QString> users{userId};
  co_return co_await save(std::move(next), users);
}

Task<Outcome<void>> SavedAccountStore::removeNow(QString userId) {
  co_await core::bindTo(this);
  Outcome<Loaded> loaded = co_await loadStored();
  if (!loaded.ok()) co_return Outcome<void>::fromError(loaded.error());
  Loaded next = std::move(loaded).value();
  // The save below runs even if no record matched, and so also deletes token entries left behind
  // for that id.
  next.accounts.removeIf([&](const SavedAccount& a) { return a.userId == userId; });
  const QSet<QString> users{userId};
  co_return co_await save(std::move(next), users);
}

} // namespace yorb::auth
