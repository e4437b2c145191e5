/*
 * Builds the locale header from the application's current locale, read anew at each request, so a
 * switched language shows from the next one on.
 */
#include "core/http/LocaleHeader.h"

#include "core/text/TextTrim.h"

namespace yorb::http {

QString localeHeaderValueFor(const std::optional<i18n::AppLocale>& locale) {
  const QString fallback = QStringLiteral("zh-CN");
  if (!locale) return fallback;
  // Trimmed first, as the replacement matches whole codes exactly: " iw" would otherwise miss
  // "he".
  const QString language = i18n::canonicalLanguageCode(text::trimmed(locale->languageCode));
  // A country without a language is dropped too: the whole fallback is used.
  if (language.isEmpty()) return fallback;
  const QString country = i18n::canonicalCountryCode(text::trimmed(locale->countryCode));
  return country.isEmpty() ? language : language + QLatin1Char('-') + country;
}

QString localeHeaderValue() {
  return localeHeaderValueFor(i18n::currentAppLocale());
}

core::Task<RequestStep> LocaleHeaderInterceptor::onRequest(HttpClient&,
                                                           HttpRequestOptions options) {
  options.headers.set(kLocaleHeader, localeHeaderValue().toUtf8());
  co_return RequestStep(std::move(options));
}

} // namespace yorb::http
