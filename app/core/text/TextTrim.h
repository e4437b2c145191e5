#pragma once

#include <QString>
#include <QStringView>

namespace yorb::text {

// The white-space set the application trims by: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF. (QString::trimmed() misses
// U+FEFF and treats other code points differently.)
constexpr bool isTrimSpace(char16_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

constexpr QStringView trimStartView(QStringView s) noexcept {
  qsizetype b = 0;
  while (b < s.size() && isTrimSpace(s[b].unicode())) ++b;
  return s.sliced(b);
}

constexpr QStringView trimEndView(QStringView s) noexcept {
  qsizetype e = s.size();
  while (e > 0 && isTrimSpace(s[e - 1].unicode())) --e;
  return s.first(e);
}

constexpr QStringView trimmedView(QStringView s) noexcept { return trimEndView(trimStartView(s)); }

inline QString trimmed(QStringView s) { return trimmedView(s).toString(); }

// Avoids a copy when nothing is trimmed.
inline QString trimmed(const QString& s) {
  const QStringView v = trimmedView(s);
  return v.size() == s.size() ? s : v.toString();
}

constexpr bool isBlank(QStringView s) noexcept { return trimStartView(s).isEmpty(); }

// Leading white space counted in code units (a tab counts 1).
constexpr qsizetype leadingSpaceCount(QStringView s) noexcept {
  return s.size() - trimStartView(s).size();
}

}  // namespace yorb::text
