/*
 * Remembers one account and password for each region, split between the profile's preferences and
 * the credential store. The functions open the preferences afresh on each call and log a failure
 * instead of returning it, so the login page can go on without them. Saving writes the account
 * before the password, and loading relies on that order when it decides whether to ask the
 * credential store. A password found in the preferences is a fallback for reading and is cleared
 * once the secure entry has been written.
 */
#include "auth/SavedLoginCredentials.h"

#include "auth/AuthStorage.h"
#include "core/async/Awaiters.h"
#include "core/enums/EnumText.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"

#include <algorithm>
#include <array>

namespace yorb::auth {

using core::Task;

namespace {

// This text becomes part of the stored keys, so renaming a region would leave what was saved under
// its old name unfound.
QString regionName(http::AppRegion region) {
  return core::enumName(region);
}

// A call that ended without a result must not look like a missing password, so it becomes a
// failure that gets logged.
core::SecretResult resultOf(const std::optional<core::SecretResult>& result) {
  return result ? *result
                : core::SecretResult::failure(QStringLiteral("credential store call ended early"));
}

} // namespace

QString SavedLoginCredentials::accountKey(http::AppRegion region) {
  return QStringLiteral("login_saved_account_") + regionName(region);
}

// Used twice: as the preference key of the older copy and, through AuthStorage::secretAccount, as
// part of the credential entry's name.
QString SavedLoginCredentials::passwordKey(http::AppRegion region) {
  return QStringLiteral("login_saved_password_") + regionName(region);
}

Task<SavedLoginCredentials> SavedLoginCredentials::load(http::AppRegion region,
                                                        AuthStorage* storage) {
  const core::Preferences::Opened prefs =
      core::Preferences::open(core::Preferences::Scope::profile);
  if (!prefs.store) {
    core::writeLog(QStringLiteral("Load login credentials failed: ") + prefs.error);
    co_return SavedLoginCredentials{};
  }
  SavedLoginCredentials out;
  out.account = text::trimmed(prefs.store->getString(accountKey(region)).value_or(QString()));
  std::optional<QString> password;
  // A password is saved only after its account: with no account saved for the region there is
  // none in the credential store, which is then not asked.
  if (storage && prefs.store->contains(accountKey(region))) {
    const QString entry = AuthStorage::secretAccount(storage->profileName(), passwordKey(region));
    const core::SecretResult read =
        resultOf(co_await core::awaitFuture(storage->readSecretEntry(entry)));
    // A failed read differs from an absent entry. It gives up the account as well and returns both
    // fields empty, while an absent entry goes on to the preference store.
    if (!read.ok) {
      core::writeLog(QStringLiteral("Load login credentials failed: ") + read.error);
      co_return SavedLoginCredentials{};
    }
    // Stays unset when there is no entry, which is what leads to the fallback below. An entry
    // holding an empty text counts as found.
    password = read.value;
  }
  // Where earlier versions kept it.
  if (!password) password = prefs.store->getString(passwordKey(region));
  out.password = password.value_or(QString());
  co_return out;
}

Task<void> SavedLoginCredentials::save(SavedLoginCredentials credentials, http::AppRegion region,
                                       AuthStorage* storage) {
  const core::Preferences::Opened prefs =
      core::Preferences::open(core::Preferences::Scope::profile);
  if (!prefs.store) {
    core::writeLog(QStringLiteral("Save login credentials failed: ") + prefs.error);
    co_return;
  }
  const std::shared_ptr<core::Preferences> store = prefs.store;
  // If the account cannot be written the password is not attempted either, because load would not
  // look for a password without its account.
  if (!store->setString(accountKey(region), text::trimmed(credentials.account))) {
    core::writeLog(QStringLiteral("Save login credentials failed: the preference store could not "
                                  "be written"));
    co_return;
  }
  // Without a storage the account stays saved, and an older password in the preferences is left as
  // it is.
  if (!storage) co_return;
  const QString entry = AuthStorage::secretAccount(storage->profileName(), passwordKey(region));
  const core::SecretResult written =
      resultOf(co_await core::awaitFuture(storage->writeSecretEntry(entry, credentials.password)));
  if (!written.ok) {
    core::writeLog(QStringLiteral("Save login credentials failed: ") + written.error);
    co_return;
  }
  // The older copy goes only after the secure entry has been written. The return above keeps it
  // when that write fails, so the password is not lost from both places.
  if (store->contains(passwordKey(region))) store->remove(passwordKey(region));
}

Task<void> SavedLoginCredentials::forget(QStringList names, AuthStorage* storage) {
  const core::Preferences::Opened prefs =
      core::Preferences::open(core::Preferences::Scope::profile);
  if (!prefs.store) {
    core::writeLog(QStringLiteral("Forget login credentials failed: ") + prefs.error);
    co_return;
  }
  const std::shared_ptr<core::Preferences> store = prefs.store;
  // The regions are listed by hand, so a new one must be added here or forget will pass it over.
  const std::array<http::AppRegion, 2> regions{http::AppRegion::cn, http::AppRegion::global};
  for (const http::AppRegion region : regions) {
    const QString account = text::trimmed(store->getString(accountKey(region)).value_or(QString()));
    // Without this check a region with no account would match an empty text in names.
    if (account.isEmpty()) continue;
    // A saved "user7" matches the name " USER7 ", since both sides are trimmed and case is
    // ignored.
    const bool named = std::any_of(names.cbegin(), names.cend(), [&account](const QString& name) {
      return account.compare(text::trimmed(name), Qt::CaseInsensitive) == 0;
    });
    if (!named) continue;
    // A failure here is only logged; the credential entry below is still removed.
    if (!store->remove(accountKey(region)) || !store->remove(passwordKey(region)))
      core::writeLog(QStringLiteral("Forget login credentials failed: the preference store could "
                                    "not be written"));
    // Goes on to the next region instead of returning, because that region's preferences may still
    // need clearing.
    if (!storage) continue;
    const QString entry = AuthStorage::secretAccount(storage->profileName(), passwordKey(region));
    const core::SecretResult removed =
        resultOf(co_await core::awaitFuture(storage->removeSecretEntry(entry)));
    if (!removed.ok)
      core::writeLog(QStringLiteral("Forget login credentials failed: ") + removed.error);
  }
}

} // namespace yorb::auth
