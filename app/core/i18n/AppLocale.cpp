#include "core/i18n/AppLocale.h"

#include <QLocale>
#include <QRegularExpression>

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

Qt::LayoutDirection layoutDirectionOf(const std::optional<AppLocale>& locale) {
  if (!locale || locale->languageCode.isEmpty()) return Qt::LeftToRight;
  // QLocale fills in a likely script and country, which decide nothing here: Arabic is written
  // right to left wherever it is used.
  const QLocale language(locale->languageCode);
  if (language.language() == QLocale::C) return Qt::LeftToRight;
  return language.textDirection();
}

LocaleNameParts localeNameParts(const QString& name) {
  // The encoding and the modifier of a POSIX name ("zh_CN.UTF-8@pinyin") say nothing of these.
  static const QRegularExpression suffix(QStringLiteral("[.@]"));
  static const QRegularExpression separator(QStringLiteral("[_-]"));
  const QStringList pieces = name.left(name.indexOf(suffix)).trimmed().split(separator);
  static const QRegularExpression language(QStringLiteral("^[A-Za-z]{2,8}$"));
  static const QRegularExpression script(QStringLiteral("^[A-Za-z]{4}$"));
  static const QRegularExpression country(QStringLiteral("^(?:[A-Za-z]{2}|[0-9]{3})$"));
  LocaleNameParts parts;
  if (pieces.isEmpty() || !language.match(pieces.front()).hasMatch()) return parts;
  parts.language = pieces.front().toLower();
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const QString& piece = pieces[i];
    if (parts.script.isEmpty() && parts.country.isEmpty() && script.match(piece).hasMatch()) {
      parts.script = piece.left(1).toUpper() + piece.mid(1).toLower();
    } else if (parts.country.isEmpty() && country.match(piece).hasMatch()) {
      parts.country = piece.toUpper();
    } else {
      break; // variants and extensions follow
    }
  }
  return parts;
}

QString systemLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (!value.isEmpty()) return value;
  }
  return QLocale::system().bcp47Name();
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
