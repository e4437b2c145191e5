#pragma once

#include <QString>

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

// Deprecated ISO 639 language codes replaced by the current ones ("iw" -> "he"); others unchanged.
QString canonicalLanguageCode(const QString& code);
// Deprecated ISO 3166 country codes replaced by the current ones ("BU" -> "MM"); others unchanged.
QString canonicalCountryCode(const QString& code);

} // namespace yorb::i18n
