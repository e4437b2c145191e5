/*
 * Keeps a list of skill records in step with an HTTP service. Create, update and delete all go
 * through mutate, which sends the change and, once isOk accepts the reply, awaits a full list()
 * before it returns true. Views follow the skills and loading properties, which list() alone
 * writes. Calls that take an id check it as a path segment before a URL is built from it, and
 * report failure without a request when it does not qualify.
 */
#include "connector/skills/SkillLibraryController.h"

#include "auth/AuthService.h"
#include "core/http/AppRegion.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/registry/ServiceRegistry.h"

namespace yorb::connector {

namespace {

using json::Json;

const QString kSkillsPath = QStringLiteral("/skills");

// A null value becomes an empty string, so a record can be read from an object that lacks some
// fields.
QString textOf(const Json& object, const char* key) {
  const Json& value = json::field(object, key);
  return value.is_null() ? QString() : json::textForm(value);
}

QString skillPath(const QString& id) {
  return kSkillsPath + QLatin1Char('/') + http::pathSegment(id);
}

http::HttpClientOptions clientOptions(const QString& baseUrl) {
  http::HttpClientOptions o;
  o.baseUrl = baseUrl.isEmpty() ? http::defaultApiBaseUrl() : baseUrl;
  o.connectTimeoutMs = SkillLibraryController::kConnectTimeoutMs;
  o.receiveTimeoutMs = SkillLibraryController::kReceiveTimeoutMs;
  o.validateStatus = [](int) { return true; };
  return o;
}

// The reply's status and body; none when no reply came.
std::optional<std::pair<int, Json>> replyOf(const http::HttpResult& result) {
  const http::HttpResponse* response = result.anyResponse();
  if (!response) return std::nullopt;
  return std::make_pair(response->statusCode, response->data);
}

} // namespace

SkillRecord SkillRecord::fromJson(const Json& object) {
  SkillRecord record;
  record.id = textOf(object, "id");
  record.name = textOf(object, "name");
  record.ownerId = textOf(object, "owner_id");
  record.content = textOf(object, "content");
  const std::optional<qint64> version = json::parseDecimalInt(textOf(object, "version"));
  // A version that is absent or not a decimal integer counts as 1, the same as the field's
  // default.
  record.version = version ? *version : 1;
  return record;
}

SkillLibraryController::SkillLibraryController(const QString& baseUrl, QObject* parent)
    : QObject(parent), client_(new http::HttpClient(clientOptions(baseUrl), this)) {}

SkillLibraryController& SkillLibraryController::in(core::ServiceRegistry& registry) {
  if (registry.isRegistered<SkillLibraryController>())
    if (auto* found = registry.find<SkillLibraryController>()) return *found;
  auto* made = new SkillLibraryController;
  // The client is bound to the account before the controller is registered, so whoever finds it in
  // the registry gets a client that is already bound.
  if (registry.isRegistered<auth::AuthService>())
    if (auto* auth = registry.find<auth::AuthService>()) auth->bindHttpClient(made->client());
  core::PutOptions options;
  options.permanent = true;
  registry.put(made, options);
  return *made;
}

// The code outranks the status: code 0 with status 500 is a success, code 5 with status 200 is
// not. A null code counts as absent, and text such as " 0 " passes as well. A body that is not an
// object always fails.
bool SkillLibraryController::isOk(int status, const Json& body) {
  if (!body.is_object()) return false;
  const auto code = body.find("code");
  if (code == body.end() || code->is_null()) return status >= 200 && status < 300;
  if (code->is_number()) return code->get<double>() == 0;
  return json::textForm(*code).trimmed() == u"0";
}

core::Task<bool> SkillLibraryController::list() {
  co_await core::bindTo(this);
  // Numbers each reload so that, after the await, it can tell whether a newer one has started.
  const quint64 serial = ++listSerial_;
  loading = true;
  core::Task<http::HttpResult> request = client_->get(kSkillsPath);
  const http::HttpResult result = co_await request;
  const auto reply = replyOf(result);
  const bool ok = reply && isOk(reply->first, reply->second);
  // A reload that started later has the newer list; this one only ends the loading mark.
  if (ok && serial == listSerial_) {
    // An accepted reply without an items array empties the list, while a failed one leaves the
    // previous records in place. Entries that are not objects are skipped.
    QList<SkillRecord> records;
    const Json& items = json::field(json::field(reply->second, "data"), "items");
    if (items.is_array())
      for (const Json& item : items)
        if (item.is_object()) records.append(SkillRecord::fromJson(item));
    skills = std::move(records);
  }
  // Only the newest reload clears the mark. If reloads 1 and 2 overlap and 1 ends first, loading
  // stays true until 2 is done. An overtaken reload still returns whether its own reply was OK.
  if (serial == listSerial_) loading = false;
  co_return ok;
}

core::Task<std::optional<SkillRecord>> SkillLibraryController::getContent(QString id) {
  co_await core::bindTo(this);
  if (!http::isPathSegmentValue(id)) co_return std::nullopt;
  core::Task<http::HttpResult> request = client_->get(skillPath(id) + QStringLiteral("/content"));
  const http::HttpResult result = co_await request;
  const auto reply = replyOf(result);
  if (!reply || !isOk(reply->first, reply->second)) co_return std::nullopt;
  const Json& data = json::field(reply->second, "data");
  if (!data.is_object()) co_return std::nullopt;
  co_return SkillRecord::fromJson(data);
}

// Shared path of all changes. A null body means that none is sent, as for DELETE.
core::Task<bool> SkillLibraryController::mutate(QByteArray method, QString path, Json body) {
  co_await core::bindTo(this);
  http::HttpRequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  if (!body.is_null()) options.body = http::JsonBody(body);
  core::Task<http::HttpResult> request = client_->request(std::move(options));
  const http::HttpResult result = co_await request;
  const auto reply = replyOf(result);
  if (!reply || !isOk(reply->first, reply->second)) co_return false;
  // The result of the reload is not looked at: true means the service accepted the change, even if
  // the list could not be fetched afterwards.
  core::Task<bool> reload = list();
  co_await reload;
  co_return true;
}

core::Task<bool> SkillLibraryController::create(QString name, QString content) {
  return mutate("POST", kSkillsPath,
                Json{{"name", name.toStdString()}, {"content", content.toStdString()}});
}

core::Task<bool> SkillLibraryController::update(QString id, QString name, QString content) {
  // The check comes before skillPath so that an unfit id never becomes part of a path.
  if (!http::isPathSegmentValue(id)) co_return false;
  core::Task<bool> changing = mutate(
      "PUT", skillPath(id), Json{{"name", name.toStdString()}, {"content", content.toStdString()}});
  co_return co_await changing;
}

core::Task<bool> SkillLibraryController::deleteSkill(QString id) {
  if (!http::isPathSegmentValue(id)) co_return false;
  core::Task<bool> deleting = mutate("DELETE", skillPath(id), Json());
  co_return co_await deleting;
}

} // namespace yorb::connector
