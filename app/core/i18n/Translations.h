#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

// A translation key kept in a literal before it is looked up (in a table, or returned by a
// function). Written this way so the check of the shipped tables sees every key the code holds.
#define YORB_TR_KEY(key) QStringLiteral(key)

namespace yorb::i18n {

// Translated texts of the current locale, by key. The locale service fills it (current locale,
// then the language alone, then en_US); until then, and in tests, whoever needs texts sets it.
using TranslationTable = QHash<QString, QString>;

// Parameters of a translation, applied as "@" + name; the list order is the order of precedence
// when one name is a prefix of another.
using TranslationParams = QList<QPair<QString, QString>>;

void setTranslationTable(TranslationTable table);
const TranslationTable& translationTable();

// Reads a locale file: one JSON object of key to text. Non-text values are skipped; anything that
// is not such an object gives an empty table.
TranslationTable translationTableFromJson(const QByteArray& json);

// True when the key has a translation that is not empty and is not the key itself.
bool has(QStringView key);

// The translation, or the key itself when it has none (so callers can tell a missing text).
QString tr(QStringView key);
QString tr(QStringView key, const TranslationParams& params);

// Replaces every "@" + parameter name in `text` by its value, in one pass, so a value that holds
// "@name" itself is never expanded again. The longest matching name wins.
QString applyParams(const QString& text, const TranslationParams& params);

} // namespace yorb::i18n
