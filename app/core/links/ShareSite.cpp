/*
 * Picks the share site's address: the build's text with surrounding blanks removed, or the default
 * when nothing is left after trimming.
 */
#include "core/links/ShareSite.h"

#include "core/text/TextTrim.h"

#ifndef YORB_SHARE_SITE_URL
#define YORB_SHARE_SITE_URL ""
#endif

namespace yorb::core {

QString shareSiteBaseUrlFrom(const QString& buildText) {
  const QString trimmed = text::trimmed(buildText);
  return trimmed.isEmpty() ? QString::fromLatin1(kDefaultShareSiteUrl) : trimmed;
}

QString shareSiteBaseUrl() {
  return shareSiteBaseUrlFrom(QString::fromUtf8(YORB_SHARE_SITE_URL));
}

} // namespace yorb::core
