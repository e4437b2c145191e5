/*
 * Takes a scanned login link from its first check to the final answer. The link must have the
 * right form, the user must be signed in and the regions must not contradict each other before the
 * scan is sent. The reply to the scan carries the session id that the confirmation needs, so the
 * two requests can't be swapped. The region helpers turn base URLs and the link's `rg` into
 * comparable values, and they also supply the mismatch text.
 */
#include "conversations/QrLoginScanHandler.h"

#include "auth/AuthService.h"
#include "auth/QrLoginService.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

#include <QUrl>
#include <QUrlQuery>

namespace yorb::conversations {

using core::Task;

namespace {

constexpr qint64 kRegionMismatchCode = 10011;
constexpr qint64 kInvalidCode = 10004;

QString queryValue(const QUrlQuery& query, const char* name) {
  return text::trimmed(query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded));
}

// The origin of an API base URL: scheme (https when none), host, the port when one is written.
QString originOf(const QString& baseUrl) {
  // Path and query of the base URL are dropped. `port()` is -1 when no port is written, so a
  // default port isn't added to the text.
  const QUrl url(text::trimmed(baseUrl));
  const QString scheme = url.scheme().isEmpty() ? QStringLiteral("https") : url.scheme();
  QString origin = scheme + QStringLiteral("://") + url.host();
  if (url.port() >= 0) origin += u':' + QString::number(url.port());
  return origin + u'/';
}

// Comparing hosts alone lets base URLs differ in scheme, port and path. A text without a scheme,
// such as "host/v1", parses as a path and gives "".
QString hostOf(const QString& url) {
  return text::trimmed(QUrl(text::trimmed(url)).host()).toLower();
}

} // namespace

bool isQrLoginLink(const QString& text) {
  // Strict parsing rejects malformed text, where the tolerant mode would try to repair it.
  const QUrl url(text::trimmed(text), QUrl::StrictMode);
  if (!url.isValid()) return false;
  if (url.scheme().toLower() != QLatin1String("yorb")) return false;
  if (url.host().toLower() != QLatin1String("auth")) return false;
  if (url.path() != QLatin1String("/qr-login")) return false;
  const QUrlQuery query(url);
  return !queryValue(query, "sid").isEmpty() && !queryValue(query, "qt").isEmpty();
}

std::optional<http::AppRegion> qrLoginLinkRegion(const QString& text) {
  const QUrlQuery query(QUrl(text::trimmed(text)));
  const QString region = queryValue(query, "rg").toLower();
  if (region.isEmpty()) return std::nullopt;
  return region == QLatin1String("cn") ? http::AppRegion::cn : http::AppRegion::global;
}

std::optional<http::AppRegion> regionOfBaseUrl(const QString& restBaseUrl) {
  const QString host = hostOf(restBaseUrl);
  if (host.isEmpty()) return std::nullopt;
  // With an unfamiliar host both flags are false, so the equality test below covers that case as
  // well as a host shared by both regions.
  const bool cn = host == hostOf(http::apiBaseUrlForRegion(http::AppRegion::cn));
  const bool global = host == hostOf(http::apiBaseUrlForRegion(http::AppRegion::global));
  // Both regions on one host (a development run) name no region: the service decides.
  if (cn == global) return std::nullopt;
  return cn ? http::AppRegion::cn : http::AppRegion::global;
}

// The text names the application's own region and not the one in the link. The global default
// matters when the service reports a mismatch although no local region could be worked out.
QString qrLoginRegionMismatchText(std::optional<http::AppRegion> current) {
  const http::AppRegion region = current.value_or(http::AppRegion::global);
  const QString name =
      i18n::tr(region == http::AppRegion::cn ? QStringView(u"region_cn") : u"region_global");
  return i18n::tr(u"login_qr_scan_region_mismatch",
                  {{QStringLiteral("region"), name},
                   {QStringLiteral("url"), originOf(http::apiBaseUrlForRegion(region))}});
}

QrLoginScanHandler::QrLoginScanHandler(auth::QrLoginService* service, Session session,
                                       QObject* parent)
    : QObject(parent), service_(service), session_(std::move(session)) {}

QrLoginScanHandler* QrLoginScanHandler::find(core::ServiceRegistry& registry) {
  // The service is looked up before the handler, so a handler that is already registered isn't
  // returned either while the service is absent.
  auto* service = registry.find<auth::QrLoginService>();
  if (!service) return nullptr;
  if (auto* handler = registry.find<QrLoginScanHandler>()) return handler;
  // The callbacks hold a guarded pointer: once the authentication service is destroyed they report
  // "not logged in" and an empty base URL instead of using a dead object.
  QPointer<auth::AuthService> auth = registry.find<auth::AuthService>();
  Session session;
  session.isLoggedIn = [auth] { return auth && auth->isLoggedIn(); };
  session.restBaseUrl = [auth] { return auth ? auth->httpClient().baseUrl() : QString(); };
  return registry.put<QrLoginScanHandler>(new QrLoginScanHandler(service, std::move(session)),
                                          core::PutOptions{QString(), true});
}

std::optional<http::AppRegion> QrLoginScanHandler::currentRegion() const {
  if (!session_.restBaseUrl) return std::nullopt;
  return regionOfBaseUrl(session_.restBaseUrl());
}

core::Task<bool> QrLoginScanHandler::handleScannedLogin(QString text) {
  co_await core::bindTo(this);
  const QString link = text::trimmed(text);
  if (!isQrLoginLink(link)) co_return false;
  // `service_` is a guarded pointer and may have become null. The result is still true, since the
  // text was a login link and must not be tried as a share link.
  if (!session_.isLoggedIn || !session_.isLoggedIn() || !service_) {
    core::requestToast(i18n::tr(u"auth_error_unauthorized"));
    co_return true;
  }
  const std::optional<http::AppRegion> current = currentRegion();
  const std::optional<http::AppRegion> linkRegion = qrLoginLinkRegion(link);
  // Only two known, different regions stop the scan here. A link without `rg`, or a base host that
  // names no region, passes, and the service can still answer 10011.
  if (current && linkRegion && *current != *linkRegion) {
    core::requestToast(qrLoginRegionMismatchText(current));
    co_return true;
  }

  Task<http::ApiResult<auth::QrLoginScanResult>> scanning = service_->scan(link);
  const http::ApiResult<auth::QrLoginScanResult> scanned = co_await scanning;
  // The data is required as well as success, because `qrSessionId` is read from it below.
  if (!scanned.success || !scanned.data) {
    QString message;
    // The two known codes get fixed texts whatever the reply says; other failures show the
    // service's message unless it is blank.
    if (scanned.code == kRegionMismatchCode)
      message = qrLoginRegionMismatchText(current);
    else if (scanned.code == kInvalidCode)
      message = i18n::tr(u"login_qr_scan_invalid_hint");
    else
      message = text::trimmed(scanned.message).isEmpty() ? i18n::tr(u"login_qr_scan_failed")
                                                         : scanned.message;
    core::requestToast(message);
    co_return true;
  }

  // Without a prompt the answer stays empty, which ends the flow just like a closed dialog.
  std::optional<bool> answer;
  if (prompt_) {
    Task<std::optional<bool>> asking = prompt_();
    answer = co_await asking;
  }
  // Closed without an answer: the other device's code runs out on its own.
  if (!answer || !service_) co_return true;

  // A refusal is sent too: an answer of false is still an answer, and only an empty one skips this
  // request. The service was tested again just before, as it may have been destroyed while the
  // dialog was open.
  Task<http::ApiResult<>> confirming = service_->confirm(*answer, scanned.data->qrSessionId);
  const http::ApiResult<> confirmed = co_await confirming;
  if (!confirmed.success) {
    core::requestToast(text::trimmed(confirmed.message).isEmpty()
                           ? i18n::tr(u"login_qr_confirm_failed")
                           : confirmed.message);
    co_return true;
  }
  core::requestToast(
      i18n::tr(*answer ? QStringView(u"login_qr_confirm_success") : u"login_qr_reject_success"),
      false);
  co_return true;
}

} // namespace yorb::conversations
