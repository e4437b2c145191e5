#include "agents/AgentCategoryService.h"

#include "core/http/ApiResult.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

namespace {

using http::HttpResult;
using http::JsonBody;
using json::field;
using json::Json;

constexpr qint64 kUnauthorizedCode = 10001;
const QString kCachePrefix = QStringLiteral("agent_categories_");

bool replySucceeded(const http::HttpResponse& response) {
  return response.statusCode == 200 && response.data.is_object() &&
         AgentCategoryService::codeFromBody(response.data) == 0;
}

bool bodyIsUnauthorized(const Json& body) {
  return body.is_object() && AgentCategoryService::codeFromBody(body) == kUnauthorizedCode;
}

QString categoryPath(const QString& categoryId) {
  return QStringLiteral("/agents/categories/") + http::pathSegment(categoryId);
}

// `data` when it is a list, else `data`.`list`; an empty list when there is none.
json::ReadResult<QList<AgentCategory>> categoriesOf(const Json& data) {
  if (data.is_array()) return AgentCategory::listFromJson(data);
  const Json& list = field(data, "list");
  if (data.is_object() && list.is_array()) return AgentCategory::listFromJson(list);
  return json::ReadResult<QList<AgentCategory>>::success({});
}

} // namespace

AgentCategoryService::AgentCategoryService(QObject* parent)
    : QObject(parent),
      client_(new http::HttpClient(http::HttpClientOptions::serviceDefaults(), this)),
      preferences_([] { return core::Preferences::open(core::Preferences::Scope::profile); }) {}

AgentCategoryService::~AgentCategoryService() = default;

AgentCategoryService*
AgentCategoryService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient,
                               std::function<QString()> currentUserId) {
  if (bindHttpClient) bindHttpClient(client_);
  currentUserId_ = std::move(currentUserId);
  return this;
}

QString AgentCategoryService::cacheKey() const {
  return kCachePrefix + (currentUserId_ ? text::trimmed(currentUserId_()) : QString());
}

core::Task<http::HttpResult> AgentCategoryService::send(QByteArray method, QString path,
                                                        http::HttpBody body) {
  http::HttpRequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  options.body = std::move(body);
  return client_->request(std::move(options));
}

// --- cache ---

std::shared_ptr<core::Preferences> AgentCategoryService::preferenceStore() {
  core::Preferences::Opened opened = preferences_();
  if (!opened.store && !prefsWarned_) {
    prefsWarned_ = true;
    core::writeLog(QStringLiteral("[AgentCategoryService] Preference store unavailable, category "
                                  "cache skipped: ") +
                   opened.error);
  }
  return opened.store;
}

core::Task<void> AgentCategoryService::restoreCachedCategories() {
  // The store is read synchronously, so there is never a read in progress to join.
  if (!restored_) {
    readCache();
    restored_ = true;
  }
  co_return;
}

void AgentCategoryService::readCache() {
  const std::shared_ptr<core::Preferences> store = preferenceStore();
  if (!store) return;
  const std::optional<QString> text = store->getString(cacheKey());
  if (!text || text->isEmpty()) return;
  const std::string raw = text->toStdString();
  if (!json::jsonNestingWithin(raw)) return;
  const Json decoded = Json::parse(raw, nullptr, false);
  if (decoded.is_discarded()) return;
  auto parsed = AgentCategory::listFromJson(decoded);
  // A corrupt cache is ignored; the next successful load overwrites it.
  if (!parsed.ok() || parsed.value->isEmpty()) return;
  categories = std::move(*parsed.value);
  loaded = true;
}

void AgentCategoryService::writeCache(const QString& op) {
  const std::shared_ptr<core::Preferences> store = preferenceStore();
  if (!store) return;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const AgentCategory& category : categories.value())
    list.push_back(category.toJson());
  const QString text = QString::fromStdString(
      list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  if (!store->setString(cacheKey(), text))
    logFailure(op, QStringLiteral("Category cache not written: ") + store->filePath());
}

// --- list ---

core::Task<void> AgentCategoryService::refreshCategories() {
  if (pendingLoad_.isValid() && !pendingLoad_.isFinished()) return pendingLoad_;
  core::Task<void> run = loadCategories();
  pendingLoad_ = run.isFinished() ? core::Task<void>() : run;
  return run;
}

core::Task<void> AgentCategoryService::loadCategories() {
  co_await core::bindTo(this);
  const QString op = QStringLiteral("loadCategories");
  const HttpResult result = co_await send("GET", QStringLiteral("/agents/categories/list"));
  if (!result.ok()) {
    logFailure(op, describeError(result.error()), result.error());
    co_return;
  }
  const http::HttpResponse& response = result.response();
  if (!replySucceeded(response)) {
    codeFromBody(response.data); // read as the service sends it; not kept
    logFailure(op, messageFromBody(response.data), response.data);
    co_return;
  }
  auto parsed = categoriesOf(field(response.data, "data"));
  if (!parsed.ok()) {
    logFailure(op, parsed.error);
    co_return;
  }
  categories = std::move(*parsed.value);
  loaded = true;
  writeCache(op);
}

// --- changes ---

bool AgentCategoryService::changeAccepted(const QString& op, const HttpResult& result) {
  if (!result.ok()) {
    const QString text = describeError(result.error());
    setError(text);
    logFailure(op, text, result.error());
    return false;
  }
  const http::HttpResponse& response = result.response();
  if (!replySucceeded(response)) {
    const QString text = messageFromBody(response.data);
    codeFromBody(response.data); // read as the service sends it; not kept
    setError(text);
    logFailure(op, text, response.data);
    return false;
  }
  return true;
}

std::optional<AgentCategory> AgentCategoryService::changedCategory(const QString& op,
                                                                   const HttpResult& result) {
  if (!changeAccepted(op, result)) return std::nullopt;
  const Json& data = field(result.response().data, "data");
  auto parsed = AgentCategory::fromJson(data);
  if (!parsed.ok()) {
    setError(parsed.error);
    logFailure(op, parsed.error);
    return std::nullopt;
  }
  return std::move(parsed.value);
}

core::Task<std::optional<AgentCategory>> AgentCategoryService::createCategory(QString name,
                                                                              QString parentId) {
  co_await core::bindTo(this);
  clearError();
  JsonBody body{{"name", name.toStdString()}, {"parent_id", parentId.toStdString()}};
  const HttpResult result =
      co_await send("POST", QStringLiteral("/agents/categories/create"), std::move(body));
  const QString op = QStringLiteral("createCategory");
  std::optional<AgentCategory> created = changedCategory(op, result);
  if (!created) co_return created;
  QList<AgentCategory> list = categories.value();
  list.append(*created);
  categories = std::move(list);
  writeCache(op);
  co_return created;
}

core::Task<std::optional<AgentCategory>>
AgentCategoryService::updateCategory(QString categoryId, QString name, QString parentId,
                                     std::optional<qint64> sortOrder) {
  co_await core::bindTo(this);
  clearError();
  JsonBody body{{"name", name.toStdString()}, {"parent_id", parentId.toStdString()}};
  if (sortOrder) body["sort_order"] = *sortOrder;
  const HttpResult result = co_await send("PUT", categoryPath(categoryId), std::move(body));
  const QString op = QStringLiteral("updateCategory");
  std::optional<AgentCategory> updated = changedCategory(op, result);
  if (!updated) co_return updated;
  QList<AgentCategory> list = categories.value();
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const AgentCategory& c) { return c.id == categoryId; });
  if (it != list.end())
    *it = *updated;
  else
    list.append(*updated);
  categories = std::move(list);
  writeCache(op);
  co_return updated;
}

core::Task<bool> AgentCategoryService::deleteCategory(QString categoryId) {
  co_await core::bindTo(this);
  clearError();
  const HttpResult result = co_await send("DELETE", categoryPath(categoryId));
  const QString op = QStringLiteral("deleteCategory");
  if (!changeAccepted(op, result)) co_return false;
  QList<AgentCategory> list = categories.value();
  list.removeIf([&](const AgentCategory& c) { return c.id == categoryId; });
  categories = std::move(list);
  writeCache(op);
  co_return true;
}

void AgentCategoryService::resetState() {
  categories = QList<AgentCategory>();
  loaded = false;
  pendingLoad_ = core::Task<void>();
  restored_ = false;
}

// --- error reporting ---

QString AgentCategoryService::messageFromBody(const Json& body) {
  const Json& msg = field(body, "msg");
  if (body.is_object() && !msg.is_null()) return json::textForm(msg);
  return i18n::tr(u"common_unknown_error");
}

qint64 AgentCategoryService::codeFromBody(const Json& body) {
  const Json& code = field(body, "code");
  if (code.is_number_integer()) return json::parseIntOr(code, http::kNoBusinessCode);
  if (code.is_string()) {
    const auto parsed = json::parseDecimalInt(QString::fromStdString(code.get<std::string>()));
    if (parsed) return *parsed;
  }
  return http::kNoBusinessCode;
}

QString AgentCategoryService::describeError(const http::HttpError& error) {
  if (error.response) {
    if (error.response->data.is_object()) return messageFromBody(error.response->data);
    return QStringLiteral("HTTP %1: %2")
        .arg(error.response->statusCode)
        .arg(error.response->statusMessage);
  }
  return error.message.isEmpty() ? core::enumText(error.kind) : error.message;
}

void AgentCategoryService::setError(const QString& text) {
  const QString trimmed = text::trimmed(text);
  errorText_ = trimmed.isEmpty() ? i18n::tr(u"common_unknown_error") : trimmed;
}

void AgentCategoryService::logFailure(const QString& operation, const QString& message,
                                      const http::HttpError& error) const {
  if (error.response &&
      (error.response->statusCode == 401 || bodyIsUnauthorized(error.response->data)))
    return;
  logFailure(operation, message);
}

void AgentCategoryService::logFailure(const QString& operation, const QString& message,
                                      const Json& body) const {
  if (bodyIsUnauthorized(body)) return;
  logFailure(operation, message);
}

void AgentCategoryService::logFailure(const QString& operation, const QString& message) const {
  core::writeLog(QStringLiteral("[AgentCategoryService][") + operation + QStringLiteral("] ") +
                 message);
}

} // namespace yorb::agents
