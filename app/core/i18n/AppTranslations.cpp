#include "core/i18n/AppTranslations.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace yorb::i18n {

namespace {

QString textForm(const nlohmann::json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  // Numbers and booleans as the JSON text writes them ("3", "2.5", "true"); also null and
  // nested values, which a table should not hold but must not lose a locale either.
  return QString::fromStdString(
      value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The full reader: every JSON value, each member's value in its text form.
std::optional<TranslationTable> tableFromJson(const QByteArray& bytes) {
  const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  TranslationTable table;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    table.insert(QString::fromStdString(it.key()), textForm(it.value()));
  return table;
}

// What the toolkit's reader takes and the full reader refuses: a raw control character inside a
// string, and an escaped UTF-16 surrogate ("\uD800" to "\uDFFF"), which may stand alone.
bool needsFullReader(const QByteArray& bytes) {
  const auto isSurrogateDigit = [](char d) {
    return (d >= '8' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F');
  };
  bool inString = false;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uchar c = uchar(bytes.at(i));
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
    } else if (c < 0x20) {
      return true;
    } else if (c == '\\') {
      if (++i >= bytes.size()) return true;
      if (bytes.at(i) == 'u' && i + 2 < bytes.size() &&
          (bytes.at(i + 1) == 'd' || bytes.at(i + 1) == 'D') && isSurrogateDigit(bytes.at(i + 2)))
        return true;
    }
  }
  return false;
}

} // namespace

const QStringList& translationLocaleCodes() {
  static const QStringList codes{
      QStringLiteral("en_US"), QStringLiteral("zh_CN"), QStringLiteral("ja_JP"),
      QStringLiteral("ko_KR"), QStringLiteral("de_DE"), QStringLiteral("fr_FR"),
      QStringLiteral("es_ES"), QStringLiteral("pt_BR"), QStringLiteral("ru_RU"),
      QStringLiteral("ar"),    QStringLiteral("hi_IN")};
  return codes;
}

std::optional<QByteArray> readBundledAsset(const QString& assetPath) {
  QFile file(QStringLiteral(":/") + assetPath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

namespace {

// With `sharedKeys`, a key that table holds keeps that table's text: the eleven locales have the
// same keys, and each is then held once instead of once per locale.
std::optional<TranslationTable> tableFromAsset(const QByteArray& bytes,
                                               const TranslationTable* sharedKeys) {
  // A table of texts only, the shipped kind, is read by the toolkit's reader, several times
  // faster at start-up; anything else (another value, an error, what the two readers judge
  // differently) is left to the full reader, whose verdict and text forms stand.
  if (!needsFullReader(bytes)) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
      const QJsonObject object = doc.object();
      TranslationTable table;
      table.reserve(object.size());
      bool textsOnly = true;
      for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        textsOnly = it.value().isString();
        if (!textsOnly) break;
        const QString key = it.key();
        const auto shared =
            sharedKeys ? sharedKeys->constFind(key) : TranslationTable::const_iterator();
        table.insert(sharedKeys && shared != sharedKeys->cend() ? shared.key() : key,
                     it.value().toString());
      }
      if (textsOnly) return table;
    }
  }
  return tableFromJson(bytes);
}

} // namespace

std::optional<TranslationTable> translationTableFromAsset(const QByteArray& bytes) {
  return tableFromAsset(bytes, nullptr);
}

struct AppTranslations::Tables {
  AssetReader read;
  // Every asset read so far, by its locale code; none when it failed.
  QHash<QString, std::optional<TranslationTable>> assets;
  QHash<QString, TranslationTable> inserted;
};

AppTranslations::AppTranslations() : tables_(std::make_shared<Tables>()) {}

AppTranslations::AppTranslations(AssetReader read) : AppTranslations() {
  tables_->read = std::move(read);
}

std::optional<TranslationTable> AppTranslations::assetTable(const QString& code) const {
  const auto known = tables_->assets.constFind(code);
  if (known != tables_->assets.cend()) return *known;
  std::optional<TranslationTable> table;
  if (const std::optional<QByteArray> bytes =
          tables_->read(QStringLiteral("assets/i18n/") + code + QStringLiteral(".json"))) {
    // en_US is read first, at the first install: the other locales share its keys.
    const auto en = tables_->assets.constFind(QStringLiteral("en_US"));
    const TranslationTable* shared = en != tables_->assets.cend() && *en ? &**en : nullptr;
    table = tableFromAsset(*bytes, shared);
  }
  tables_->assets.insert(code, table);
  return table;
}

std::optional<TranslationTable> AppTranslations::table(const QString& code) const {
  const auto inserted = tables_->inserted.constFind(code);
  if (inserted != tables_->inserted.cend()) return *inserted;
  if (!tables_->read) return std::nullopt;
  const QStringList& codes = translationLocaleCodes();
  if (codes.contains(code)) return assetTable(code);
  // A language-only alias: the table of the full code of that language.
  for (const QString& full : codes) {
    const qsizetype underscore = full.indexOf(u'_');
    if (underscore > 0 && QStringView(full).left(underscore) == code) return assetTable(full);
  }
  return std::nullopt;
}

QStringList AppTranslations::codes() const {
  QStringList out = tables_->inserted.keys();
  if (!tables_->read) return out;
  for (const QString& code : translationLocaleCodes()) {
    if (!assetTable(code)) continue;
    const qsizetype underscore = code.indexOf(u'_');
    for (const QString& name : {code, underscore < 0 ? QString() : code.left(underscore)})
      if (!name.isEmpty() && !out.contains(name)) out << name;
  }
  return out;
}

void AppTranslations::insert(const QString& code, TranslationTable table) {
  tables_->inserted.insert(code, std::move(table));
}

core::Task<AppTranslations> loadTranslations(AssetReader read) {
  co_return AppTranslations(std::move(read));
}

namespace {

std::optional<AppTranslations>& installed() {
  static std::optional<AppTranslations> tables;
  return tables;
}

} // namespace

const std::optional<AppTranslations>& installedTranslations() {
  return installed();
}

void installTranslations(const AppTranslations& translations, const AppLocale& locale) {
  if (!installed() || &translations != &*installed()) installed() = translations;
  const std::optional<TranslationTable> english = translations.table(QStringLiteral("en_US"));
  TranslationTable merged = english.value_or(TranslationTable());
  // The language alias and the full code usually name one table (en and en_US both name the
  // base): laid over the merge once, and not at all over itself, which would copy every text.
  std::vector<TranslationTable> applied;
  if (english) applied.push_back(*english);
  for (const QString& code : {locale.languageCode, locale.code()}) {
    const std::optional<TranslationTable> table = translations.table(code);
    if (!table || std::any_of(applied.cbegin(), applied.cend(),
                              [&](const TranslationTable& t) { return t.isSharedWith(*table); }))
      continue;
    applied.push_back(*table);
    for (auto entry = table->cbegin(); entry != table->cend(); ++entry)
      merged.insert(entry.key(), entry.value());
  }
  // The locale first: whoever the new texts reach reads the locale they belong to.
  setCurrentAppLocale(locale);
  setTranslationTable(std::move(merged));
}

} // namespace yorb::i18n
