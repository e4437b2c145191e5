#pragma once

#include "core/i18n/AppLocale.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::i18n {

// One language the application offers: its label in the language list, its locale and the
// language's own name.
struct SupportedLanguage {
  QString label;
  AppLocale locale;
  QString ownName;
};

// The eleven supported languages, in the order the language list shows them.
const QList<SupportedLanguage>& supportedLanguages();

// The supported locale a code names ("zh-CN", "ZH_cn" and "zh" give zh_CN; "pt_PT" gives pt_BR,
// the first language that begins the code); none for none, "" and codes no language matches.
std::optional<AppLocale> localeFromCode(const std::optional<QString>& code);

} // namespace yorb::i18n
