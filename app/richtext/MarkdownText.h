#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::richtext {

// Character classes and text helpers shared by the block and inline phases of the parser.
namespace mdtext {

constexpr bool isAsciiPunctuation(char16_t c) noexcept {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}
constexpr bool isSpaceOrTab(char16_t c) noexcept {
  return c == u' ' || c == u'\t';
}
constexpr bool isAsciiAlpha(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
constexpr bool isAsciiDigit(char16_t c) noexcept {
  return c >= u'0' && c <= u'9';
}
constexpr bool isAsciiAlnum(char16_t c) noexcept {
  return isAsciiAlpha(c) || isAsciiDigit(c);
}

// Only spaces, tabs and line ends.
constexpr bool isBlankLine(QStringView s) noexcept {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}
// Without spaces and tabs at both ends.
constexpr QStringView trimmedSpaces(QStringView s) noexcept {
  while (!s.isEmpty() && isSpaceOrTab(s.front().unicode()))
    s = s.sliced(1);
  while (!s.isEmpty() && isSpaceOrTab(s.back().unicode()))
    s.chop(1);
  return s;
}

// Punctuation for emphasis flanking: ASCII punctuation and every code point of the Unicode
// punctuation and symbol categories.
bool isUnicodePunctuation(char32_t cp) noexcept;
// White space for emphasis flanking: the space separators, tab, line feed, form feed, CR.
bool isUnicodeWhitespace(char32_t cp) noexcept;
// The code point that ends at `pos` (exclusive), or U+000A at the start (a line edge).
char32_t codePointBefore(QStringView s, qsizetype pos) noexcept;
// The code point at `pos`, or U+000A at the end.
char32_t codePointAt(QStringView s, qsizetype pos) noexcept;

// `s` with NUL and unpaired surrogates replaced by U+FFFD, or nothing when it holds neither.
// Parsing works on valid UTF-16 only, so that patterns need not re-check the text at every try.
std::optional<QString> repairedText(QStringView s);

// Appends `s` with "&", "<", ">" and '"' written as entity references.
void appendEscapedHtml(QString& out, QStringView s);
QString escapedHtml(QStringView s);

// Whether `html` is `plain` with "&", "<", ">" and '"' written as entity references.
bool isEscapedHtmlOf(QStringView html, QStringView plain) noexcept;
// HTML text with its references decoded as the application's node tree reads them: "&amp;",
// "&lt;", "&gt;", "&quot;" and "&apos;" in any letter case, decimal and hexadecimal references,
// and the HTML5 named references as written; other names stay. `s` itself when it holds no "&".
QString decodedHtmlReferences(const QString& s);

// The length of the entity reference at `pos` ("&name;", "&#123;", "&#x1F;"), or 0 when none
// starts there; `decoded` receives its text.
qsizetype matchEntity(QStringView s, qsizetype pos, QString* decoded = nullptr);
// Backslash escapes and entity references replaced by the characters they stand for.
QString unescaped(QStringView s);
// A link label for lookups: trimmed, inner white space collapsed, case folded.
QString normalizedLabel(QStringView label);
// A link destination with every character outside the URL-safe set percent-encoded as UTF-8;
// existing "%XX" escapes are kept.
QString normalizedUri(QStringView uri);
// The same, sharing `uri` itself when it needs no encoding.
QString normalizedUri(const QString& uri);

} // namespace mdtext
} // namespace yorb::richtext
