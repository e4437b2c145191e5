/*
 * Runs the widget site operations as coroutines that end in a result record. An operation builds a
 * query or a body and hands it to `send`, directly or through `postForSite`; `readWidgetSiteReply`
 * then sorts the HTTP outcome into a code, a message and, on success, a pointer to the payload.
 * That pointer leads into the HttpResult the operation holds as `kept`, which therefore has to
 * stay alive until the fields are copied out. Operations that return a payload test `reply.data`,
 * not the code, to tell success from failure.
 */
#include "settings/WidgetSiteApi.h"

#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

namespace yorb::settings {

namespace {

using Json = nlohmann::json;
using http::JsonBody;

// A missing member and an explicit null look the same to the callers. The shared null is static,
// so a pointer to it stays valid after the call.
const Json& member(const Json& object, const char* key) {
  static const Json null;
  if (!object.is_object()) return null;
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

QString unknownError() {
  return i18n::tr(u"common_unknown_error");
}

QString textOf(const Json& object, const char* key) {
  return json::textForm(member(object, key));
}

// A request that could not even be started (no client yet).
WidgetSiteReply notSent() {
  // Counts as a network error but carries HTTP status 200, so the status alone does not tell that
  // nothing was sent.
  return {kWidgetSiteFailureCode, 200, unknownError(), true, nullptr};
}

WidgetSiteReply idRequired() {
  return {kWidgetSiteIdRequiredCode, 200, QStringLiteral("site id required"), false, nullptr};
}

JsonBody originsJson(const QStringList& origins) {
  JsonBody list = JsonBody::array();
  for (const QString& origin : origins)
    list.push_back(origin.toStdString());
  return list;
}

// The other parameters are taken by value, so the coroutine owns them while it is suspended.
// `kept` is written only when the request has ended and must outlive the task.
core::Task<WidgetSiteReply> send(QPointer<im::SessionService> service, QByteArray method,
                                 QString path, QList<QPair<QString, QString>> query, JsonBody body,
                                 bool needsData, http::HttpResult* kept) {
  if (!service || !service->httpClient()) co_return notSent();
  co_await core::bindTo(service.data());
  http::HttpClient* client = service->httpClient();
  // A GET uses the query and ignores the body; any other method is posted with the body and
  // ignores the query.
  core::Task<http::HttpResult> request =
      method == "GET" ? client->get(path, std::move(query)) : client->post(path, std::move(body));
  *kept = co_await std::move(request);
  co_return readWidgetSiteReply(*kept, needsData);
}

// One helper fills all the result records: the `requires` test leaves out the HTTP fields for the
// list and create results, which have only a code and a message.
template <class R> void copyFailure(R& record, const WidgetSiteReply& reply) {
  record.code = reply.code;
  record.message = reply.message;
  if constexpr (requires { record.httpStatus; }) {
    record.httpStatus = reply.httpStatus;
    record.networkError = reply.networkError;
  }
}

// Posts `body` (which names the site) to `path` for the site `id` (trimmed); a blank id fails at
// once, without a request. The reply reads into `kept`, which the caller holds while it reads.
core::Task<WidgetSiteReply> postForSite(QPointer<im::SessionService> service, QString path,
                                        QString id, JsonBody body, bool needsData,
                                        http::HttpResult* kept) {
  // The test does not trim, so an id of spaces is caught only because the callers trim it first.
  if (id.isEmpty()) co_return idRequired();
  core::Task<WidgetSiteReply> sending =
      send(service, "POST", path, {}, std::move(body), needsData, kept);
  co_return co_await std::move(sending);
}

std::optional<WidgetSite> siteIn(const Json& data) {
  const Json& site = member(data, "site");
  // A payload without a "site" object is still a success: the record then has code 0 and an empty
  // `site`, so its reader has to check both.
  if (!site.is_object()) return std::nullopt;
  return WidgetSite::fromJson(site);
}

} // namespace

// A non-null `data` marks success and each failure path leaves it null. `result` must outlive the
// reply.
WidgetSiteReply readWidgetSiteReply(const http::HttpResult& result, bool needsData) {
  WidgetSiteReply reply;
  if (result.ok()) {
    const http::HttpResponse& response = result.response();
    reply.httpStatus = response.statusCode ? response.statusCode : 200;
    // Only status 200 with an object as body is read further. A 204, or a 200 whose body is an
    // array, fails with the general message and keeps its real status.
    if (response.statusCode != 200 || !response.data.is_object()) {
      reply.code = kWidgetSiteFailureCode;
      reply.message = unknownError();
      reply.httpStatus = response.statusCode;
      return reply;
    }
    const Json& body = response.data;
    const qint64 code = json::parseIntLoose(member(body, "code"));
    const Json& data = member(body, "data");
    if (code == 0 && (!needsData || data.is_object())) {
      // When no data is needed this may point to a JSON null, so the pointer promises success but
      // not an object.
      reply.data = &data;
      return reply;
    }
    // Code 0 gets here only when the needed object is missing, and must not pass for success:
    // {"code":0,"data":[]} gives 50001, while {"code":7} gives 7.
    reply.code = code != 0 ? code : kWidgetSiteFailureCode;
    const Json& msg = member(body, "msg");
    reply.message = msg.is_null() ? unknownError() : json::textForm(msg);
    return reply;
  }
  const http::HttpError& error = result.error();
  reply.code = kWidgetSiteFailureCode;
  reply.message = error.message.isEmpty() ? unknownError() : error.message;
  // An error status from a server that answered is not a network error; only the lack of a
  // response is.
  reply.networkError = !error.response;
  reply.httpStatus = error.statusCode();
  if (error.response && error.response->data.is_object()) {
    const Json& body = error.response->data;
    const qint64 code = json::parseIntLoose(member(body, "code"));
    // The service's own code replaces 50001 only when it is not 0, so a failed request cannot read
    // as success through its body.
    if (code != 0) reply.code = code;
    const Json& msg = member(body, "msg");
    if (!msg.is_null()) reply.message = json::textForm(msg);
  }
  return reply;
}

core::Task<WidgetSiteListResult> WidgetSiteApi::listWidgetSites() const {
  // Declared before the task that writes to it, so it is destroyed after that task.
  http::HttpResult kept;
  QList<QPair<QString, QString>> query{{QStringLiteral("status"), QStringLiteral("0")},
                                       {QStringLiteral("limit"), QStringLiteral("100")},
                                       {QStringLiteral("offset"), QStringLiteral("0")}};
  core::Task<WidgetSiteReply> sending = send(service_, "GET", QStringLiteral("/widget/sites/list"),
                                             std::move(query), {}, true, &kept);
  const WidgetSiteReply reply = co_await std::move(sending);
  WidgetSiteListResult out;
  if (!reply.data) {
    copyFailure(out, reply);
    co_return out;
  }
  const Json& items = member(*reply.data, "items");
  // Without an "items" array the result is an empty list with code 0, the same as for a user with
  // no sites; entries that are not objects are dropped.
  if (items.is_array())
    for (const Json& item : items)
      if (item.is_object()) out.sites.append(WidgetSite::fromJson(item));
  co_return out;
}

core::Task<WidgetSiteDetailResult> WidgetSiteApi::getWidgetSite(QString siteId) const {
  WidgetSiteDetailResult out;
  const QString id = text::trimmed(siteId);
  // The blank id is caught here because a GET does not pass through `postForSite`, which makes
  // this check for the posts.
  if (id.isEmpty()) {
    copyFailure(out, idRequired());
    co_return out;
  }
  http::HttpResult kept;
  core::Task<WidgetSiteReply> sending =
      send(service_, "GET", QStringLiteral("/widget/sites/detail"), {{QStringLiteral("id"), id}},
           {}, true, &kept);
  const WidgetSiteReply reply = co_await std::move(sending);
  if (!reply.data) {
    copyFailure(out, reply);
    co_return out;
  }
  // `copyFailure` did not run on this path, so the status is copied by hand.
  out.httpStatus = reply.httpStatus;
  out.site = siteIn(*reply.data);
  out.loaderUrl = textOf(*reply.data, "loader_url");
  out.embedCode = textOf(*reply.data, "embed_code");
  co_return out;
}

core::Task<WidgetSiteCreateResult>
WidgetSiteApi::createWidgetSite(QString siteName, QStringList allowedOrigins,
                                WidgetSiteDisplayConfig config) const {
  http::HttpResult kept;
  // The name and the origins go out as given, without trimming or a check for blanks.
  JsonBody body{{"site_name", siteName.toStdString()},
                {"allowed_origins", originsJson(allowedOrigins)},
                {"display_config", config.toJson()}};
  core::Task<WidgetSiteReply> sending = send(
      service_, "POST", QStringLiteral("/widget/sites/create"), {}, std::move(body), true, &kept);
  const WidgetSiteReply reply = co_await std::move(sending);
  WidgetSiteCreateResult out;
  if (!reply.data) {
    copyFailure(out, reply);
    co_return out;
  }
  // The reply's site_secret is not read: rotating is the one way to the secret.
  out.site = siteIn(*reply.data);
  co_return out;
}

core::Task<ApiActionResult> WidgetSiteApi::updateWidgetSite(QString siteId, QString siteName,
                                                            QStringList allowedOrigins,
                                                            qint64 status,
                                                            WidgetSiteDisplayConfig config) const {
  ApiActionResult out;
  const QString id = text::trimmed(siteId);
  JsonBody body{{"id", id.toStdString()},
                {"site_name", siteName.toStdString()},
                {"allowed_origins", originsJson(allowedOrigins)},
                {"status", status},
                {"display_config", config.toJson()}};
  http::HttpResult kept;
  core::Task<WidgetSiteReply> sending = postForSite(
      service_, QStringLiteral("/widget/sites/update"), id, std::move(body), false, &kept);
  const WidgetSiteReply reply = co_await std::move(sending);
  // Runs on success too: the reply then holds code 0 and an empty message, so the record reads as
  // success along with its HTTP status.
  copyFailure(out, reply);
  co_return out;
}

core::Task<ApiActionResult> WidgetSiteApi::deleteWidgetSite(QString siteId) const {
  ApiActionResult out;
  const QString id = text::trimmed(siteId);
  http::HttpResult kept;
  // No payload is asked for, so {"code":0} alone is a success.
  core::Task<WidgetSiteReply> sending =
      postForSite(service_, QStringLiteral("/widget/sites/delete"), id,
                  JsonBody{{"id", id.toStdString()}}, false, &kept);
  const WidgetSiteReply reply = co_await std::move(sending);
  copyFailure(out, reply);
  co_return out;
}

core::Task<WidgetSiteSecretResult> WidgetSiteApi::rotateWidgetSiteSecret(QString siteId) const {
  WidgetSiteSecretResult out;
  const QString id = text::trimmed(siteId);
  http::HttpResult kept;
  // The payload is required because the new secret comes in it: code 0 without an object becomes
  // 50001.
  core::Task<WidgetSiteReply> sending =
      postForSite(service_, QStringLiteral("/widget/sites/rotate_secret"), id,
                  JsonBody{{"id", id.toStdString()}}, true, &kept);
  const WidgetSiteReply reply = co_await std::move(sending);
  if (!reply.data) {
    copyFailure(out, reply);
    co_return out;
  }
  out.httpStatus = reply.httpStatus;
  out.siteId = textOf(*reply.data, "site_id");
  out.siteKey = textOf(*reply.data, "site_key");
  out.siteSecret = textOf(*reply.data, "site_secret");
  co_return out;
}

} // namespace yorb::settings
