#include "richtext/MarkdownAutolinks.h"

#include "richtext/MarkdownText.h"

namespace yorb::richtext::mdautolink {

using namespace mdtext;

namespace {

// Segments of letters, digits, "-" and "_" between periods; at least one period, and no "_" in
// the last two segments.
bool validDomain(QStringView d, qsizetype& end) {
  qsizetype i = 0;
  int periods = 0;
  bool underscoreLast = false, underscoreSecondLast = false;
  while (i < d.size()) {
    const char16_t c = d[i].unicode();
    if (c == u'.') {
      if (i == 0 || d[i - 1] == u'.') break;
      ++periods;
      underscoreSecondLast = underscoreLast;
      underscoreLast = false;
    } else if (c == u'_') {
      underscoreLast = true;
    } else if (!(isAsciiAlnum(c) || c == u'-' || c > 0x7F)) {
      break;
    }
    ++i;
  }
  while (i > 0 && d[i - 1] == u'.') {
    --i;
    --periods;
  }
  end = i;
  return i > 0 && periods >= 1 && !underscoreLast && !underscoreSecondLast;
}

// The end of the address after its path, with trailing punctuation trimmed.
qsizetype trimmedEnd(QStringView s, qsizetype from, qsizetype end) {
  while (end < s.size() && !isUnicodeWhitespace(s[end].unicode()) && s[end] != u'<')
    ++end;
  for (;;) {
    if (end <= from) return end;
    const char16_t c = s[end - 1].unicode();
    if (c == u'?' || c == u'!' || c == u'.' || c == u',' || c == u':' || c == u'*' || c == u'_' ||
        c == u'~' || c == u'\'' || c == u'"') {
      --end;
    } else if (c == u')') {
      int open = 0, close = 0;
      for (qsizetype i = from; i < end; ++i) {
        if (s[i] == u'(') ++open;
        if (s[i] == u')') ++close;
      }
      if (close <= open) return end;
      --end;
    } else if (c == u';') {
      qsizetype i = end - 2;
      while (i > from && isAsciiAlnum(s[i].unicode()))
        --i;
      if (i >= from && s[i] == u'&' && i < end - 2)
        end = i;
      else
        return end;
    } else {
      return end;
    }
  }
}

} // namespace

std::optional<Autolink> webAutolinkAt(QStringView s, qsizetype pos) {
  const QStringView rest = s.sliced(pos);
  qsizetype domainStart = -1;
  QString prefix;
  if (rest.startsWith(u"www.", Qt::CaseInsensitive)) {
    domainStart = pos;
    prefix = QStringLiteral("http://");
  } else {
    for (QStringView scheme :
         {QStringView(u"https://"), QStringView(u"http://"), QStringView(u"ftp://")}) {
      if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
        domainStart = pos + scheme.size();
        break;
      }
    }
  }
  if (domainStart < 0) return std::nullopt;
  qsizetype domainLen = 0;
  if (!validDomain(s.sliced(domainStart), domainLen)) return std::nullopt;
  const qsizetype end = trimmedEnd(s, pos, domainStart + domainLen);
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
