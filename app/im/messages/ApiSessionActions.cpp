// The session actions of ApiService: mute, pin, rename, create and open the latest session with a
// peer. Only an accepted call may change anything locally; these only report what the service said.
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"
#include "im/sessions/SessionSnapshot.h"

#include <QPointer>

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using json::field;

// The body's `msg` as text when it has one.
std::optional<QString> bodyMessage(const Json& body) {
  const Json& msg = field(body, "msg");
  // A null msg is the only one refused in an object body; a msg that is not a string is returned
  // in its text form.
  if (!body.is_object() || msg.is_null()) return std::nullopt;
  return json::textForm(msg);
}

QString unknownError() {
  return i18n::tr(u"common_unknown_error");
}

// Sends the request for all actions below. It tests neither the service nor its client, so a
// caller must have checked both just before. The reply is returned unjudged, because the actions
// differ in what they accept and log.
core::Task<http::HttpResult> postJson(QPointer<SessionService> service, QString path,
                                      http::JsonBody body) {
  co_await core::bindTo(service.data());
  auto request = service->httpClient()->post(path, std::move(body));
  co_return co_await std::move(request);
}

// The create, open-latest and create-group requests: same rules, their own log prefix.
core::Task<std::optional<QString>> sessionIdRequest(QPointer<SessionService> service, QString path,
                                                    QString prefix, http::JsonBody body) {
  // The prefix names the action in each log line, since three endpoints share this code and their
  // failures would otherwise look alike. The caller learns only that there is no id; the reason is
  // in the log.
  if (!service || !service->httpClient()) {
    core::writeLog(prefix + QStringLiteral(" unexpected error: HTTP client is not ready"));
    co_return std::nullopt;
  }
  auto post = postJson(service, path, std::move(body));
  const http::HttpResult result = co_await std::move(post);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    // The general or client text is only the starting value; a msg in the reply's body replaces
    // it, as it carries the service's own reason.
    QString message = error.message.isEmpty() ? unknownError() : error.message;
    if (error.response)
      if (const auto msg = bodyMessage(error.response->data)) message = *msg;
    core::writeLog(prefix + QStringLiteral(" error: ") + message);
    co_return std::nullopt;
  }
  const http::HttpResponse& response = result.response();
  // The code is compared as a double, so 0 and 0.0 are both accepted, while 0.5 is refused instead
  // of being cut to 0. The type test must come first, because get<double>() raises on a string or
  // null.
  const Json& code = field(response.data, "code");
  // Only the number 0 is success here; "0" as text is not.
  if (response.statusCode != 200 || !response.data.is_object() || !code.is_number() ||
      code.get<double>() != 0) {
    core::writeLog(prefix + QStringLiteral(" failed: ") +
                   bodyMessage(response.data).value_or(unknownError()));
    co_return std::nullopt;
  }
  const Json& id = field(field(response.data, "data"), "session_id");
  // The id must be a JSON string. A number such as 42 is refused and logged by its type rather
  // than converted, and so is a reply that has no session_id.
  if (!id.is_string()) {
    core::writeLog(prefix + QStringLiteral(" unexpected error: session_id is ") +
                   json::typeName(id));
    co_return std::nullopt;
  }
  co_return QString::fromStdString(id.get<std::string>());
}

// Both peer endpoints take the same body, so only the path and the log prefix differ. The type
// goes out as a JSON number. This is a plain function: it returns the task of sessionIdRequest
// directly.
core::Task<std::optional<QString>> peerSessionRequest(QPointer<SessionService> service,
                                                      QString path, QString prefix, QString peerId,
                                                      qint64 peerType) {
  http::JsonBody body{{"peer_id", peerId.toStdString()}, {"peer_type", peerType}};
  return sessionIdRequest(service, std::move(path), std::move(prefix), std::move(body));
}

} // namespace

core::Task<SessionMuteResult> ApiService::setSessionMuted(QString sessionId, bool muted) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return SessionMuteResult{kSessionIdRequiredCode};
  // From here on the coroutine uses this guarded copy and no longer reads the facade, which
  // callers build for a single call. The pair of tests on the next line is what postJson relies
  // on.
  QPointer<SessionService> service = service_;
  if (!service || !service->httpClient()) co_return SessionMuteResult{kSessionFailureCode};
  http::JsonBody body{{"session_id", id.toStdString()}, {"is_muted", muted}};
  auto post = postJson(service, QStringLiteral("/sessions/mute"), std::move(body));
  const http::HttpResult result = co_await std::move(post);
  const Json* data = nullptr;
  qint64 code = readApiCode(result, &data);
  // A zero code without an object as data is no confirmation, so it is reported as a failure. The
  // caller can then take code 0 alone as leave to change its local state.
  if (code == 0 && (!data || !data->is_object())) code = kSessionFailureCode;
  co_return SessionMuteResult{code};
}

// Follows the same steps as setSessionMuted, but also brings back the time of the pin. In the
// result's braces the time comes first and the code second, so an early failure is written as 0
// followed by its code.
core::Task<SessionPinResult> ApiService::setSessionPinned(QString sessionId, bool pinned) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return SessionPinResult{0, kSessionIdRequiredCode};
  QPointer<SessionService> service = service_;
  if (!service || !service->httpClient()) co_return SessionPinResult{0, kSessionFailureCode};
  http::JsonBody body{{"session_id", id.toStdString()}, {"is_pinned", pinned}};
  auto post = postJson(service, QStringLiteral("/sessions/pin"), std::move(body));
  const http::HttpResult result = co_await std::move(post);
  const Json* data = nullptr;
  const qint64 code = readApiCode(result, &data);
  if (code != 0) co_return SessionPinResult{0, code};
  // This test must come before pinned_at is read through the pointer, which may still be null
  // here.
  if (!data || !data->is_object()) co_return SessionPinResult{0, kSessionFailureCode};
  // The time is the service's, not this device's clock, and is brought to milliseconds like the
  // other times of the service.
  co_return SessionPinResult{
      json::normalizeEpochMillis(json::asIntLoose(field(*data, "pinned_at"))), 0};
}

// The id is trimmed, but the title is sent exactly as given; what the service makes of it comes
// back in the result. The braces hold title, code and HTTP status in that order.
core::Task<SessionRenameResult> ApiService::renameSession(QString sessionId, QString title) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return SessionRenameResult{QString(), kSessionIdRequiredCode, 200};
  QPointer<SessionService> service = service_;
  if (!service || !service->httpClient()) {
    core::writeLog(QStringLiteral("Rename session unexpected error: HTTP client is not ready"));
    co_return SessionRenameResult{QString(), kSessionFailureCode, 200};
  }
  http::JsonBody body{{"session_id", id.toStdString()}, {"title", title.toStdString()}};
  auto post = postJson(service, QStringLiteral("/sessions/rename"), std::move(body));
  const http::HttpResult result = co_await std::move(post);
  const Json* data = nullptr;
  // The code is read before the outcome is split, because the failure branch needs the 403 and 404
  // mapping to decide whether to log.
  qint64 code = readApiCode(result, &data);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    // Either sign of an unknown session keeps the log quiet: a 404 whose body carries another
    // code, or a different status whose body says 4004. The caller gets both values and can tell
    // the cases apart.
    const int status = error.statusCode();
    // A session the service does not know is for the caller to handle; it is no failure to log.
    if (code != kSessionNotFoundCode && status != 404) {
      QString message = error.message.isEmpty() ? unknownError() : error.message;
      if (error.response)
        if (const auto msg = bodyMessage(error.response->data)) message = *msg;
      core::writeLog(QStringLiteral("Rename session error: ") + message);
    }
    co_return SessionRenameResult{QString(), code, status};
  }
  const http::HttpResponse& response = result.response();
  if (code != 0) {
    // A reply can reach this point with another status or without an object body, as readApiCode
    // gives 50001 for those. Only an object body on HTTP 200 is logged as a refusal by the
    // service; the others are just returned with their status.
    if (response.statusCode == 200 && response.data.is_object())
      core::writeLog(QStringLiteral("Rename session failed: ") +
                     bodyMessage(response.data).value_or(unknownError()));
    co_return SessionRenameResult{QString(), code, response.statusCode};
  }
  if (!data || !data->is_object())
    co_return SessionRenameResult{QString(), kSessionFailureCode, response.statusCode};
  // The title is taken from the reply and not from the argument, so the caller shows what was
  // stored even where the service changed it.
  co_return SessionRenameResult{json::textForm(field(*data, "title")), 0, response.statusCode};
}

// The peer id is passed on as given, neither trimmed nor tested for being empty, so the service
// decides about it.
core::Task<std::optional<QString>> ApiService::createSession(QString peerId,
                                                             qint64 peerType) const {
  return peerSessionRequest(service_, QStringLiteral("/sessions/create"),
                            QStringLiteral("Create session"), std::move(peerId), peerType);
}

core::Task<std::optional<QString>> ApiService::openLatestSession(QString peerId,
                                                                 qint64 peerType) const {
  return peerSessionRequest(service_, QStringLiteral("/sessions/open_latest"),
                            QStringLiteral("Open latest session"), std::move(peerId), peerType);
}

core::Task<std::optional<QString>> ApiService::createGroupSession(QString name) const {
  const QString trimmed = text::trimmed(name);
  if (trimmed.isEmpty()) co_return std::nullopt;
  // The member lists are sent as explicit empty arrays, so both keys are present in the body as []
  // and not as null. The two lists go together, one for ids and one for types.
  http::JsonBody body{{"name", trimmed.toStdString()},
                      {"member_ids", http::JsonBody::array()},
                      {"member_types", http::JsonBody::array()}};
  auto request = sessionIdRequest(service_, QStringLiteral("/sessions/create_group"),
                                  QStringLiteral("Create group session"), std::move(body));
  co_return co_await std::move(request);
}

// The three forwarders below add no checks and no logging of their own; the result is the one the
// method gives.
core::Task<SessionMuteResult> requestSetSessionMuted(SessionService& service, QString sessionId,
                                                     bool muted) {
  return ApiService(service).setSessionMuted(std::move(sessionId), muted);
}

core::Task<SessionPinResult> pinSessionViaApi(SessionService& service, QString sessionId,
                                              bool pinned) {
  return ApiService(service).setSessionPinned(std::move(sessionId), pinned);
}

core::Task<SessionRenameResult> requestRenameSession(SessionService& service, QString sessionId,
                                                     QString title) {
  return ApiService(service).renameSession(std::move(sessionId), title);
}

} // namespace yorb::im
