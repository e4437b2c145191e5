/*
 * Reads and writes the chosen locale as a text code; a store that cannot be opened means no saved
 * locale and a skipped write.
 */
#include "core/i18n/LocalePreferences.h"

#include "core/i18n/SupportedLanguages.h"
#include "core/prefs/PreferenceStoreWarning.h"

namespace yorb::i18n {

std::shared_ptr<core::Preferences> openLocalePreferences() {
  return core::openPreferencesOrWarnOnce(QStringLiteral("locale persistence"));
}

core::Task<std::optional<AppLocale>> loadSavedLocale() {
  const std::shared_ptr<core::Preferences> store = openLocalePreferences();
  if (!store) co_return std::nullopt;
  // A stored code still passes through the supported list, so an unmatched one gives none.
  co_return localeFromCode(store->getString(QString::fromLatin1(kAppLocaleKey)));
}

void saveAppLocale(const AppLocale& locale) {
  if (const std::shared_ptr<core::Preferences> store = openLocalePreferences())
    store->setString(QString::fromLatin1(kAppLocaleKey), locale.code());
}

} // namespace yorb::i18n
