/*
 * Parses a link with QUrl and gives it back only when its lower-cased scheme is on the fixed list.
 */
#include "core/net/AllowedLinkUri.h"

namespace yorb::core {

std::optional<QUrl> parseAllowedLinkUri(const QString& link) {
  const QUrl url(link);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"tel" ||
      scheme == u"yorb")
    return url;
  return std::nullopt;
}

} // namespace yorb::core
