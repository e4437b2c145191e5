#include "richtext/MarkdownText.h"

#include "richtext/MarkdownHtmlEntities.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yorb::richtext::mdtext {

bool isUnicodePunctuation(char32_t cp) noexcept {
  if (cp < 0x80) return isAsciiPunctuation(char16_t(cp));
  switch (QChar::category(cp)) {
  case QChar::Punctuation_Connector:
  case QChar::Punctuation_Dash:
  case QChar::Punctuation_Open:
  case QChar::Punctuation_Close:
  case QChar::Punctuation_InitialQuote:
  case QChar::Punctuation_FinalQuote:
  case QChar::Punctuation_Other:
  case QChar::Symbol_Math:
  case QChar::Symbol_Currency:
  case QChar::Symbol_Modifier:
  case QChar::Symbol_Other:
    return true;
  default:
    return false;
  }
}

bool isUnicodeWhitespace(char32_t cp) noexcept {
  if (cp == u'\t' || cp == u'\n' || cp == u'\f' || cp == u'\r' || cp == u' ') return true;
  return cp >= 0x80 && QChar::category(cp) == QChar::Separator_Space;
}

char32_t codePointBefore(QStringView s, qsizetype pos) noexcept {
  if (pos <= 0) return u'\n';
  const char16_t c = s[pos - 1].unicode();
  if (QChar::isLowSurrogate(c) && pos >= 2 && QChar::isHighSurrogate(s[pos - 2].unicode()))
    return QChar::surrogateToUcs4(s[pos - 2].unicode(), c);
  return c;
}

char32_t codePointAt(QStringView s, qsizetype pos) noexcept {
  if (pos >= s.size()) return u'\n';
  const char16_t c = s[pos].unicode();
  if (QChar::isHighSurrogate(c) && pos + 1 < s.size() &&
      QChar::isLowSurrogate(s[pos + 1].unicode()))
    return QChar::surrogateToUcs4(c, s[pos + 1].unicode());
  return c;
}

std::optional<QString> repairedText(QStringView s) {
  auto bad = [&s](qsizetype i) {
    const char16_t c = s[i].unicode();
    if (c == 0) return true;
    if (QChar::isHighSurrogate(c))
      return !(i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()));
    if (QChar::isLowSurrogate(c)) return !(i > 0 && QChar::isHighSurrogate(s[i - 1].unicode()));
    return false;
  };
  qsizetype i = 0;
  // Fast path: most text holds neither NUL nor any surrogate. Blocks without an early exit let
  // the compiler test many code units at once.
  const char16_t* p = s.utf16();
  constexpr qsizetype kBlock = 32;
  for (; i + kBlock <= s.size(); i += kBlock) {
    unsigned suspicious = 0;
    for (qsizetype k = 0; k < kBlock; ++k) {
      const char16_t c = p[i + k];
      suspicious |= unsigned(c == 0) | unsigned((c & 0xF800) == 0xD800);
    }
    if (suspicious) break;
  }
  while (i < s.size() && s[i].unicode() != 0 && (s[i].unicode() & 0xF800) != 0xD800)
    ++i;
  while (i < s.size() && !bad(i))
    ++i;
  if (i == s.size()) return std::nullopt;
  QString out = s.toString();
  for (; i < s.size(); ++i)
    if (bad(i)) out[i] = QChar(0xFFFD);
  return out;
}

namespace {

// How many characters escaping adds for `c`: "&amp;", "&lt;", "&gt;" and "&quot;" replace one.
constexpr int extraOf(char16_t c) noexcept {
  switch (c) {
  case u'&':
    return 4;
  case u'<':
  case u'>':
    return 3;
  case u'"':
    return 5;
  default:
    return 0;
  }
}

} // namespace

// The length is known before anything is written, so the text is copied once into its place
// (appending piece by piece cost a call per piece and regrew code blocks several times).
namespace {

#if defined(__SSE2__)
// Two bits for each of the eight characters at `p` that is one of `a`, `b`.
int maskOf(__m128i v, __m128i a, __m128i b) noexcept {
  return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)));
}
#endif

// What escaping adds to `n` characters at `in`; long texts (code, whole paragraphs) are looked
// through eight characters at a time.
qsizetype escapingExtra(const char16_t* in, qsizetype n) noexcept {
  qsizetype extra = 0;
  qsizetype i = 0;
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi16('&'), quot = _mm_set1_epi16('"');
  const __m128i lt = _mm_set1_epi16('<'), gt = _mm_set1_epi16('>');
  const __m128i three = _mm_set1_epi16(3), four = _mm_set1_epi16(4), five = _mm_set1_epi16(5);
  // Each lane adds at most 5 a step: the sums are taken out before a lane could overflow.
  constexpr qsizetype kStepsPerSum = 8192;
  while (i + 8 <= n) {
    __m128i sums = _mm_setzero_si128();
    for (qsizetype steps = 0; steps < kStepsPerSum && i + 8 <= n; ++steps, i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i angles = _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt));
      sums = _mm_add_epi16(sums, _mm_and_si128(angles, three));
      sums = _mm_add_epi16(sums, _mm_and_si128(_mm_cmpeq_epi16(v, amp), four));
      sums = _mm_add_epi16(sums, _mm_and_si128(_mm_cmpeq_epi16(v, quot), five));
    }
    alignas(16) std::uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    for (const std::uint16_t lane : lanes)
      extra += lane;
  }
#endif
  for (; i < n; ++i)
    if (in[i] <= u'>') extra += extraOf(in[i]);
  return extra;
}

// The first of the `n` characters at `in` from `i` on that escaping replaces, or `n`.
qsizetype nextEscaped(const char16_t* in, qsizetype i, qsizetype n) noexcept {
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi16('&'), quot = _mm_set1_epi16('"');
  const __m128i lt = _mm_set1_epi16('<'), gt = _mm_set1_epi16('>');
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (const int mask = maskOf(v, lt, gt) | maskOf(v, amp, quot))
      return i + std::countr_zero(unsigned(mask)) / 2;
  }
#endif
  for (; i < n; ++i)
    if (in[i] <= u'>' && extraOf(in[i]) != 0) return i;
  return n;
}

} // namespace

void appendEscapedHtml(QString& out, QStringView s) {
  const char16_t* in = s.utf16();
  const qsizetype n = s.size();
  const qsizetype extra = escapingExtra(in, n);
  if (extra == 0) {
    out.append(s);
    return;
  }
  const qsizetype at = out.size();
  out.resize(at + n + extra);
  char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + at;
  const auto put = [&dst](char16_t c) {
    const char* entity = c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : "&quot;";
    while (*entity)
      *dst++ = char16_t(*entity++);
  };
  // Escaped characters a few apart ("> > > ") are written as they come: between them there are
  // no runs worth a search and a copy.
  if (extra * 2 >= n) {
    for (qsizetype i = 0; i < n; ++i)
      if (in[i] <= u'>' && extraOf(in[i]) != 0)
        put(in[i]);
      else
        *dst++ = in[i];
    return;
  }
  // Otherwise the runs between escaped characters are copied whole.
  qsizetype run = 0;
  for (qsizetype i = nextEscaped(in, 0, n); i < n; i = nextEscaped(in, i + 1, n)) {
    dst = std::copy(in + run, in + i, dst);
    run = i + 1;
    put(in[i]);
  }
  std::copy(in + run, in + n, dst);
}

QString escapedHtml(QStringView s) {
  QString out;
  appendEscapedHtml(out, s);
  return out;
}

bool isEscapedHtmlOf(QStringView html, QStringView plain) noexcept {
  qsizetype at = 0;
  const auto takes = [&](QLatin1StringView piece) {
    if (html.size() - at < piece.size() || html.sliced(at, piece.size()) != piece) return false;
    at += piece.size();
    return true;
  };
  for (const QChar c : plain) {
    bool ok;
    switch (c.unicode()) {
    case u'&':
      ok = takes(QLatin1StringView("&amp;"));
      break;
    case u'<':
      ok = takes(QLatin1StringView("&lt;"));
      break;
    case u'>':
      ok = takes(QLatin1StringView("&gt;"));
      break;
    case u'"':
      ok = takes(QLatin1StringView("&quot;"));
      break;
    default:
      ok = at < html.size() && html[at] == c;
      at += ok ? 1 : 0;
    }
    if (!ok) return false;
  }
  return at == html.size();
}

// By hand rather than by pattern replacement, which would cost a scan of the whole text per
// reference; the rule is "&(?:([a-z0-9]+)|#([0-9]{1,7})|#x([a-f0-9]{1,6}));", case-insensitive.
QString decodedHtmlReferences(const QString& s) {
  if (!s.contains(u'&')) return s;
  auto hex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  QString out;
  out.reserve(s.size());
  qsizetype copied = 0;
  for (qsizetype i = s.indexOf(u'&'); i >= 0 && i < s.size(); i = s.indexOf(u'&', i + 1)) {
    qsizetype j = i + 1;
    QString replacement;
    bool matched = false;
    if (j < s.size() && isAsciiAlnum(s[j].unicode())) {
      while (j < s.size() && isAsciiAlnum(s[j].unicode()))
        ++j;
      if (j < s.size() && s[j] == u';') {
        matched = true;
        const QStringView written = QStringView(s).sliced(i + 1, j - i - 1);
        // The name is ASCII letters and digits, so an ASCII comparison ignoring case will do.
        const auto is = [written](QLatin1StringView name) {
          return written.size() == name.size() && written.compare(name, Qt::CaseInsensitive) == 0;
        };
        if (is(QLatin1StringView("amp")))
          replacement = QStringLiteral("&");
        else if (is(QLatin1StringView("lt")))
          replacement = QStringLiteral("<");
        else if (is(QLatin1StringView("gt")))
          replacement = QStringLiteral(">");
        else if (is(QLatin1StringView("quot")))
          replacement = QStringLiteral("\"");
        else if (is(QLatin1StringView("apos")))
          replacement = QStringLiteral("'");
        else if (const std::optional<QString> named = namedEntityText(written))
          replacement = *named;
        else
          replacement = s.sliced(i, j + 1 - i);
      }
    } else if (j < s.size() && s[j] == u'#') {
      ++j;
      const bool isHex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
      if (isHex) ++j;
      const qsizetype from = j;
      while (j < s.size() &&
             (isHex ? hex(s[j].unicode()) : s[j].isDigit() && s[j].unicode() < 0x80))
        ++j;
      const qsizetype digits = j - from;
      if (digits >= 1 && digits <= (isHex ? 6 : 7) && j < s.size() && s[j] == u';') {
        matched = true;
        uint cp = s.sliced(from, digits).toUInt(nullptr, isHex ? 16 : 10);
        // A lone surrogate would leave broken UTF-16 behind; it reads as the replacement
        // character like the other code points that make no character.
        if (cp == 0 || (!isHex && cp == 1) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          cp = 0xFFFD;
        const char32_t c = cp;
        replacement = QString::fromUcs4(&c, 1);
      }
    }
    if (!matched) continue;
    out += QStringView(s).sliced(copied, i - copied);
    out += replacement;
    copied = j + 1;
    i = j;
  }
  if (copied == 0) return s;
  out += QStringView(s).sliced(copied);
  return out;
}

namespace {

QString codePointText(quint64 cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  const char32_t c = char32_t(cp);
  return QString::fromUcs4(&c, 1);
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

} // namespace

qsizetype matchEntity(QStringView s, qsizetype pos, QString* decoded) {
  if (pos >= s.size() || s[pos] != u'&') return 0;
  qsizetype i = pos + 1;
  if (i < s.size() && s[i] == u'#') {
    ++i;
    const bool hex = i < s.size() && (s[i] == u'x' || s[i] == u'X');
    if (hex) ++i;
    const qsizetype digitsFrom = i;
    quint64 value = 0;
    const qsizetype maxDigits = hex ? 6 : 7;
    while (i < s.size() && i - digitsFrom < maxDigits + 1) {
      const int v = hex ? hexValue(s[i].unicode())
                        : (isAsciiDigit(s[i].unicode()) ? s[i].unicode() - u'0' : -1);
      if (v < 0) break;
      value = value * (hex ? 16 : 10) + quint64(v);
      ++i;
    }
    const qsizetype digits = i - digitsFrom;
    if (digits < 1 || digits > maxDigits || i >= s.size() || s[i] != u';') return 0;
    if (decoded) *decoded = codePointText(value);
    return i + 1 - pos;
  }
  const qsizetype nameFrom = i;
  while (i < s.size() && i - nameFrom <= 32 && isAsciiAlnum(s[i].unicode()))
    ++i;
  if (i == nameFrom || i >= s.size() || s[i] != u';') return 0;
  const std::optional<QString> text = namedEntityText(s.sliced(nameFrom, i - nameFrom));
  if (!text) return 0;
  if (decoded) *decoded = *text;
  return i + 1 - pos;
}

QString unescaped(QStringView s) {
  if (!s.contains(u'\\') && !s.contains(u'&')) return s.toString();
  QString out;
  out.reserve(s.size());
  QString entity;
  for (qsizetype i = 0; i < s.size();) {
    const char16_t c = s[i].unicode();
    if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1].unicode())) {
      out += s[i + 1];
      i += 2;
    } else if (c == u'&') {
      if (const qsizetype n = matchEntity(s, i, &entity)) {
        out += entity;
        i += n;
      } else {
        out += s[i++];
      }
    } else {
      out += s[i++];
    }
  }
  return out;
}

QString normalizedLabel(QStringView label) {
  QString collapsed;
  collapsed.reserve(label.size());
  bool pendingSpace = false;
  for (const QChar ch : label) {
    if (isUnicodeWhitespace(ch.unicode())) {
      pendingSpace = !collapsed.isEmpty();
      continue;
    }
    if (pendingSpace) collapsed += u' ';
    pendingSpace = false;
    collapsed += ch;
  }
  // Full case folding maps the sharp s to "ss"; Qt's simple folding keeps it.
  return collapsed.toCaseFolded().replace(QChar(0xDF), QLatin1StringView("ss"));
}

namespace {

const std::array<bool, 128>& uriSafe() {
  static const std::array<bool, 128> safe = [] {
    std::array<bool, 128> t{};
    for (char c : std::string_view(";/?:@&=+$,-_.!~*'()#"))
      t[std::size_t(c)] = true;
    for (char16_t c = 0; c < 128; ++c)
      if (isAsciiAlnum(c)) t[c] = true;
    return t;
  }();
  return safe;
}

// The length of the start of `uri` that needs no encoding.
qsizetype uriSafePrefix(QStringView uri) {
  const std::array<bool, 128>& safe = uriSafe();
  qsizetype plain = 0;
  while (plain < uri.size() && uri[plain].unicode() < 0x80 && safe[uri[plain].unicode()])
    ++plain;
  return plain;
}

} // namespace

QString normalizedUri(const QString& uri) {
  // Most destinations need no encoding at all.
  if (uriSafePrefix(uri) == uri.size()) return uri;
  return normalizedUri(QStringView(uri));
}

QString normalizedUri(QStringView uri) {
  const std::array<bool, 128>& safe = uriSafe();
  const qsizetype plain = uriSafePrefix(uri);
  if (plain == uri.size()) return uri.toString();
  QString out;
  out.reserve(uri.size() + 16);
  out.append(uri.first(plain));
  for (qsizetype i = plain; i < uri.size(); ++i) {
    const char16_t c = uri[i].unicode();
    if (c < 0x80 && safe[c]) {
      qsizetype end = i + 1;
      while (end < uri.size() && uri[end].unicode() < 0x80 && safe[uri[end].unicode()])
        ++end;
      out.append(uri.sliced(i, end - i));
      i = end - 1;
      continue;
    }
    if (c == u'%' && i + 2 < uri.size() && hexValue(uri[i + 1].unicode()) >= 0 &&
        hexValue(uri[i + 2].unicode()) >= 0) {
      out += uri.sliced(i, 3);
      i += 2;
      continue;
    }
    qsizetype n = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < uri.size() &&
        QChar::isLowSurrogate(uri[i + 1].unicode()))
      n = 2;
    else if (QChar::isSurrogate(c))
      return uri.toString(); // not encodable: keep the destination as written
    const QByteArray utf8 = uri.sliced(i, n).toUtf8();
    for (const char b : utf8)
      out += QStringLiteral("%%1").arg(uint(uchar(b)), 2, 16, QChar(u'0')).toUpper();
    i += n - 1;
  }
  return out;
}

} // namespace yorb::richtext::mdtext
