#pragma once

#include "auth/SavedAccount.h"
#include "core/async/Outcome.h"
#include "core/async/SerialLane.h"
#include "core/async/Task.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

namespace yorb::auth {

class AuthStorage;

// The accounts that signed in on this profile, kept as a JSON array under `saved_accounts_v1`,
// their tokens in the secure credential store (one entry per profile, user id and token kind).
// Tokens an earlier version left in the records are still read while the credential store has
// no entry for them, and move there at the next write of the list.
//
// Writing operations and loadSerialized run one after another, each once the previous one has
// ended; a failure reaches only its caller. A stored value that cannot be read makes the writing
// operations fail, so an unreadable list is never replaced by a shorter one.
class SavedAccountStore : public QObject {
public:
  explicit SavedAccountStore(AuthStorage& storage, QObject* parent = nullptr);

  // Newest `last_active_at_ms` first; an unreadable list is logged and gives no accounts.
  core::Task<QList<SavedAccount>> loadAll();
  // loadAll, queued behind the writing operations.
  core::Task<QList<SavedAccount>> loadSerialized();
  core::Task<std::optional<SavedAccount>> find(QString userId);

  // Replaces every record of the account's user, or adds it.
  core::Task<core::Outcome<void>> upsert(SavedAccount account);
  // Blanks the tokens and the expiry of the user's record; writes nothing without a record.
  core::Task<core::Outcome<void>> clearTokens(QString userId);
  core::Task<core::Outcome<void>> remove(QString userId);

  // The credential store's account name of a saved account's token.
  static QString secretAccount(const QString& profileName, const QString& userId, const char* key);

private:
  // Where a record's token was found, which decides what the next write does with its text.
  enum class TokenSource { none, credentialStore, recordOnly, unknown };
  struct TokenState {
    QString recordText; // the token text the stored record carries
    TokenSource source = TokenSource::none;
  };
  struct Loaded {
    QList<SavedAccount> accounts;
    QHash<QString, TokenState> tokens; // by user id + "/" + token key
  };

  static core::Task<core::Outcome<void>> nothingToDo();
  core::Task<core::Outcome<Loaded>> loadStored();
  core::Task<core::Outcome<void>> save(Loaded loaded, QSet<QString> changedUsers);
  core::Task<core::Outcome<void>> upsertNow(SavedAccount account);
  core::Task<core::Outcome<void>> clearTokensNow(QString userId);
  core::Task<core::Outcome<void>> removeNow(QString userId);

  AuthStorage* storage_;
  core::SerialLane chain_;
};

} // namespace yorb::auth
