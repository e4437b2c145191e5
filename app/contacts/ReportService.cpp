/*
 * Sends the abuse report requests, a presign request for one screenshot and the report itself, and
 * folds each outcome into an ApiResult. Both coroutines take the same steps: a request that failed
 * outright goes through failureFromHttpError() and is logged, a reply that accepted() turns down
 * keeps the service's own message and code, and a reply without a `data` map fails with the
 * fallback text. Bodies are read through pointers into the response, which the coroutine keeps in
 * a local until it ends. Presigning comes first, because the report names its screenshots by the
 * asset keys it returns.
 */
#include "contacts/ReportService.h"

#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

namespace yorb::contacts {

namespace {

using http::Json;
using http::JsonBody;

constexpr qint64 kInvalidInputCode = 10003;

QString jsonText(const Json* map, const char* key) {
  if (!map) return {};
  return text::trimmed(json::textForm(json::field(*map, key)));
}

// A reply the service accepted: HTTP 200, a map body and code 0.
bool accepted(const http::HttpResponse& response, const Json* body) {
  // bodyCode() gives the no-code value for a missing body or `code`, so HTTP 200 with {"msg": "x"}
  // is still refused. A true result also proves that `body` is not null, which both callers rely
  // on when they dereference it.
  return response.statusCode == 200 && body && ReportService::bodyCode(body) == 0;
}

int statusOr200(int status) {
  return status == 0 ? 200 : status;
}

} // namespace

ReportService::ReportService(QObject* parent) : QObject(parent) {
  http::HttpClientOptions options = http::HttpClientOptions::serviceDefaults();
  options.connectTimeoutMs = 10000;
  options.receiveTimeoutMs = 20000;
  // The client is handed this service as its parent. The timeouts have to be set before this line,
  // as the options are moved into it.
  client_ = new http::HttpClient(std::move(options), this);
}

ReportService::~ReportService() = default;

void ReportService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
}

// Returns a pointer into `value`, not a copy, so the caller has to keep the response alive while
// using it.
const Json* ReportService::asJsonMap(const Json& value) {
  return value.is_object() ? &value : nullptr;
}

QString ReportService::bodyMessage(const Json* body) {
  return jsonText(body, "msg");
}

qint64 ReportService::bodyCode(const Json* body) {
  if (!body) return http::kNoBusinessCode;
  return json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode);
}

QString ReportService::errorMessage(const QString& fallback, const http::HttpError& error,
                                    const Json* body) {
  // The order decides the text: with a blank `msg` and an own message of "timed out" the result is
  // "timed out", and the fallback appears only when both are blank.
  const QString fromBody = bodyMessage(body);
  if (!fromBody.isEmpty()) return fromBody;
  const QString own = text::trimmed(error.message);
  return own.isEmpty() ? fallback : own;
}

void ReportService::logFailure(const QString& operation, const QString& message,
                               const QString& error) {
  core::writeLog(QStringLiteral("ReportService.") + operation + QStringLiteral(" failed: ") +
                 message);
  core::writeLog(QStringLiteral("ReportService.") + operation + QStringLiteral(" error: ") + error);
}

core::Task<ReportService::PresignResult> ReportService::presignAsset(QString fileName,
                                                                     QString contentType) {
  const QString fallback = i18n::tr(u"report_upload_failed");
  const QString name = text::trimmed(fileName);
  const QString type = text::trimmed(contentType);
  if (name.isEmpty() || type.isEmpty())
    co_return PresignResult::failure(fallback, kInvalidInputCode, 400);
  JsonBody body{{"filename", name.toStdString()}, {"content_type", type.toStdString()}};
  core::Task<http::HttpResult> sending =
      client_->post(QStringLiteral("/reports/assets/presign"), std::move(body));
  const http::HttpResult result = co_await sending;
  if (!result.ok()) {
    const PresignResult failure = failureFromHttpError<ReportPresign>(fallback, result.error());
    logFailure(QStringLiteral("presignAsset"), failure.message, result.error().message);
    co_return failure;
  }
  const http::HttpResponse& response = result.response();
  const Json* reply = asJsonMap(response.data);
  // A refusal keeps what the service said: HTTP 200 with code 7 and `msg` "busy" becomes
  // failure("busy", 7, 200). It is returned without a log entry, unlike a failed request.
  if (!accepted(response, reply)) {
    const QString message = bodyMessage(reply);
    co_return PresignResult::failure(message.isEmpty() ? fallback : message, bodyCode(reply),
                                     response.statusCode);
  }
  const Json* data = asJsonMap(json::field(*reply, "data"));
  if (!data)
    co_return PresignResult::failure(fallback, http::kNoBusinessCode,
                                     statusOr200(response.statusCode));
  ReportPresign presign{jsonText(data, "asset_key"), jsonText(data, "upload_url")};
  // The lifetime of the URL is not kept: the upload follows at once.
  (void)json::parseIntOr(json::field(*data, "expires_in_seconds"), 0);
  // An accepted reply can still lack a value. Both are needed, the URL to upload to and the key to
  // name the upload in the report, so one blank text fails the whole request.
  if (presign.assetKey.isEmpty() || presign.uploadUrl.isEmpty())
    co_return PresignResult::failure(fallback, http::kNoBusinessCode,
                                     statusOr200(response.statusCode));
  co_return PresignResult::ok(std::move(presign), statusOr200(response.statusCode));
}

core::Task<ReportService::CreateResult> ReportService::createReport(ReportRequest request) {
  const QString fallback = i18n::tr(u"report_submit_failed");
  // Starts as an array so that a report without keys sends an empty list. The keys go out exactly
  // as given, while the other texts are trimmed.
  JsonBody keys = JsonBody::array();
  for (const QString& key : request.assetKeys)
    keys.push_back(key.toStdString());
  JsonBody body{{"target_type", text::trimmed(request.targetType).toStdString()},
                {"target_user_id", text::trimmed(request.targetUserId).toStdString()},
                {"target_session_id", text::trimmed(request.targetSessionId).toStdString()},
                {"source_session_id", text::trimmed(request.sourceSessionId).toStdString()},
                {"reason_code", text::trimmed(request.reasonCode).toStdString()},
                {"description", text::trimmed(request.description).toStdString()},
                {"asset_keys", std::move(keys)}};
  core::Task<http::HttpResult> sending = client_->post(QStringLiteral("/reports"), std::move(body));
  const http::HttpResult result = co_await sending;
  if (!result.ok()) {
    const CreateResult failure = failureFromHttpError<std::monostate>(fallback, result.error());
    logFailure(QStringLiteral("createReport"), failure.message, result.error().message);
    co_return failure;
  }
  const http::HttpResponse& response = result.response();
  const Json* reply = asJsonMap(response.data);
  if (!accepted(response, reply)) {
    const QString message = bodyMessage(reply);
    co_return CreateResult::failure(message.isEmpty() ? fallback : message, bodyCode(reply),
                                    response.statusCode);
  }
  const Json* data = asJsonMap(json::field(*reply, "data"));
  // Nothing is read from `data`, yet it must be a map: {"code": 0} alone ends as a failure with
  // the fallback text.
  if (!data)
    co_return CreateResult::failure(fallback, http::kNoBusinessCode,
                                    statusOr200(response.statusCode));
  // `report_id` and `status` are the service's bookkeeping; the page only needs the success.
  co_return CreateResult::ok(std::nullopt, statusOr200(response.statusCode));
}

} // namespace yorb::contacts
