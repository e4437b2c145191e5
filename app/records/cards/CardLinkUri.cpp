/*
 * Splits a link into scheme, host, path and query, and tests whether its path is one given name.
 */
#include "records/cards/CardLinkUri.h"

#include "core/text/EcmaRegex.h"

namespace yorb::cards {

namespace {

// The generic URI split of RFC 3986 (appendix B), with a scheme and an authority required.
const text::EcmaRegex& uriPattern() {
  static const text::EcmaRegex pattern(
      u"^([A-Za-z][A-Za-z0-9+.\\-]*):\\/\\/([^\\/?#]*)([^?#]*)(?:\\?([^#]*))?(?:#.*)?$");
  return pattern;
}

QString hostOf(QStringView authority) {
  if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
    authority = authority.sliced(at + 1);
  // A closing bracket at the end means an IPv6 host without a port, whose last colon belongs to
  // the address: "[::1]" stays whole and "[::1]:80" loses ":80".
  if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0 && !authority.endsWith(u']'))
    authority = authority.first(colon);
  return authority.toString().toLower();
}

} // namespace

std::optional<CardLinkUri> CardLinkUri::split(QStringView text) {
  const auto m = uriPattern().match(text);
  if (!m.hasMatch()) return std::nullopt;
  return CardLinkUri{m.capturedView(1).toString().toLower(), hostOf(m.capturedView(2)),
                     m.captured(3), m.captured(4)};
}

bool CardLinkUri::hasSingleSegment(QStringView name) const {
  int segments = 0;
  bool matches = false;
  for (QStringView segment : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
    if (++segments > 1) return false;
    // Decoding follows the split, so "a%2Fb" is one segment named "a/b".
    matches = QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8())) == name;
  }
  return matches;
}

} // namespace yorb::cards
