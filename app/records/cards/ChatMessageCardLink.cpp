/*
 * Takes a card link apart into a decoded kind name and a list of decoded query parameters.
 * ChatMessageCardLink::parse cuts off the prefix and the fragment, then separates kind from query;
 * parseCardLinkQuery splits the query before it decodes each key and value. Decoding tries a
 * strict pass first and falls back to a lenient one, so a bad escape does not lose the link.
 * Whether the kind exists is left to the caller.
 */
#include "records/cards/ChatMessageCardLink.h"

#include "core/text/TextTrim.h"

#include <QByteArray>
#include <QSet>
#include <QStringDecoder>

namespace yorb::cards {

namespace {

constexpr QStringView cardLinkPrefix = u"yorb://card/";

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Decoded byte of the escape at `i`, or -1 when no well-formed escape starts there.
int escapeAt(QStringView s, qsizetype i) {
  // Both digits must lie inside the text, so "%4" at the end is no escape, while "%41" gives 65.
  if (s[i] != u'%' || i + 2 >= s.size()) return -1;
  const int hi = hexValue(s[i + 1]);
  const int lo = hexValue(s[i + 2]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Keeps a leading byte order mark as U+FEFF, as any other character.
constexpr auto utf8Flags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// UTF-8 with one U+FFFD per maximal malformed subpart (the Unicode recommended practice), so a
// truncated character is one replacement character, not one per byte.
QString decodeUtf8Replacing(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  const auto n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += QChar(c);
      ++i;
      continue;
    }
    // `lo` and `hi` bound the next continuation byte. Only the first one after E0, ED, F0 or F4
    // has a narrower range, which keeps out overlong forms, surrogates and values above U+10FFFF.
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      out += QChar(QChar::ReplacementCharacter);
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    int got = 0;
    for (; got < need && j < n; ++got, ++j) {
      const auto b = static_cast<unsigned char>(bytes[j]);
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    if (got == need)
      out += QStringView(QChar::fromUcs4(cp));
    else
      out += QChar(QChar::ReplacementCharacter);
    // The byte that broke a sequence is not consumed but read again as a new start: E2 82 41 gives
    // one U+FFFD and then "A".
    i = j;
  }
  return out;
}

std::optional<QString> decodeQueryComponentStrict(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'+') {
      bytes += ' ';
    } else if (c == u'%') {
      const int b = escapeAt(text, i);
      if (b < 0) return std::nullopt;
      bytes += static_cast<char>(b);
      i += 2;
    } else if (c.unicode() > 0x7F) {
      return std::nullopt;
    } else {
      bytes += static_cast<char>(c.unicode());
    }
  }
  QStringDecoder decoder(QStringConverter::Utf8, utf8Flags);
  // Must be a QString, not auto: the decoder returns a proxy that converts only when assigned, and
  // hasError() has to be asked after the conversion.
  QString out = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return out;
}

} // namespace

// An absent key gives none, while a key present without a value gives an empty string.
std::optional<QString> cardLinkQueryValue(const CardLinkQuery& query, QStringView key) {
  for (const auto& [k, v] : query)
    if (k == key) return v;
  return std::nullopt;
}

QString decodePercentLenient(QStringView text) {
  QString s = text.toString();
  // Done before the escapes are decoded, so that an escaped plus, "%2B", still comes out as "+".
  s.replace(u'+', u' ');
  if (s.isEmpty() || !s.contains(u'%')) return s;
  QString out;
  out.reserve(s.size());
  // Collects the bytes of adjacent escapes, because one character may span several of them. It is
  // flushed before each literal character and at the end: "100%+%E4%BD%A0" becomes "100% 你", its
  // first "%" kept as text.
  QByteArray pending;
  const auto flush = [&] {
    if (pending.isEmpty()) return;
    out += decodeUtf8Replacing(pending);
    pending.clear();
  };
  for (qsizetype i = 0; i < s.size();) {
    const int b = s[i] == u'%' ? escapeAt(s, i) : -1;
    if (b >= 0) {
      pending += static_cast<char>(b);
      i += 3;
    } else {
      flush();
      out += s[i++];
    }
  }
  flush();
  return out;
}

QString decodeUriComponentLenient(QStringView text) {
  if (text.isEmpty()) return {};
  if (auto strict = decodeQueryComponentStrict(text)) return *strict;
  return decodePercentLenient(text);
}

// For example "a=1&amp;a=2&b&=3" gives a = "1" and b = "": the second a is a duplicate and the
// last piece has no key. Only the first "=" separates, so a value may contain more of them. Keys
// are trimmed, values are not.
CardLinkQuery parseCardLinkQuery(QStringView query) {
  CardLinkQuery out;
  if (query.isEmpty()) return out;
  QString q = query.toString();
  q.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  // The keys met so far, so that a link with thousands of parameters still parses in linear time.
  QSet<QString> seen;
  for (QStringView piece : QStringView(q).split(u'&')) {
    if (piece.isEmpty()) continue;
    const qsizetype eq = piece.indexOf(u'=');
    const QStringView rawKey = eq < 0 ? piece : piece.first(eq);
    if (rawKey.isEmpty()) continue;
    QString key = text::trimmed(decodeUriComponentLenient(rawKey));
    if (key.isEmpty() || seen.contains(key)) continue;
    seen.insert(key);
    out.append(
        {std::move(key), eq < 0 ? QString() : decodeUriComponentLenient(piece.sliced(eq + 1))});
  }
  return out;
}

std::optional<ChatMessageCardLink> ChatMessageCardLink::parse(QStringView text) {
  if (text.size() <= cardLinkPrefix.size()) return std::nullopt;
  // Only the ASCII prefix is compared without regard to case; the rest keeps its case.
  if (text.first(cardLinkPrefix.size()).compare(cardLinkPrefix, Qt::CaseInsensitive) != 0)
    return std::nullopt;
  QStringView rest = text.sliced(cardLinkPrefix.size());
  // The fragment goes first, so that a "?" inside it is not taken for the start of the query.
  if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) rest = rest.first(hash);
  if (rest.isEmpty()) return std::nullopt;
  const qsizetype question = rest.indexOf(u'?');
  const QStringView kindPart = text::trimmedView(question < 0 ? rest : rest.first(question));
  if (kindPart.isEmpty()) return std::nullopt;
  ChatMessageCardLink link;
  // Trimmed again after decoding, since an escape such as "%20" can bring white space back.
  link.kind = text::trimmed(decodeUriComponentLenient(kindPart));
  if (link.kind.isEmpty()) return std::nullopt;
  link.query = parseCardLinkQuery(question < 0 ? QStringView() : rest.sliced(question + 1));
  return link;
}

// Turns "allow-once, ,deny" into ["allow-once","deny"]. A blank value stays a string, which the
// exec approval reader does not accept as a list, so no card comes of it.
CardJson normalizeCardQueryParams(ChatMessageCardType type, CardJson params) {
  if (type != ChatMessageCardType::execApproval || !params.is_object()) return params;
  const auto it = params.find("allowed_decisions");
  if (it == params.end() || !it->is_string()) return params;
  const QString raw = QString::fromStdString(it->get_ref<const std::string&>());
  if (text::isBlank(raw)) return params;
  CardJson list = CardJson::array();
  for (QStringView part : QStringView(raw).split(u',')) {
    const QStringView t = text::trimmedView(part);
    if (!t.isEmpty()) list.push_back(t.toString().toStdString());
  }
  *it = std::move(list);
  return params;
}

} // namespace yorb::cards
