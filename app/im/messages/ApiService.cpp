/*
 * Fetches one page of a session's history over HTTP and turns the reply into store rows.
 * fetchMessageHistory settles the arguments and passes them to historyRequest, which sends the
 * request and has readApiCode judge the reply. Only a zero code with an object as data goes on to
 * historyPageFrom; other outcomes come back as an empty page with its code set. The data pointer
 * that readApiCode hands out leads into the HttpResult, so the result must live until the page is
 * built.
 */
#include "im/messages/ApiService.h"

#include "core/http/HttpClient.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/sessions/SessionService.h"
#include "im/sessions/SessionSnapshot.h"

#include <QDateTime>
#include <QPointer>

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using json::field;

constexpr int kDefaultHistoryLimit = 20;
constexpr int kMaxHistoryLimit = 100;

// Wraps a page that needs no request, so that fetchMessageHistory can return it as a task without
// being a coroutine.
core::Task<MessageHistoryPage> readyPage(MessageHistoryPage page) {
  co_return page;
}

core::Task<MessageHistoryPage> historyRequest(QPointer<SessionService> service, QString before,
                                              int limit, QString sessionId) {
  MessageHistoryPage page;
  // A client not set up yet is a failure like any other without a reply.
  if (!service || !service->httpClient()) {
    page.code = kSessionFailureCode;
    co_return page;
  }
  co_await core::bindTo(service.data());
  QList<QPair<QString, QString>> query{{QStringLiteral("session_id"), sessionId},
                                       {QStringLiteral("before_id"), before},
                                       {QStringLiteral("limit"), QString::number(limit)}};
  auto request = service->httpClient()->get(QStringLiteral("/messages/history"), std::move(query));
  const http::HttpResult result = co_await std::move(request);
  const Json* data = nullptr;
  page.code = readApiCode(result, &data);
  if (page.code != 0) co_return page;
  // Success without an object as data becomes a failure. Passed on, it would look like an empty
  // page with nothing more to load, which a caller would take for the end of the history.
  if (!data || !data->is_object()) {
    page.code = kSessionFailureCode;
    co_return page;
  }
  co_return historyPageFrom(*data, sessionId);
}

} // namespace

qint64 readApiCode(const http::HttpResult& result, const Json** data) {
  if (result.ok()) {
    const http::HttpResponse& response = result.response();
    if (response.statusCode != 200 || !response.data.is_object()) return kSessionFailureCode;
    const qint64 code = json::asIntLoose(field(response.data, "code"));
    // The pointer is written on a zero code only, so callers start it as nullptr and test it
    // before use.
    if (code == 0 && data) *data = &field(response.data, "data");
    return code;
  }
  const http::HttpError& error = result.error();
  if (!error.response) return kSessionFailureCode;
  const Json& body = error.response->data;
  // A zero code in the body of a failed request is not believed, and the HTTP status decides
  // instead. A 404 with code 0 gives kSessionNotFoundCode, while a 500 whose body says 10003 gives
  // 10003.
  const qint64 code = body.is_object() ? json::asIntLoose(field(body, "code")) : 0;
  if (code != 0) return code;
  switch (error.response->statusCode) {
  case 403:
    return kSessionForbiddenCode;
  case 404:
    return kSessionNotFoundCode;
  default:
    return kSessionFailureCode;
  }
}

qint64 parseEpochMillis(const Json& value) {
  if (value.is_null()) return 0;
  if (value.is_number_integer() || value.is_number_unsigned())
    return json::normalizeEpochMillis(json::asIntLoose(value));
  if (value.is_number()) return json::normalizeEpochMillis(json::asIntLoose(value));
  if (!value.is_string()) return 0;
  const QString text = text::trimmed(json::textForm(value));
  if (text.isEmpty()) return 0;
  // Integer text is tried before the date parser, so a count of seconds or milliseconds sent as a
  // string is read like the same number sent as JSON.
  if (const auto n = json::parseDecimalInt(text)) return json::normalizeEpochMillis(*n);
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
}

MessageHistoryPage historyPageFrom(const Json& data, const QString& sessionId) {
  MessageHistoryPage page;
  const Json& list = field(data, "messages");
  if (list.is_array()) {
    for (const Json& element : list) {
      if (!element.is_object()) continue;
      const QString id = json::trimmedOrEmpty(field(element, "msg_id"));
      // The cursor moves before any element is filtered out. For ids 9, 8, 7 with 7 revoked, the
      // page holds 9 and 8 and the cursor is 7. Were it taken from the kept rows, a page of
      // nothing but revoked messages would leave it empty, and fetchMessageHistory sends an empty
      // cursor as "0", the newest messages.
      if (!id.isEmpty()) page.nextBeforeId = id;
      if (json::toBoolLoose(field(element, "is_revoked")) || id.isEmpty()) continue;
      const qint64 createdAt = parseEpochMillis(field(element, "created_at"));
      // A message without a readable time is left out, since the store is paged by time and id
      // together.
      if (createdAt < 1) continue;
      const Json& session = field(element, "session_id");
      // A blank session id is no session either.
      const Json& quoted = field(element, "quoted_message_id");
      Json row = Json::object();
      row["msg_id"] = id.toStdString();
      const QString sessionText = json::trimmedOrEmpty(session);
      row["session_id"] = (sessionText.isEmpty() ? sessionId : sessionText).toStdString();
      row["sender_id"] = json::trimmedOrEmpty(field(element, "sender_id")).toStdString();
      // Types below 1 are raised to 1: 0 and -3 both become 1, while 4 stays 4.
      row["sender_type"] = std::max<qint64>(1, json::toIntLoose(field(element, "sender_type")));
      row["msg_type"] = std::max<qint64>(1, json::toIntLoose(field(element, "msg_type")));
      row["content"] = json::textForm(field(element, "content")).toStdString();
      row["extra"] = field(element, "extra");
      row["quoted_message_id"] =
          quoted.is_null() ? Json() : Json(json::textForm(quoted).toStdString());
      row["created_at"] = createdAt;
      row["visible_to"] = field(element, "visible_to");
      // The service's copy of a message this device sent names its client id: stored, it takes
      // the place of the message's pending stub, whose acknowledgement may never have come.
      const QString clientId = json::trimmedOrEmpty(field(element, "client_msg_id"));
      if (!clientId.isEmpty()) row["client_msg_id"] = clientId.toStdString();
      page.messages.push_back(std::move(row));
    }
  }
  // Only the JSON value true counts. The number 1 or the text "true" means no more pages, although
  // is_revoked above is read loosely.
  page.hasMore = field(data, "has_more") == Json(true);
  return page;
}

core::Task<MessageHistoryPage> ApiService::fetchMessageHistory(std::optional<QString> beforeId,
                                                               int limit, QString sessionId) const {
  const QString sid = text::trimmed(sessionId);
  if (sid.isEmpty()) {
    MessageHistoryPage missing;
    missing.code = kSessionIdRequiredCode;
    return readyPage(std::move(missing));
  }
  const int n = limit < 1 ? kDefaultHistoryLimit : std::min(limit, kMaxHistoryLimit);
  QString before = beforeId ? text::trimmed(*beforeId) : QString();
  if (before.isEmpty()) before = QStringLiteral("0");
  // The request gets its own guarded pointer to the service, so the facade may be dropped while
  // the task is still running.
  return historyRequest(QPointer<SessionService>(service_), std::move(before), n, sid);
}

} // namespace yorb::im
