// The message actions of ApiService: the user's revoke of a message ("/messages/delete").
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

#include <exception>

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using json::field;

// Lets deleteMessage, which is no coroutine itself, hand back a settled answer as the same task
// type that a real request returns.
core::Task<bool> readyResult(bool value) {
  co_return value;
}

// The body's `msg` as non-empty text, when it holds one.
std::optional<QString> bodyMessage(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const Json& msg = field(body, "msg");
  if (msg.is_null()) return std::nullopt;
  const QString text = json::textForm(msg);
  // An empty msg counts as none, so that the caller's fallback text is logged instead of a blank.
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// The arguments are taken by value because the coroutine outlives the call that started it. The
// QPointer turns null when the service is destroyed, which the first test catches together with a
// missing client.
core::Task<bool> deleteRequest(QPointer<SessionService> service, QString msgId, QString sessionId) {
  if (!service || !service->httpClient()) {
    core::writeLog(QStringLiteral("Delete message unexpected error: HTTP client is not ready"));
    co_return false;
  }
  co_await core::bindTo(service.data());
  try {
    http::JsonBody body{{"session_id", sessionId.toStdString()}, {"msg_id", msgId.toStdString()}};
    auto request = service->httpClient()->post(QStringLiteral("/messages/delete"), std::move(body));
    const http::HttpResult result = co_await std::move(request);
    if (!result.ok()) {
      const http::HttpError& error = result.error();
      // The most telling text wins: the service's own msg, then the client's error message, then
      // the translated general text.
      std::optional<QString> message;
      if (error.response) message = bodyMessage(error.response->data);
      if (!message && !error.message.isEmpty()) message = error.message;
      core::writeLog(QStringLiteral("Delete message error: ") +
                     message.value_or(i18n::tr(u"common_unknown_error")));
      co_return false;
    }
    const http::HttpResponse& response = result.response();
    const Json& code = field(response.data, "code");
    // A body without a readable code is no acceptance.
    if (response.statusCode == 200 && response.data.is_object() && json::parseIntOr(code, -1) == 0)
      co_return true;
    core::writeLog(QStringLiteral("Delete message failed: ") +
                   bodyMessage(response.data).value_or(i18n::tr(u"common_unknown_error")));
    co_return false;
  } catch (const std::exception& error) {
    core::writeLog(QStringLiteral("Delete message unexpected error: ") +
                   QString::fromUtf8(error.what()));
    co_return false;
  }
}

} // namespace

// The ids are checked at the call, and the service pointer is copied into the request, so the
// running task does not need this ApiService any more.
core::Task<bool> ApiService::deleteMessage(QString msgId, QString sessionId) const {
  const QString id = text::trimmed(msgId);
  const QString session = text::trimmed(sessionId);
  if (id.isEmpty() || session.isEmpty()) return readyResult(false);
  return deleteRequest(QPointer<SessionService>(service_), id, session);
}

// The temporary ApiService ends with this statement; the returned task works on the copies that
// deleteMessage made.
core::Task<bool> requestDeleteMessage(SessionService& service, QString msgId, QString sessionId) {
  return ApiService(service).deleteMessage(std::move(msgId), std::move(sessionId));
}

} // namespace yorb::im
