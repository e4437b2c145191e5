#pragma once

// The account and password remembered per region after a successful sign-in. The account lives in
// the profile's preference store, the password only in the secure credential store (an entry of
// the profile, as the tokens are); a password an earlier version left in the preference store is
// still read, and the next write of the secure entry removes it.

#include "core/async/Task.h"
#include "core/http/AppRegion.h"

#include <QString>
#include <QStringList>

namespace yorb::auth {

class AuthStorage;

struct SavedLoginCredentials {
  QString account;
  QString password;

  // "login_saved_account_" and "login_saved_password_" followed by the region's name.
  static QString accountKey(http::AppRegion region);
  static QString passwordKey(http::AppRegion region);

  // Never fails: a field is empty when absent, both are when reading fails (logged). Without a
  // storage only the preference store is read. The storage must outlive the call.
  static core::Task<SavedLoginCredentials> load(http::AppRegion region, AuthStorage* storage);
  // Writes the trimmed account and the password; a failure is logged only. Without a storage the
  // password is not written anywhere.
  static core::Task<void> save(SavedLoginCredentials credentials, http::AppRegion region,
                               AuthStorage* storage);

  // Forgets what any region remembers for an account given as one of `names` (its user name,
  // e-mail, phone number or id; compared trimmed and ignoring case), so the login page no longer
  // offers it. A failure is logged only.
  static core::Task<void> forget(QStringList names, AuthStorage* storage);

  bool operator==(const SavedLoginCredentials&) const = default;
};

} // namespace yorb::auth
