#pragma once

// The locale the user chose, kept under "app_locale" in the profile's preference store as the
// locale's code ("zh_CN", "ar").

#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"
#include "core/prefs/Preferences.h"

#include <memory>
#include <optional>

namespace yorb::i18n {

inline constexpr const char* kAppLocaleKey = "app_locale";

// The store, or null when it is unavailable (warned once per process).
std::shared_ptr<core::Preferences> openLocalePreferences();

// The saved locale, when one is saved and names a supported language.
core::Task<std::optional<AppLocale>> loadSavedLocale();

// Stores the locale's code; nothing without a store.
void saveAppLocale(const AppLocale& locale);

} // namespace yorb::i18n
