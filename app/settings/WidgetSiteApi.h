#pragma once

// WidgetSiteApi: the REST operations under "/widget/sites/" over the registered SessionService's
// client, built for a call and dropped afterwards like the chat's ApiService. Nothing raises:
// every outcome is a result record (code 0 success; the service's code; 10003 for a blank site
// id, with no request; 50001 for everything else).

#include "core/async/Task.h"
#include "settings/WidgetSite.h"

namespace yorb::http {
class HttpResult;
}
namespace yorb::im {
class SessionService;
}

namespace yorb::settings {

inline constexpr qint64 kWidgetSiteIdRequiredCode = 10003;
inline constexpr qint64 kWidgetSiteFailureCode = 50001;

class WidgetSiteApi {
public:
  explicit WidgetSiteApi(im::SessionService* service) : service_(service) {}

  // The first page only (status 0, limit 100, offset 0).
  core::Task<WidgetSiteListResult> listWidgetSites() const;
  core::Task<WidgetSiteDetailResult> getWidgetSite(QString siteId) const;
  // The secret the service returns with a new site is dropped here.
  core::Task<WidgetSiteCreateResult> createWidgetSite(QString siteName, QStringList allowedOrigins,
                                                      WidgetSiteDisplayConfig config) const;
  // Always sends all five members: the caller passes the current status (or configuration) when
  // it does not mean to change it.
  core::Task<ApiActionResult> updateWidgetSite(QString siteId, QString siteName,
                                               QStringList allowedOrigins, qint64 status,
                                               WidgetSiteDisplayConfig config) const;
  core::Task<ApiActionResult> deleteWidgetSite(QString siteId) const;
  core::Task<WidgetSiteSecretResult> rotateWidgetSiteSecret(QString siteId) const;

private:
  im::SessionService* service_;
};

// How a reply of the site operations reads (the same for all six); `data` points into `result`.
struct WidgetSiteReply {
  qint64 code = 0;
  int httpStatus = 0;
  QString message;
  bool networkError = false;
  const nlohmann::json* data = nullptr;
};
// `needsData`: success also asks for an object `data` (list, detail, create, rotate).
WidgetSiteReply readWidgetSiteReply(const http::HttpResult& result, bool needsData);

} // namespace yorb::settings
