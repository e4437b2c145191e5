/*
 * Turns session requests into HTTP reads and folds every outcome into a result record. The members
 * of `SessionApi` pass a guarded pointer to the service on to free coroutines, which check the
 * client, send the request, sort out transport errors, and then check the body before filling in
 * data. The full read repeats the single-page read and joins the pages. A cached detail read goes
 * to the service instead, while the direct one uses the network coroutine here. In list and sync
 * results success is told by `ok` alone, since the HTTP status can be 200 on a failure too.
 */
#include "im/sessions/SessionApi.h"

#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

namespace yorb::im {

namespace {

using json::field;
using Json = nlohmann::json;

// The list and sync reads compare the body's code with the number 0; text "0" is no success.
bool codeIsNumberZero(const Json& body) {
  // Read as a double, so 0.0 counts as success as well.
  const Json& code = field(body, "code");
  return code.is_number() && code.get<double>() == 0;
}

QString msgOr(const Json& body, const QString& fallback) {
  const Json& msg = field(body, "msg");
  const QString text = msg.is_null() ? QString() : json::textForm(msg);
  return text.isEmpty() ? fallback : text;
}

// What a failed request says: the service's `msg` when the reply carried one, else the client's
// message, else the unknown-error text.
QString errorMessage(const http::HttpError& error) {
  // Unlike `msgOr`, a `msg` that is present replaces the message even when its text is empty.
  QString message = error.message.isEmpty() ? unknownErrorMessage() : error.message;
  if (error.response && error.response->data.is_object() && error.response->data.contains("msg"))
    message = json::textForm(error.response->data["msg"]);
  return message;
}

QList<QPair<QString, QString>> query(std::initializer_list<QPair<QString, qint64>> items) {
  QList<QPair<QString, QString>> out;
  for (const auto& [key, value] : items)
    out.append({key, QString::number(value)});
  return out;
}

core::Task<SessionListPage> listPage(QPointer<SessionService> service, qint64 limit,
                                     qint64 offset) {
  if (offset < 0) offset = 0;
  if (limit <= 0) limit = kSessionPageLimit;
  SessionListPage page;
  // Set before anything can fail, so a failed page leaves the caller at the offset it asked for
  // and the same page can be read again.
  page.nextOffset = offset;
  page.httpStatus = 200;
  // The `QPointer` turns null when the service is destroyed, so this covers a service that is gone
  // as well as one without a client. It has to precede `bindTo`, which takes the raw pointer.
  if (!service || !service->httpClient()) {
    core::writeLog(QStringLiteral("Fetch session snapshots unexpected error: ") +
                   QStringLiteral("the session client is not set up"));
    page.networkError = true;
    co_return page;
  }
  co_await core::bindTo(service.data());
  auto params = query({{QStringLiteral("limit"), limit}, {QStringLiteral("offset"), offset}});
  auto request = service->httpClient()->get(QStringLiteral("/sessions/list"), std::move(params));
  const http::HttpResult result = co_await std::move(request);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    core::writeLog(QStringLiteral("Fetch session types error: ") + errorMessage(error));
    page.httpStatus = error.statusCode();
    page.rateLimited = page.httpStatus == 429;
    // No reply at all means a network error; a reply with an error status does not.
    page.networkError = !error.response.has_value();
    co_return page;
  }
  const http::HttpResponse& response = result.response();
  const Json& body = response.data;
  page.httpStatus = response.statusCode;
  if (response.statusCode == 200 && codeIsNumberZero(body)) {
    const Json& data = field(body, "data");
    const Json& list = field(data, "list");
    // A success code with a malformed body is still a failure: `ok` stays false while the status
    // reads 200.
    if (!data.is_object() || !list.is_array()) co_return page;
    page.items = snapshotsFrom(list);
    page.ok = true;
    // Only a JSON true continues the paging; 1 or "true" ends it.
    page.hasMore = field(data, "has_more") == Json(true);
    // Advances by the entries the service sent, not by the snapshots made from them. At offset 40
    // with 40 entries the next offset is 80, even if fewer snapshots came out; counting those
    // would read some entries twice.
    page.nextOffset = offset + qint64(list.size());
    page.cursor = json::asIntLoose(field(data, "cursor"));
    co_return page;
  }
  core::writeLog(QStringLiteral("Fetch session types failed: ") +
                 msgOr(body, unknownErrorMessage()));
  page.rateLimited = response.statusCode == 429;
  co_return page;
}

core::Task<SessionListPage> allPages(QPointer<SessionService> service) {
  SessionListPage all;
  qint64 offset = 0;
  int pages = 0;
  bool hasMore = true;
  bool failed = false;
  // At most 5 pages of 200 are read, 1000 entries. If the fifth page still reports more, the items
  // are kept but `ok` is false and `hasMore` true, so the result must not be taken for the
  // complete list.
  while (hasMore && pages < kSessionFullReadPages) {
    auto read = listPage(service, kSessionFullPageLimit, offset);
    SessionListPage page = co_await std::move(read);
    ++pages;
    all.httpStatus = page.httpStatus;
    all.rateLimited = page.rateLimited;
    all.networkError = page.networkError;
    // Pages read before the failure stay in the result, and `nextOffset` points at the page that
    // failed.
    if (!page.ok) {
      failed = true;
      break;
    }
    // The first page's cursor is kept because sessions may change while later pages are read. A
    // later cursor could already lie past a change to a session on an earlier page, and the next
    // change read would miss it.
    if (pages == 1) all.cursor = page.cursor;
    all.items.append(page.items);
    hasMore = page.hasMore;
    offset = page.nextOffset;
    // An empty page that still claims more would otherwise be asked for again at the same offset.
    // `hasMore` stays true here, so the result is not `ok`.
    if (page.items.isEmpty()) break;
  }
  all.ok = !failed && !hasMore;
  all.hasMore = hasMore;
  all.nextOffset = offset;
  co_return all;
}

// Performs a single read. When `hasMore` is set, the caller has to read on from the returned
// cursor.
core::Task<SessionSyncResult> syncRead(QPointer<SessionService> service, qint64 since) {
  SessionSyncResult out;
  out.httpStatus = 200;
  if (!service || !service->httpClient()) {
    core::writeLog(QStringLiteral("Fetch session sync unexpected error: ") +
                   QStringLiteral("the session client is not set up"));
    out.networkError = true;
    co_return out;
  }
  co_await core::bindTo(service.data());
  if (since < 0) since = 0;
  auto params =
      query({{QStringLiteral("since"), since}, {QStringLiteral("limit"), kSessionFullPageLimit}});
  auto request = service->httpClient()->get(QStringLiteral("/sessions/sync"), std::move(params));
  const http::HttpResult result = co_await std::move(request);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    core::writeLog(QStringLiteral("Fetch session sync error: ") + errorMessage(error));
    out.httpStatus = error.statusCode();
    out.rateLimited = out.httpStatus == 429;
    out.networkError = !error.response.has_value();
    co_return out;
  }
  const http::HttpResponse& response = result.response();
  const Json& body = response.data;
  out.httpStatus = response.statusCode;
  if (response.statusCode == 200 && codeIsNumberZero(body)) {
    const Json& data = field(body, "data");
    // Only `data` itself must be an object, so a reply that carries nothing but deletions can
    // succeed too, whereas `listPage` insists on a list array.
    if (!data.is_object()) co_return out;
    out.sessions = snapshotsFrom(field(data, "list"));
    const Json& deleted = field(data, "deleted_session_ids");
    if (deleted.is_array()) {
      for (const Json& id : deleted) {
        const QString text = json::trimmedOrEmpty(id);
        if (!text.isEmpty()) out.deletedSessionIds.append(text);
      }
    }
    out.cursor = json::asIntLoose(field(data, "cursor"));
    out.hasMore = field(data, "has_more") == Json(true);
    out.ok = true;
    co_return out;
  }
  core::writeLog(QStringLiteral("Fetch session sync failed: ") +
                 msgOr(body, unknownErrorMessage()));
  out.rateLimited = response.statusCode == 429;
  co_return out;
}

// Here `code` tells success: it is 0 with `data` filled in, except after a request without a
// reply, which `networkError` marks.
core::Task<SessionDetailResult> detailRead(QPointer<SessionService> service, QString id) {
  SessionDetailResult out;
  if (!service || !service->httpClient()) {
    out.code = kSessionFailureCode;
    out.httpStatus = 200;
    out.message = QStringLiteral("the session client is not set up");
    out.networkError = true;
    core::writeLog(QStringLiteral("Fetch session detail unexpected error: ") + out.message);
    co_return out;
  }
  co_await core::bindTo(service.data());
  QList<QPair<QString, QString>> params{{QStringLiteral("session_id"), id}};
  auto request = service->httpClient()->get(QStringLiteral("/sessions/detail"), std::move(params));
  const http::HttpResult result = co_await std::move(request);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    out.message = error.message.isEmpty() ? unknownErrorMessage() : error.message;
    if (error.response && error.response->data.is_object()) {
      const Json& body = error.response->data;
      out.code = json::asIntLoose(field(body, "code"));
      if (body.contains("msg")) out.message = json::textForm(body["msg"]);
    }
    // A code in the body wins over the status. Without one, a 403 or 404 reply gets its own code
    // and another status, such as 500, the general failure code; with no reply the code is left as
    // it is.
    if (out.code == 0 && error.response) {
      const int status = error.response->statusCode;
      out.code = status == 403   ? kSessionForbiddenCode
                 : status == 404 ? kSessionNotFoundCode
                                 : kSessionFailureCode;
    }
    core::writeLog(QStringLiteral("Fetch session detail error: ") + out.message);
    out.httpStatus = error.statusCode();
    out.networkError = !error.response.has_value();
    co_return out;
  }
  const http::HttpResponse& response = result.response();
  const Json& body = response.data;
  out.httpStatus = response.statusCode;
  if (response.statusCode != 200 || !body.is_object()) {
    out.code = kSessionFailureCode;
    out.message = unknownErrorMessage();
    co_return out;
  }
  // Read loosely, unlike the strict number test of the list and sync reads.
  out.code = json::asIntLoose(field(body, "code"));
  if (out.code != 0) {
    out.message = msgOr(body, unknownErrorMessage());
    core::writeLog(QStringLiteral("Fetch session detail failed: ") + out.message);
    co_return out;
  }
  const Json& data = field(body, "data");
  if (!data.is_object()) {
    out.code = kSessionFailureCode;
    out.message = i18n::tr(u"session_error_invalid_response_data");
    co_return out;
  }
  out.data = data;
  co_return out;
}

} // namespace

QString unknownErrorMessage() {
  return i18n::tr(u"common_unknown_error");
}

core::Task<SessionListPage> SessionApi::listSessions(qint64 limit, qint64 offset) const {
  return listPage(service_, limit, offset);
}

core::Task<SessionListPage> SessionApi::fetchAllSessionPages() const {
  return allPages(service_);
}

core::Task<SessionDetailResult> SessionApi::getSessionDetail(const QString& sessionId) const {
  return service_->getSessionDetail(sessionId);
}

core::Task<SessionDetailResult> SessionApi::requestSessionDetail(const QString& sessionId) const {
  return detailRead(service_, sessionId);
}

// The temporary `SessionApi` is gone once this returns. That is fine because the coroutine holds
// its own copies of the pointer and the numbers, not the object.
core::Task<SessionListPage> SessionApi::fetchSessionList(SessionService& service, qint64 offset) {
  return SessionApi(service).listSessions(kSessionPageLimit, offset);
}

core::Task<SessionSyncResult> SessionApi::fetchSessionSync(SessionService& service, qint64 since) {
  // The `im::` is needed: inside the class the plain name finds this two-argument member and hides
  // the free function.
  return im::fetchSessionSync(SessionApi(service), since);
}

core::Task<SessionSyncResult> fetchSessionSync(const SessionApi& api, qint64 since) {
  return syncRead(&api.service(), since);
}

core::Task<SessionDetailResult> fetchSessionDetail(SessionService& service,
                                                   const QString& sessionId) {
  return SessionApi(service).getSessionDetail(sessionId);
}

} // namespace yorb::im
