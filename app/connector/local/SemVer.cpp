/*
 * Turns version text into SemVer values and puts them in order. parseSemanticVersion scans free
 * text for the leftmost candidate and passes just that slice to SemVer::parse, which accepts a
 * string only if the whole of it is a version. Ordering compares the three numbers first and falls
 * back to the pre-release identifiers when they tie.
 */
#include "connector/local/SemVer.h"

namespace yorb::connector {

namespace {

// ASCII digits only; QChar::isDigit would also accept the decimal digits of other scripts.
bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// The characters of pre-release and build text: ASCII letters, digits, "." and "-".
bool isIdentifierChar(QChar c) {
  return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
         c == u'-';
}

// Empty text is not numeric, which is how parse refuses a core such as "1..3".
bool isNumeric(const QString& identifier) {
  for (QChar c : identifier)
    if (!isDigit(c)) return false;
  return !identifier.isEmpty();
}

// Returns `from` itself when no digit stands there, and text.size() when the run reaches the end.
qsizetype digitsEnd(const QString& text, qsizetype from) {
  while (from < text.size() && isDigit(text[from]))
    ++from;
  return from;
}

// Dot-separated identifiers, none of them empty.
std::optional<QStringList> identifiers(const QString& text) {
  const QStringList parts = text.split(u'.');
  for (const QString& part : parts)
    if (part.isEmpty()) return std::nullopt;
  return parts;
}

// Callers pass digits only, so none means the value does not fit in 64 bits. Leading zeros are
// accepted: "007" gives 7.
std::optional<qint64> number(const QString& digits) {
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Numeric identifiers compare as numbers; a longer run of digits (leading zeros aside) is larger,
// so identifiers beyond 64 bits still compare.
std::strong_ordering compareNumeric(const QString& a, const QString& b) {
  QStringView x(a), y(b);
  // The last digit is kept, so "000" becomes "0" and equals "0".
  while (x.size() > 1 && x.front() == u'0')
    x = x.mid(1);
  while (y.size() > 1 && y.front() == u'0')
    y = y.mid(1);
  if (x.size() != y.size()) return x.size() <=> y.size();
  // At equal length, character order of digits is numeric order.
  const int c = x.compare(y);
  return c <=> 0;
}

std::strong_ordering compareIdentifier(const QString& a, const QString& b) {
  const bool an = isNumeric(a), bn = isNumeric(b);
  if (an && bn) return compareNumeric(a, b);
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  const int c = a.compare(b, Qt::CaseSensitive);
  return c <=> 0;
}

} // namespace

std::optional<SemVer> SemVer::parse(const QString& text) {
  // The build is cut off before the search for "-", because it may contain one: "1.0.0+a-b" has no
  // pre-release.
  qsizetype end = text.indexOf(u'+');
  const QString beforeBuild = end < 0 ? text : text.left(end);
  SemVer v;
  v.text = text;
  if (end >= 0) {
    auto build = identifiers(text.mid(end + 1));
    if (!build) return std::nullopt;
    v.build = *build;
  }
  // Only the first "-" separates; "1.0.0-rc-1" has the single identifier "rc-1".
  const qsizetype dash = beforeBuild.indexOf(u'-');
  const QString core = dash < 0 ? beforeBuild : beforeBuild.left(dash);
  if (dash >= 0) {
    auto pre = identifiers(beforeBuild.mid(dash + 1));
    if (!pre) return std::nullopt;
    v.preRelease = *pre;
  }
  // This also refuses a second "+", which the split at the first one leaves inside the build.
  for (const QString& identifier : v.preRelease + v.build)
    for (QChar c : identifier)
      if (!isIdentifierChar(c) || c == u'.') return std::nullopt;
  const QStringList numbers = core.split(u'.');
  if (numbers.size() != 3) return std::nullopt;
  qint64* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    if (!isNumeric(numbers[i])) return std::nullopt;
    const auto n = number(numbers[i]);
    if (!n) return std::nullopt;
    *fields[i] = *n;
  }
  return v;
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // A release ranks above its own pre-releases.
  if (preRelease.isEmpty() || other.preRelease.isEmpty())
    return preRelease.isEmpty() <=> other.preRelease.isEmpty();
  const qsizetype n = qMin(preRelease.size(), other.preRelease.size());
  for (qsizetype i = 0; i < n; ++i)
    if (auto c = compareIdentifier(preRelease[i], other.preRelease[i]); c != 0) return c;
  // All shared identifiers are equal here, so "beta" ranks below "beta.1".
  return preRelease.size() <=> other.preRelease.size();
}

std::optional<SemVer> parseSemanticVersion(const QString& input) {
  // A linear scan for the leftmost v?(\d+\.\d+\.\d+(?:-[0-9A-Za-z.-]+)?(?:\+[0-9A-Za-z.-]+)?).
  // A match can only begin where a run of digits begins: starting inside a run meets the same
  // characters after it.
  const QString text = input.trimmed();
  for (qsizetype start = 0; start < text.size(); ++start) {
    if (!isDigit(text[start]) || (start > 0 && isDigit(text[start - 1]))) continue;
    qsizetype at = digitsEnd(text, start);
    bool matched = true;
    // Each round needs a "." with a digit right after it; "1.2.x" fails in the second.
    for (int dot = 0; dot < 2 && matched; ++dot) {
      if (at >= text.size() || text[at] != u'.' || at + 1 >= text.size() ||
          !isDigit(text[at + 1])) {
        matched = false;
        break;
      }
      at = digitsEnd(text, at + 1);
    }
    if (!matched) continue;
    // "-" is tried before "+", each once. A lead without an identifier character after it stays
    // outside the match, so "1.2.3- ok" gives 1.2.3.
    for (QChar lead : {QChar(u'-'), QChar(u'+')}) {
      if (at + 1 < text.size() && text[at] == lead && isIdentifierChar(text[at + 1])) {
        at += 2;
        while (at < text.size() && isIdentifierChar(text[at]))
          ++at;
      }
    }
    // The first match decides: in "1.2.3-a..b 2.0.0" the empty identifier gives none, and 2.0.0 is
    // not tried.
    return SemVer::parse(text.mid(start, at - start));
  }
  return std::nullopt;
}

} // namespace yorb::connector
