/*
 * Sends one ban or close request and folds its possible outcomes into an ApiActionResult. A blank
 * id is answered locally, a received reply is judged by its status and business code, and a failed
 * request is filled in from the error and whatever body came with it. Callers need only test ok(),
 * so each failure must leave with a code other than 0.
 */
#include "chat/VisitorSessionApi.h"

#include "core/http/ApiResult.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"

namespace yorb::chat {

namespace {

// A message that is not a string is shown as its JSON text, so the number 42 becomes "42"; null
// becomes empty and lets the caller's fallback apply.
QString bodyText(const json::Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump()).trimmed();
}

} // namespace

core::Task<ApiActionResult> updateVisitorSession(http::HttpClient& client, QString sessionId,
                                                 bool ban) {
  const QString id = sessionId.trimmed();
  if (id.isEmpty())
    co_return ApiActionResult{10003, 200, i18n::tr(u"session_error_session_id_required"), false};
  const QString unknown = i18n::tr(u"common_unknown_error");
  http::JsonBody body = http::JsonBody::object();
  body["session_id"] = id.toStdString();
  const QString path =
      ban ? QStringLiteral("/widget/sessions/ban") : QStringLiteral("/widget/sessions/close");
  const http::HttpResult result = co_await client.post(path, body);
  if (result.ok()) {
    const http::HttpResponse& response = result.response();
    // Without status 200 and an object body there is no business code to trust, so the call counts
    // as failed even though a response arrived.
    if (response.statusCode != 200 || !response.data.is_object())
      co_return ApiActionResult{http::kNoBusinessCode, response.statusCode, unknown, false};
    const qint64 code = json::toIntLoose(response.data.value("code", json::Json()));
    if (code == 0) co_return ApiActionResult{0, response.statusCode, {}, false};
    const QString msg = bodyText(response.data.value("msg", json::Json()));
    co_return ApiActionResult{code, response.statusCode, msg.isEmpty() ? unknown : msg, false};
  }
  const http::HttpError& error = result.error();
  ApiActionResult out;
  // The transport error's message comes first as a default; a message in the response body
  // replaces it below when it is not blank.
  out.message = error.message.trimmed().isEmpty() ? unknown : error.message;
  out.httpStatus = error.statusCode();
  out.noResponse = !error.response.has_value();
  if (error.response && error.response->data.is_object()) {
    const json::Json& data = error.response->data;
    out.code = json::toIntLoose(data.value("code", json::Json()));
    const QString msg = bodyText(data.value("msg", json::Json()));
    if (data.contains("msg") && !msg.isEmpty()) out.message = msg;
  }
  // Zero means success, so it may not stay on this path, even when the body of the failed response
  // carried it. The HTTP status then picks the code.
  if (out.code == 0)
    out.code = out.httpStatus == 403 ? 4003 : out.httpStatus == 404 ? 4004 : http::kNoBusinessCode;
  co_return out;
}

} // namespace yorb::chat
