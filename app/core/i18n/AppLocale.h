#pragma once

#include <QString>
#include <Qt>

#include <optional>

namespace yorb::i18n {

// The application's locale as the user chose it: a language code and, when the locale has one,
// a country code (Arabic has none). Distinct from QLocale, which always fills in a country.
struct AppLocale {
  QString languageCode;
  QString countryCode;

  // "zh_CN", "ar".
  QString code() const {
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
  }
  bool operator==(const AppLocale&) const = default;
};

// The current locale of the application; none until the locale service sets one.
std::optional<AppLocale> currentAppLocale();
void setCurrentAppLocale(std::optional<AppLocale> locale);

// The direction the locale's language is written in (right to left for Arabic); left to right
// without a locale.
Qt::LayoutDirection layoutDirectionOf(const std::optional<AppLocale>& locale);

// What a locale name says, as written: "zh_Hant_CN", "zh-SG", "en_US.UTF-8@euro", "zh". Unlike
// QLocale, nothing is filled in from likely values ("zh" has no script and no country here). The
// language comes out in lower case, the script in title case, the country in upper case; each is
// empty when the name does not carry it.
struct LocaleNameParts {
  QString language;
  QString script;
  QString country;
  bool operator==(const LocaleNameParts&) const = default;
};
LocaleNameParts localeNameParts(const QString& name);

// The name of the operating system's locale as the system gives it: the first set of LC_ALL,
// LC_MESSAGES and LANG, else the system locale's BCP 47 name (which leaves out likely parts).
QString systemLocaleName();

// Deprecated ISO 639 language codes replaced by the current ones ("iw" -> "he"); others unchanged.
QString canonicalLanguageCode(const QString& code);
// Deprecated ISO 3166 country codes replaced by the current ones ("BU" -> "MM"); others unchanged.
QString canonicalCountryCode(const QString& code);

} // namespace yorb::i18n
