/*
 * Holds the fixed list of offered languages and maps a free-form locale code onto one of its
 * entries. localeFromCode() normalises the code, looks for an exact match in the whole list, and
 * only then accepts an entry whose language begins the code.
 */
#include "core/i18n/SupportedLanguages.h"

namespace yorb::i18n {

const QList<SupportedLanguage>& supportedLanguages() {
  // Built on the first call and kept afterwards, so the returned reference stays valid.
  static const QList<SupportedLanguage> languages{
      {QStringLiteral("English"),
       {QStringLiteral("en"), QStringLiteral("US")},
       QStringLiteral("English")},
      {QStringLiteral("中文"),
       {QStringLiteral("zh"), QStringLiteral("CN")},
       QStringLiteral("中文")},
      {QStringLiteral("Japanese"),
       {QStringLiteral("ja"), QStringLiteral("JP")},
       QStringLiteral("日本語")},
      {QStringLiteral("Korean"),
       {QStringLiteral("ko"), QStringLiteral("KR")},
       QStringLiteral("한국어")},
      {QStringLiteral("German"),
       {QStringLiteral("de"), QStringLiteral("DE")},
       QStringLiteral("Deutsch")},
      {QStringLiteral("French"),
       {QStringLiteral("fr"), QStringLiteral("FR")},
       QStringLiteral("Français")},
      {QStringLiteral("Spanish"),
       {QStringLiteral("es"), QStringLiteral("ES")},
       QStringLiteral("Español")},
      {QStringLiteral("Portuguese"),
       {QStringLiteral("pt"), QStringLiteral("BR")},
       QStringLiteral("Português")},
      {QStringLiteral("Russian"),
       {QStringLiteral("ru"), QStringLiteral("RU")},
       QStringLiteral("Русский")},
      {QStringLiteral("Arabic"), {QStringLiteral("ar"), QString()}, QStringLiteral("العربية")},
      {QStringLiteral("Hindi"),
       {QStringLiteral("hi"), QStringLiteral("IN")},
       QStringLiteral("हिन्दी")},
  };
  return languages;
}

std::optional<AppLocale> localeFromCode(const std::optional<QString>& code) {
  if (!code || code->isEmpty()) return std::nullopt;
  // Brings "zh-CN" and "ZH_cn" to "zh_cn", the form the comparisons below use.
  const QString wanted = QString(*code).replace(u'-', u'_').toLower();
  for (const SupportedLanguage& entry : supportedLanguages()) {
    const QString language = entry.locale.languageCode.toLower();
    // Arabic has no country, so it skips this test and matches by its language alone.
    if (!entry.locale.countryCode.isEmpty() &&
        wanted == language + u'_' + entry.locale.countryCode.toLower())
      return entry.locale;
    if (wanted == language) return entry.locale;
  }
  // "pt_PT" arrives here as "pt_pt", equal to neither "pt_br" nor "pt", and takes the pt_BR entry
  // by prefix.
  for (const SupportedLanguage& entry : supportedLanguages())
    if (wanted.startsWith(entry.locale.languageCode.toLower())) return entry.locale;
  return std::nullopt;
}

} // namespace yorb::i18n
