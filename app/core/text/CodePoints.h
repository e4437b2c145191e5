#pragma once

#include <QChar>
#include <QStringView>

namespace yorb::text {

// Counting and slicing by Unicode code point over UTF-16 text. A surrogate pair is one code point;
// a lone surrogate counts as one on its own, so malformed text is never split further.

// Code units (1 or 2) of the code point that starts at `pos`; 0 at or past the end.
constexpr qsizetype codePointLengthAt(QStringView s, qsizetype pos) noexcept {
  if (pos < 0 || pos >= s.size()) return 0;
  return QChar::isHighSurrogate(s[pos].unicode()) && pos + 1 < s.size() &&
                 QChar::isLowSurrogate(s[pos + 1].unicode())
             ? 2
             : 1;
}

// True when `pos` does not fall between the two halves of a surrogate pair.
constexpr bool isCodePointBoundary(QStringView s, qsizetype pos) noexcept {
  if (pos <= 0 || pos >= s.size()) return true;
  return !(QChar::isLowSurrogate(s[pos].unicode()) && QChar::isHighSurrogate(s[pos - 1].unicode()));
}

constexpr qsizetype codePointCount(QStringView s) noexcept {
  qsizetype count = 0;
  for (qsizetype i = 0; i < s.size(); i += codePointLengthAt(s, i))
    ++count;
  return count;
}

// Code-unit offset of the code point with index `n` (the text's size when it has fewer).
constexpr qsizetype codePointOffset(QStringView s, qsizetype n) noexcept {
  qsizetype i = 0;
  for (; n > 0 && i < s.size(); --n)
    i += codePointLengthAt(s, i);
  return i;
}

// `count` code points from code point `start`; a negative count means to the end.
constexpr QStringView codePointSlice(QStringView s, qsizetype start,
                                     qsizetype count = -1) noexcept {
  const qsizetype from = codePointOffset(s, start);
  const QStringView rest = s.sliced(from);
  return count < 0 ? rest : rest.first(codePointOffset(rest, count));
}

// The first `n` code points, never ending inside a surrogate pair.
constexpr QStringView codePointLeft(QStringView s, qsizetype n) noexcept {
  return codePointSlice(s, 0, n);
}

} // namespace yorb::text
