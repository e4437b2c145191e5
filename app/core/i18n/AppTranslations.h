#pragma once

// The translation tables of the supported locales, loaded once at start-up from the assets
// "assets/i18n/<code>.json", with language-only aliases ("en" for en_US, ...).

#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::i18n {

struct AppTranslations {
  QHash<QString, TranslationTable> tables; // by locale code
};

// The locale codes of the translation assets, in loading order.
const QStringList& translationLocaleCodes();

// Reads an asset (a path such as "assets/i18n/en_US.json") as bytes; none when it is missing.
using AssetReader = std::function<std::optional<QByteArray>(const QString& assetPath)>;
// The application's asset bundle: the resources compiled into the library (":/" + path).
std::optional<QByteArray> readBundledAsset(const QString& assetPath);

// One asset's table: every member of its JSON object in text form (numbers and booleans become
// their decimal or literal text). None when the bytes are not a JSON object.
std::optional<TranslationTable> translationTableFromAsset(const QByteArray& bytes);

// Every locale whose asset reads and decodes, plus its language-only alias; a locale whose asset
// fails is left out (and gets no alias), without a message. Never fails.
core::Task<AppTranslations> loadTranslations(AssetReader read = readBundledAsset);

// Makes `locale` the current one and its texts the ones tr() gives: the table of its full code
// over the table of its language over en_US, so a key missing from one comes from the next.
void installTranslations(const AppTranslations& translations, const AppLocale& locale);

// The tables given to the last installTranslations, kept so the locale can change while the
// application runs; none before the first.
const std::optional<AppTranslations>& installedTranslations();

} // namespace yorb::i18n
