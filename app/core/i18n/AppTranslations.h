#pragma once

// The translation tables of the supported locales, from the assets "assets/i18n/<code>.json",
// with language-only aliases ("en" for en_US, ...). Each asset is read and decoded once, when its
// table is first asked for: a start reads only the current locale's tables and en_US.

#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::i18n {

// Reads an asset (a path such as "assets/i18n/en_US.json") as bytes; none when it is missing.
using AssetReader = std::function<std::optional<QByteArray>(const QString& assetPath)>;

// The tables by locale code. Copies share what has been read, so no asset is read twice.
class AppTranslations {
public:
  // No assets: only the tables put in with `insert`.
  AppTranslations();
  // The tables of the locale codes' assets, read through `read` as they are first asked for.
  explicit AppTranslations(AssetReader read);

  // The table of a locale code or of a language-only alias ("pt" for pt_BR); none for a code
  // without one (not a supported locale, or its asset is missing or broken).
  std::optional<TranslationTable> table(const QString& code) const;
  // Every code that has a table, aliases included (reads every asset not read yet).
  QStringList codes() const;
  // Puts a table under a code, over what its asset holds.
  void insert(const QString& code, TranslationTable table);

private:
  struct Tables;
  std::optional<TranslationTable> assetTable(const QString& code) const;

  std::shared_ptr<Tables> tables_;
};

// The locale codes of the translation assets, in loading order.
const QStringList& translationLocaleCodes();
// The application's asset bundle: the resources compiled into the library (":/" + path).
std::optional<QByteArray> readBundledAsset(const QString& assetPath);

// One asset's table: every member of its JSON object in text form (numbers and booleans become
// their decimal or literal text). None when the bytes are not a JSON object.
std::optional<TranslationTable> translationTableFromAsset(const QByteArray& bytes);

// Every locale whose asset reads and decodes, plus its language-only alias; a locale whose asset
// fails is left out (and gets no alias), without a message. Never fails. The assets are read when
// their tables are first asked for.
core::Task<AppTranslations> loadTranslations(AssetReader read = readBundledAsset);

// Makes `locale` the current one and its texts the ones tr() gives: the table of its full code
// over the table of its language over en_US, so a key missing from one comes from the next.
void installTranslations(const AppTranslations& translations, const AppLocale& locale);

// The tables given to the last installTranslations, kept so the locale can change while the
// application runs; none before the first.
const std::optional<AppTranslations>& installedTranslations();

} // namespace yorb::i18n
