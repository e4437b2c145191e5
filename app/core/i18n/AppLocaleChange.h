#pragma once

// Switching the application's language while it runs: the new locale's texts at once (every
// open screen is told to translate itself again), the choice kept on the device under
// "app_locale", and, for a signed-in user, the language sent to the service as the user's
// preferred one. The service side lives above this floor and plugs itself in here.

#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/SupportedLanguages.h"

#include <QString>

#include <functional>
#include <optional>

namespace yorb::i18n {

// How a language choice reaches the service; either function may be missing (then nothing is
// sent).
struct PreferredLanguageSync {
  // A user is signed in and the service that keeps the language is there.
  std::function<bool()> canSync;
  // Sends the language tag ("de-DE", "ar"); true when the service accepted it.
  std::function<core::Task<bool>(QString languageTag)> update;
};
void setPreferredLanguageSync(PreferredLanguageSync sync);

// The form kept in "app_locale": "en_US", "ar".
QString localePreferenceValue(const AppLocale& locale);
// The form sent to the service: "en-US", "ar".
QString localeLanguageTag(const AppLocale& locale);

// Same language code, and the entry has no country or the same country; no locale matches none.
bool languageEntryMatches(const SupportedLanguage& entry, const std::optional<AppLocale>& locale);
// The own name of the first entry matching the locale; "English" without a match or a locale.
QString languageNativeNameFor(const std::optional<AppLocale>& locale);

// Makes `locale` the current one with its texts (the tables installed at start-up); the change
// of texts tells the open screens to translate themselves again.
void switchAppLocale(const AppLocale& locale);

// Switches to `locale`, saves it, and when a user is signed in sends it to the service; when the
// service does not accept it, switches back to the previous locale (English without one), saves
// that and gives false. True otherwise.
core::Task<bool> changeAppLocale(AppLocale locale);

} // namespace yorb::i18n
