#pragma once

#include <QFuture>

#include <memory>

namespace yorb::core {
class Preferences;
}

namespace yorb::auth {

class AuthStorage;
class ProfileLocalStore;

// Moves, once, the sign-in keys that earlier versions kept in the preference store into the
// default profile: the tokens into the credential store (through `storage`), the other keys into
// the profile store. Keys the profile already holds keep the profile's value and stay in the
// preference store. A token the credential store refuses stays usable in memory for this run
// only; it is never written to a file. Completes when done; only a missing store is a failure
// (logged), and the next start tries again.
QFuture<void> migrateLegacyAuthPrefs(bool isDefaultProfile,
                                     std::shared_ptr<ProfileLocalStore> store,
                                     std::shared_ptr<core::Preferences> legacy,
                                     std::shared_ptr<AuthStorage> storage);

} // namespace yorb::auth
