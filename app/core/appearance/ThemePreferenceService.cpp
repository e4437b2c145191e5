/*
 * Translates a light or dark choice between an observable property and its stored text, requesting
 * the store again for each read or write.
 */
#include "core/appearance/ThemePreferenceService.h"

#include "core/prefs/PreferenceStoreWarning.h"

namespace yorb::core {

void ThemePreferenceService::init() {
  const std::shared_ptr<Preferences> store = openPreferences();
  if (!store) return;
  const std::optional<QString> stored = store->getString(QString::fromLatin1(kAppThemeModeKey));
  // An absent value compares unequal to "dark" and so gives light, as does "Dark", because the
  // match is case-sensitive.
  themeMode_ =
      stored == QStringLiteral("dark") ? theme::Brightness::dark : theme::Brightness::light;
}

void ThemePreferenceService::setDarkMode(bool dark) {
  const theme::Brightness mode = dark ? theme::Brightness::dark : theme::Brightness::light;
  // Choosing the current mode again causes no store write.
  if (mode == themeMode_.value()) return;
  themeMode_ = mode;
  if (const std::shared_ptr<Preferences> store = openPreferences())
    store->setString(QString::fromLatin1(kAppThemeModeKey),
                     dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

std::shared_ptr<Preferences> ThemePreferenceService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("theme preference persistence"));
}

} // namespace yorb::core
