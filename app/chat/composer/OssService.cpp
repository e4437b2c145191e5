/*
 * Gets attachments into the object store and removes them again in two kinds of exchange. Presign
 * and delete requests go through the member client, which bindAuth hands to the authentication
 * service, and their replies count only when envelopeOk accepts them. A sender first awaits
 * getPresignedUrl, then passes its uploadUrl to uploadToOss, which builds a separate client for
 * that one PUT. Failures come back as an empty optional or false, so callers check the result.
 */
#include "chat/composer/OssService.h"

#include "auth/AuthService.h"
#include "core/async/Awaiters.h"
#include "core/http/ApiResult.h"
#include "core/http/HttpClient.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"

namespace yorb::chat {

namespace {

using http::Json;

// Starts from the service defaults and replaces only the receive timeout.
http::HttpClientOptions ossClientOptions() {
  http::HttpClientOptions options = http::HttpClientOptions::serviceDefaults();
  options.receiveTimeoutMs = 30000;
  return options;
}

// HTTP 200 with code 0.
bool envelopeOk(const http::HttpResult& result) {
  // The transport check comes first because response() is read only for a result that is ok.
  if (!result.ok() || result.response().statusCode != 200) return false;
  const Json& body = result.response().data;
  // The fallback of -1 makes a reply without a readable code count as a failure, since only 0
  // passes.
  return body.is_object() && json::parseIntOr(json::field(body, "code"), -1) == 0;
}

// Text for log lines: the message in the reply's body, or an empty string when there is no
// response to read.
QString replyMessage(const http::HttpResult& result) {
  const http::HttpResponse* response = result.anyResponse();
  return response ? http::bodyMessageOr(response->data, QString()) : QString();
}

QString bodyText(const http::HttpResponse& response) {
  return json::textForm(response.data);
}

} // namespace

// The client is a child of the service, so Qt deletes it with the service and client_ needs no
// delete.
OssService::OssService(QObject* parent)
    : QObject(parent), client_(new http::HttpClient(ossClientOptions(), this)) {}

OssService::~OssService() = default;

void OssService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
}

core::Task<std::optional<PresignResult>> OssService::getPresignedUrl(QString fileName,
                                                                     QString contentType) {
  co_await core::bindTo(this);
  http::JsonBody body = {{"filename", fileName.toStdString()},
                         {"content_type", contentType.toStdString()}};
  core::Task<http::HttpResult> posting = client_->post(QStringLiteral("/oss/presign"), body);
  const http::HttpResult result = co_await posting;
  // Two failures meet here: a reply that arrived but was refused is logged with its own message,
  // while a request that failed has an error() to read instead.
  if (!envelopeOk(result)) {
    if (result.ok())
      core::writeLog(QStringLiteral("❌ getPresignedUrl failed: ") + replyMessage(result));
    else
      core::writeLog(QStringLiteral("❌ getPresignedUrl error: ") + result.error().message);
    co_return std::nullopt;
  }
  // A reference into result, not a copy; result lives until the coroutine ends, so the lambda
  // below can capture it.
  const Json& data = json::field(result.response().data, "data");
  if (!data.is_object()) co_return std::nullopt;
  // Tells an absent or null field (nullopt) from one that is present but empty, which the
  // fallbacks below depend on.
  const auto text = [&data](const char* key) -> std::optional<QString> {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return std::nullopt;
    return json::textForm(*it);
  };
  PresignResult presign;
  presign.uploadUrl = text("upload_url").value_or(QString());
  // Missing, null and empty upload URLs all end here, as there would be nowhere to send the bytes.
  if (presign.uploadUrl.isEmpty()) co_return std::nullopt;
  presign.objectKey = text("object_key").value_or(QString());
  // The object key stands in only when the access URL is absent or null. With object_key "a/b.png"
  // and no media_access_url, accessUrl is "a/b.png"; a present but empty access URL stays empty.
  presign.accessUrl = text("media_access_url").value_or(presign.objectKey);
  co_return presign;
}

core::Task<bool> OssService::uploadToOss(QString uploadUrl, QByteArray bytes, QString contentType) {
  UploadContent content;
  // The size has to be read before the move on the next line takes the bytes away.
  content.length = bytes.size();
  content.bytes = std::move(bytes);
  core::Task<bool> uploading = uploadToOss(std::move(uploadUrl), std::move(content), contentType);
  co_return co_await uploading;
}

core::Task<bool> OssService::uploadToOss(QString uploadUrl, UploadContent content,
                                         QString contentType) {
  http::HttpClientOptions options;
  options.connectTimeoutMs = 10000;
  options.sendTimeoutMs = 120000;
  options.receiveTimeoutMs = 120000;
  options.responseType = http::ResponseType::plain;
  // Made per upload and kept on the stack of this task: no authentication reaches the store.
  http::HttpClient uploader(options);
  http::HttpRequestOptions request;
  request.method = "PUT";
  request.path = uploadUrl;
  // Bytes win when both are given. The file is used only when bytes is empty and a path is set;
  // with neither, the PUT goes out with an empty body and content-length 0.
  if (content.bytes.isEmpty() && !content.path.isEmpty()) {
    request.body = http::HttpFileBody{content.path};
  } else {
    // Set before the bytes are moved into the request, and taken from the bytes themselves rather
    // than from content.length.
    request.headers.set("content-length", QByteArray::number(content.bytes.size()));
    request.body = std::move(content.bytes);
  }
  request.headers.set("content-type", contentType.toUtf8());
  core::Task<http::HttpResult> putting = uploader.request(std::move(request));
  const http::HttpResult result = co_await putting;
  if (result.ok()) {
    const http::HttpResponse& response = result.response();
    const int status = response.statusCode;
    // Any other status is a failure even though the transport reports ok; the body is logged
    // because it can hold the store's explanation.
    if (status == 200 || status == 201 || status == 204) co_return true;
    core::writeLog(QStringLiteral("❌ uploadToOss failed: HTTP %1 %2 body=%3")
                       .arg(status)
                       .arg(response.statusMessage, bodyText(response)));
    co_return false;
  }
  // A failed request may carry no response, so the body in the log line is empty then.
  const http::HttpError& error = result.error();
  core::writeLog(QStringLiteral("❌ uploadToOss %1 status=%2 message=%3 body=%4")
                     .arg(core::enumName(error.kind))
                     .arg(error.statusCode())
                     .arg(error.message, error.response ? bodyText(*error.response) : QString()));
  co_return false;
}

core::Task<bool> OssService::deleteObjects(QStringList objectKeys) {
  co_await core::bindTo(this);
  Json keys = Json::array();
  // Blank keys are dropped and the rest sent trimmed, duplicates included: [" a ", "", "b"]
  // becomes ["a", "b"].
  for (const QString& key : objectKeys) {
    const QString trimmed = key.trimmed();
    if (!trimmed.isEmpty()) keys.push_back(trimmed.toStdString());
  }
  if (keys.empty()) co_return true;
  http::JsonBody body = {{"object_keys", keys}};
  core::Task<http::HttpResult> posting = client_->post(QStringLiteral("/oss/delete"), body);
  const http::HttpResult result = co_await posting;
  if (!result.ok()) {
    core::writeLog(QStringLiteral("❌ deleteObjects error: ") + result.error().message);
    co_return false;
  }
  co_return envelopeOk(result);
}

// Binding happens only at creation, so the AuthService has to be in the registry before the first
// call; later calls return the registered service as it is.
OssService* ensureOssService(core::ServiceRegistry& registry) {
  if (OssService* found = registry.find<OssService>()) return found;
  auto* service = new OssService;
  if (auth::AuthService* auth = registry.find<auth::AuthService>())
    service->bindAuth([auth](http::HttpClient* client) { auth->bindHttpClient(client); });
  return registry.put<OssService>(service, core::PutOptions{QString(), true});
}

} // namespace yorb::chat
