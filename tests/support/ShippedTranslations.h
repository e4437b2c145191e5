#pragma once

// The translation tables the application ships (app/assets/i18n), installed as start-up installs
// them, for tests that check what a user reads in a language. Test sources only: the checkout is
// found through YORB_SOURCE_DIR.

#include "core/i18n/AppTranslations.h"

#include <QFile>

#ifndef YORB_SOURCE_DIR
#error "YORB_SOURCE_DIR must name the source tree"
#endif

namespace yorb::test {

inline i18n::TranslationTable shippedTranslationTable(const QString& code) {
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/app/assets/i18n/%1.json").arg(code));
  return file.open(QIODevice::ReadOnly) ? i18n::translationTableFromJson(file.readAll())
                                        : i18n::TranslationTable();
}

// The locale ("zh_CN", "en_US") over en_US, and the application's locale set to it.
inline void installShippedTranslations(const QString& code) {
  i18n::AppTranslations all;
  for (const QString& c : {QStringLiteral("en_US"), code})
    all.insert(c, shippedTranslationTable(c));
  const qsizetype underscore = code.indexOf(u'_');
  i18n::installTranslations(all,
                            i18n::AppLocale{code.left(underscore),
                                            underscore < 0 ? QString() : code.mid(underscore + 1)});
}

// True when the text holds a CJK ideograph.
inline bool hasChinese(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) return true;
  return false;
}

} // namespace yorb::test
