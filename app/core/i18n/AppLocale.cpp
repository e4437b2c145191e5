#include "core/i18n/AppLocale.h"

#include <QLocale>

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

namespace {

// Plain ASCII only: a name's parts are codes, never words of a language.
bool isAsciiLetters(QStringView text, qsizetype shortest, qsizetype longest) {
  if (text.size() < shortest || text.size() > longest) return false;
  for (const QChar c : text)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

bool isThreeAsciiDigits(QStringView text) {
  if (text.size() != 3) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

} // namespace

// Read by hand rather than by patterns: it runs while the first screen is built, where compiling
// patterns would cost more than the reading itself.
LocaleNameParts localeNameParts(const QString& name) {
  // The encoding and the modifier of a POSIX name ("zh_CN.UTF-8@pinyin") say nothing of these.
  qsizetype end = name.size();
  for (const QChar mark : {u'.', u'@'})
    if (const qsizetype at = name.indexOf(mark); at >= 0 && at < end) end = at;
  QString kept = name.left(end).trimmed();
  const QStringList pieces = kept.replace(u'-', u'_').split(u'_');
  LocaleNameParts parts;
  if (!isAsciiLetters(pieces.front(), 2, 8)) return parts;
  parts.language = pieces.front().toLower();
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const QString& piece = pieces[i];
    if (parts.script.isEmpty() && parts.country.isEmpty() && isAsciiLetters(piece, 4, 4)) {
      parts.script = piece.left(1).toUpper() + piece.mid(1).toLower();
    } else if (parts.country.isEmpty() &&
               (isAsciiLetters(piece, 2, 2) || isThreeAsciiDigits(piece))) {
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
