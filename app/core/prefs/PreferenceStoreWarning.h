#pragma once

#include "core/prefs/Preferences.h"

#include <QString>

#include <memory>

namespace yorb::core {

// The profile's preference store for one persisting service, or null when the store is
// unavailable. The first time a service finds it unavailable in this process it logs
// "⚠️ Preference store unavailable, <what> skipped: <error>"; later misses stay quiet, so a
// machine without a store does not flood the log. `what` names what is skipped
// ("locale persistence", "feature flags cache", ...) and keys the warning.
std::shared_ptr<Preferences> openPreferencesOrWarnOnce(const QString& what);

} // namespace yorb::core
