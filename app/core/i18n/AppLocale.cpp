#include "core/i18n/AppLocale.h"

namespace yorb::i18n {

namespace {

std::optional<AppLocale>& current() {
  static std::optional<AppLocale> locale;
  return locale;
}

} // namespace

std::optional<AppLocale> currentAppLocale() {
  return current();
}

void setCurrentAppLocale(std::optional<AppLocale> locale) {
  current() = std::move(locale);
}

QString canonicalLanguageCode(const QString& code) {
  static const struct {
    const char* from;
    const char* to;
  } replaced[] = {{"in", "id"}, {"iw", "he"}, {"ji", "yi"},  {"jw", "jv"},
                  {"mo", "ro"}, {"sh", "sr"}, {"tl", "fil"}, {"no", "nb"}};
  for (const auto& r : replaced)
    if (code == QLatin1String(r.from)) return QString::fromLatin1(r.to);
  return code;
}

QString canonicalCountryCode(const QString& code) {
  static const struct {
    const char* from;
    const char* to;
  } replaced[] = {{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                  {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
  for (const auto& r : replaced)
    if (code == QLatin1String(r.from)) return QString::fromLatin1(r.to);
  return code;
}

} // namespace yorb::i18n
