#include "richtext/MarkdownAutolinks.h"

#include "richtext/MarkdownText.h"

#include <algorithm>
#include <string_view>

namespace yorb::richtext::mdautolink {

using namespace mdtext;

namespace {

// The length of the domain-like run at the start of `d`: letters, digits, "-", "_" and
// periods, up to a second period in a row; a final period is left to the text after it.
qsizetype domainRun(QStringView d) {
  qsizetype i = 0;
  while (i < d.size()) {
    const char16_t c = d[i].unicode();
    if (c == u'.') {
      if (i == 0 || d[i - 1] == u'.') break;
    } else if (!(isAsciiAlnum(c) || c == u'-' || c == u'_' || c > 0x7F)) {
      break;
    }
    ++i;
  }
  while (i > 0 && d[i - 1] == u'.')
    --i;
  return i;
}

// Segments between periods, at least one period unless `short` names are allowed, and no "_"
// in the last two segments.
bool validDomain(QStringView d, bool allowShort) {
  if (d.isEmpty()) return false;
  int periods = 0;
  bool underscoreLast = false, underscoreSecondLast = false;
  for (const QChar ch : d) {
    if (ch == u'.') {
      ++periods;
      underscoreSecondLast = underscoreLast;
      underscoreLast = false;
    } else if (ch == u'_') {
      underscoreLast = true;
    }
  }
  return (allowShort || periods >= 1) && !underscoreLast && !underscoreSecondLast;
}

bool isTrailingPunctuation(char16_t c) {
  return c == u'?' || c == u'!' || c == u'.' || c == u',' || c == u':' || c == u'*' || c == u'_' ||
         c == u'~' || c == u'\'' || c == u'"';
}

// The end of the address after its path: up to white space or "<", then trailing punctuation,
// unbalanced ")" and ";" trimmed, a ";" together with an entity-like "&name" before it.
qsizetype trimmedEnd(QStringView s, qsizetype from, qsizetype end) {
  while (end < s.size() && !isUnicodeWhitespace(s[end].unicode()) && s[end] != u'<')
    ++end;
  // Parentheses are counted once; trimming a ")" only lowers the count of closing ones.
  qsizetype open = -1, close = 0;
  for (;;) {
    if (end <= from) return end;
    const char16_t c = s[end - 1].unicode();
    if (isTrailingPunctuation(c)) {
      --end;
    } else if (c == u')') {
      if (open < 0) {
        open = 0;
        for (qsizetype i = from; i < end; ++i) {
          if (s[i] == u'(') ++open;
          if (s[i] == u')') ++close;
        }
      }
      if (close <= open) return end;
      --end;
      --close;
    } else if (c == u';') {
      qsizetype i = end - 2;
      while (i > from && isAsciiAlnum(s[i].unicode()))
        --i;
      if (i >= from && s[i] == u'&' && i < end - 2)
        end = i;
      else
        --end;
    } else {
      return end;
    }
  }
}

} // namespace

namespace {

// `s` starts with the lower-case ASCII `prefix` ignoring case, as a case-insensitive comparison
// of Qt folds it: besides ASCII, only U+017F (long s) folds onto one of these letters.
bool startsWithFolded(QStringView s, std::string_view prefix) {
  if (s.size() < qsizetype(prefix.size())) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = s[qsizetype(i)].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c == 0x017F) c = u's';
    if (c != char16_t(prefix[i])) return false;
  }
  return true;
}

} // namespace

std::optional<Autolink> webAutolinkAt(QStringView s, qsizetype pos) {
  const QStringView rest = s.sliced(pos);
  // Most words that start like an address are none: "www", "ht" or "ft" tells at once.
  if (rest.size() < 4) return std::nullopt;
  const auto lower = [](QChar c) { return c.unicode() | 0x20; };
  const char16_t first = lower(rest[0]), second = lower(rest[1]);
  if (!(first == u'w' ? second == u'w' : second == u't')) return std::nullopt;
  qsizetype domainStart = -1;
  QString prefix;
  if (startsWithFolded(rest, "www.")) {
    domainStart = pos;
    prefix = QStringLiteral("http://");
  } else {
    for (const std::string_view scheme : {"https://", "http://", "ftp://"}) {
      if (startsWithFolded(rest, scheme)) {
        domainStart = pos + qsizetype(scheme.size());
        break;
      }
    }
  }
  if (domainStart < 0) return std::nullopt;
  const qsizetype domainEnd = domainStart + domainRun(s.sliced(domainStart));
  const qsizetype end = trimmedEnd(s, pos, domainEnd);
  // The domain is judged without the trailing punctuation that ends the address, so that
  // "_https://a.com_" links "https://a.com"; an address with a scheme needs no period
  // ("http://localhost:8080").
  qsizetype shownDomainEnd = std::min(domainEnd, end);
  while (shownDomainEnd > domainStart && s[shownDomainEnd - 1] == u'.')
    --shownDomainEnd;
  if (!validDomain(s.sliced(domainStart, shownDomainEnd - domainStart), prefix.isEmpty()))
    return std::nullopt;
  if (end <= domainStart) return std::nullopt;
  return Autolink{end - pos, prefix + s.sliced(pos, end - pos).toString()};
}

std::optional<Autolink> emailAutolinkAt(QStringView s, qsizetype pos) {
  qsizetype at = pos;
  while (at < s.size() && isEmailLocalChar(s[at].unicode()))
    ++at;
  if (at >= s.size() || s[at] != u'@' || at == pos) return std::nullopt;
  qsizetype i = at + 1;
  int periods = 0;
  while (i < s.size()) {
    const char16_t c = s[i].unicode();
    if (c == u'.' && i + 1 < s.size() && isAsciiAlnum(s[i + 1].unicode())) {
      ++periods;
    } else if (!(isAsciiAlnum(c) || c == u'-' || c == u'_')) {
      break;
    }
    ++i;
  }
  if (periods == 0 || s[i - 1] == u'-' || s[i - 1] == u'_') return std::nullopt;
  return Autolink{i - pos, QStringLiteral("mailto:") + s.sliced(pos, i - pos).toString()};
}

} // namespace yorb::richtext::mdautolink
