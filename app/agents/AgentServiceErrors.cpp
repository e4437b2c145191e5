// How the agent service turns failed requests into texts, codes and log lines; shared by every
// agent operation.
#include "agents/AgentService.h"

#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

namespace {

using json::field;
using json::Json;

constexpr qint64 kUnauthorizedCode = 10001;
constexpr qint64 kRateLimitedCode = 10005;

// The code is read through codeFromBody, so a numeric 10001 and the text "10001" both count; a
// body that is not an object never does.
bool bodyIsUnauthorized(const Json& body) {
  return body.is_object() && AgentService::codeFromBody(body) == kUnauthorizedCode;
}

} // namespace

// A blank text is swapped for the generic message before it is stored, and any other text is kept
// without its surrounding space.
void AgentService::setError(const QString& text) {
  const QString trimmed = text::trimmed(text);
  errorText_ = trimmed.isEmpty() ? i18n::tr(u"common_unknown_error") : trimmed;
}

QString AgentService::messageFromBody(const Json& body) {
  if (body.is_object()) {
    // The rate-limit code outranks the body's own msg: {"code": 10005, "msg": "slow down"} gives
    // the translated rate-limit text and "slow down" is dropped.
    if (json::parseIntOr(field(body, "code"), http::kNoBusinessCode) == kRateLimitedCode)
      return i18n::tr(u"auth_error_rate_limit");
    const Json& msg = field(body, "msg");
    if (!msg.is_null()) return json::textForm(msg);
  }
  return i18n::tr(u"common_unknown_error");
}

// Accepts the code as a number or as decimal text. A body that is not an object, a code of another
// type, or text that does not parse gives kNoBusinessCode, so callers need no separate check.
qint64 AgentService::codeFromBody(const Json& body) {
  if (!body.is_object()) return http::kNoBusinessCode;
  const Json& code = field(body, "code");
  if (code.is_number()) return json::parseIntOr(code, http::kNoBusinessCode);
  if (code.is_string()) {
    const auto parsed = json::parseDecimalInt(QString::fromStdString(code.get<std::string>()));
    if (parsed) return *parsed;
  }
  return http::kNoBusinessCode;
}

QString AgentService::describeError(const http::HttpError& error) const {
  if (error.response) {
    const http::HttpResponse& response = *error.response;
    // An object body decides alone, even under status 429, because it can carry a more exact
    // message. The status is consulted only when the body is no object.
    if (response.data.is_object()) return messageFromBody(response.data);
    if (response.statusCode == 429) return i18n::tr(u"auth_error_rate_limit");
    // The status message is filled in last, so a "%1" inside it is not taken for a placeholder.
    // Status 502 with "Bad Gateway" gives "HTTP 502: Bad Gateway".
    return QStringLiteral("HTTP %1: %2").arg(response.statusCode).arg(response.statusMessage);
  }
  switch (error.kind) {
  case http::HttpErrorKind::connectTimeout:
  case http::HttpErrorKind::receiveTimeout:
    return i18n::tr(u"agent_error_timeout");
  case http::HttpErrorKind::connectionError:
    return i18n::tr(u"agent_error_connection_failed",
                    {{QStringLiteral("url"), client_->baseUrl()}});
  default:
    return error.message.isEmpty() ? core::enumText(error.kind) : error.message;
  }
}

void AgentService::writeFailureLine(const QString& operation, const QString& message,
                                    bool unauthorized) const {
  // Trimming only decides whether the message is blank; a message that is not blank is logged with
  // its spacing intact.
  const QString trimmed = text::trimmed(message);
  const QString text = trimmed.isEmpty() ? i18n::tr(u"common_unknown_error") : message;
  core::writeLog(QStringLiteral("[AgentService][") + operation + QStringLiteral("] ") +
                 (unauthorized ? QStringLiteral("Suppressed unauthorized error: ") : QString()) +
                 text);
}

void AgentService::logFailure(const QString& operation, const QString& message,
                              const http::HttpError& error) const {
  // Either sign is enough: HTTP status 401, or the unauthorized code in the body under any status.
  // The response is tested first because a failed connection may have none to read.
  const bool unauthorized = error.response && (error.response->statusCode == 401 ||
                                               bodyIsUnauthorized(error.response->data));
  writeFailureLine(operation, message, unauthorized);
}

void AgentService::logFailure(const QString& operation, const QString& message,
                              const Json& body) const {
  writeFailureLine(operation, message, bodyIsUnauthorized(body));
}

void AgentService::logFailure(const QString& operation, const QString& message) const {
  writeFailureLine(operation, message, false);
}

} // namespace yorb::agents
