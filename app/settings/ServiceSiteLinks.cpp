/*
 * Builds web addresses from the origin of the API base URL and opens links with a toast on
 * failure. An unusable base URL gives an empty string all the way through, so no bare path is ever
 * returned as a link.
 */
#include "settings/ServiceSiteLinks.h"

#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

#include <QUrl>

namespace yorb::settings {

QString serviceSiteOriginOf(const QString& baseUrl) {
  const QUrl url(text::trimmed(baseUrl), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return {};
  QUrl origin;
  origin.setScheme(url.scheme());
  origin.setHost(url.host());
  // QUrl::port() gives -1 when the URL states no port. A base URL with port 8443 and path "/v1"
  // keeps the port and loses the path.
  if (url.port() != -1) origin.setPort(url.port());
  return origin.toString(QUrl::FullyEncoded);
}

QString serviceSiteUrlFrom(const QString& baseUrl, const QString& path) {
  const QString origin = serviceSiteOriginOf(baseUrl);
  // The path is appended as it stands and must bring its own leading slash.
  return origin.isEmpty() ? QString() : origin + path;
}

QString serviceSiteUrl(const QString& path) {
  return serviceSiteUrlFrom(http::defaultApiBaseUrl(), path);
}

core::Task<bool> openSettingsLink(QString link, core::ServiceRegistry* registry) {
  core::Task<bool> opening = core::openLinkWithSafetyCheck(std::move(link), registry);
  const bool opened = co_await opening;
  if (!opened) core::requestToast(i18n::tr(u"settings_link_unavailable"), true);
  co_return opened;
}

} // namespace yorb::settings
