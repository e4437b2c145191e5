#include "core/i18n/AppLocaleChange.h"

#include "core/i18n/AppTranslations.h"
#include "core/i18n/LocalePreferences.h"
#include "core/i18n/Translations.h"

namespace yorb::i18n {

namespace {

PreferredLanguageSync& sync() {
  static PreferredLanguageSync hook;
  return hook;
}

} // namespace

void setPreferredLanguageSync(PreferredLanguageSync hook) {
  sync() = std::move(hook);
}

QString localePreferenceValue(const AppLocale& locale) {
  return locale.code();
}

QString localeLanguageTag(const AppLocale& locale) {
  const QString country = locale.countryCode.trimmed();
  return country.isEmpty() ? locale.languageCode : locale.languageCode + u'-' + country;
}

bool languageEntryMatches(const SupportedLanguage& entry, const std::optional<AppLocale>& locale) {
  if (!locale || entry.locale.languageCode != locale->languageCode) return false;
  return entry.locale.countryCode.isEmpty() || entry.locale.countryCode == locale->countryCode;
}

QString languageNativeNameFor(const std::optional<AppLocale>& locale) {
  for (const SupportedLanguage& entry : supportedLanguages())
    if (languageEntryMatches(entry, locale)) return entry.ownName;
  return QStringLiteral("English");
}

void switchAppLocale(const AppLocale& locale) {
  if (const std::optional<AppTranslations>& installed = installedTranslations()) {
    installTranslations(*installed, locale);
    return;
  }
  // Nothing installed at start-up (a test that set its own table): the texts stay, but the
  // screens are still told that the locale changed.
  setCurrentAppLocale(locale);
  setTranslationTable(translationTable());
}

core::Task<bool> changeAppLocale(AppLocale locale) {
  const std::optional<AppLocale> previous = currentAppLocale();
  switchAppLocale(locale);
  saveAppLocale(locale);
  // The hook of this moment: one installed meanwhile must not answer for this choice.
  const PreferredLanguageSync hook = sync();
  if (!hook.canSync || !hook.update || !hook.canSync()) co_return true;
  core::Task<bool> sending = hook.update(localeLanguageTag(locale));
  const bool accepted = co_await sending;
  if (accepted) co_return true;
  const AppLocale back = previous.value_or(AppLocale{QStringLiteral("en"), QStringLiteral("US")});
  switchAppLocale(back);
  saveAppLocale(back);
  co_return false;
}

} // namespace yorb::i18n
