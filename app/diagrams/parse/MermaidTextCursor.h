#pragma once

#include "core/text/TextTrim.h"

#include <QString>
#include <QStringView>

namespace yorb::diagrams {

// ECMAScript's \s: the trim set without U+0085.
constexpr bool isRegexSpace(char16_t c) noexcept {
  return c != 0x85 && text::isTrimSpace(c);
}

// "[0-9]".
constexpr bool isAsciiDigit(QChar c) noexcept {
  return c >= u'0' && c <= u'9';
}

// ECMAScript's \w: ASCII letters and digits and "_".
constexpr bool isRegexWordChar(QChar c) noexcept {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || isAsciiDigit(c) || u == u'_';
}

// U+000A, U+000D, U+2028 and U+2029: what ECMAScript's "." does not match.
constexpr bool isRegexLineTerminator(char16_t c) noexcept {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// The text up to its first white space (the trim set): a statement's leading word.
inline QStringView leadingWord(QStringView t) noexcept {
  qsizetype end = 0;
  while (end < t.size() && !text::isTrimSpace(t[end].unicode()))
    ++end;
  return t.first(end);
}

// Where the last line terminator of `s` stands, or -1: a "." group cannot start before it.
inline qsizetype lastRegexLineTerminator(QStringView s) noexcept {
  for (qsizetype i = s.size() - 1; i >= 0; --i) {
    if (isRegexLineTerminator(s[i].unicode())) return i;
  }
  return -1;
}

// True when "." cannot cover all of `s`.
inline bool hasRegexLineTerminator(QStringView s) noexcept {
  return lastRegexLineTerminator(s) >= 0;
}

// A position in one statement.
class MermaidTextCursor {
public:
  explicit MermaidTextCursor(QString text) : text_(std::move(text)) {}

  const QString& text() const { return text_; }
  qsizetype pos = 0;

  bool atEnd() const { return pos >= text_.size(); }
  // The character at pos + ahead, or U+0000 past the end.
  QChar peek(qsizetype ahead = 0) const {
    const qsizetype i = pos + ahead;
    return i >= 0 && i < text_.size() ? text_[i] : QChar();
  }
  bool startsWith(QStringView s) const { return rest().startsWith(s); }
  QStringView rest() const { return QStringView(text_).sliced(qMin(pos, text_.size())); }
  // Blanks are spaces and tabs only.
  void skipBlanks() {
    while (pos < text_.size() && (text_[pos] == u' ' || text_[pos] == u'\t'))
      ++pos;
  }

private:
  QString text_;
};

} // namespace yorb::diagrams
