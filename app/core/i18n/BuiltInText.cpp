/*
 * Picks one of two texts by comparing the language alone with "zh"; the country code plays no
 * part.
 */
#include "core/i18n/BuiltInText.h"

#include "core/i18n/AppLocale.h"

namespace yorb::i18n {

QString builtInText(QStringView chinese, QStringView english) {
  const std::optional<AppLocale> app = currentAppLocale();
  const QString language =
      app ? app->languageCode.toLower() : localeNameParts(systemLocaleName()).language;
  return (language == u"zh" ? chinese : english).toString();
}

} // namespace yorb::i18n
