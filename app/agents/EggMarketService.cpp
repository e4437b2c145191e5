/*
 * Turns marketplace calls into typed results. search and install build their parameters, await
 * client_ and hand a delivered reply to unwrapData, whose data object feeds the fromJson readers.
 * Both stop at the first failure: a transport error keeps the client's own message, while a
 * refusal by the envelope arrives already prefixed. The readers report no failure themselves:
 * flags of the wrong type read as false, and lists that are not arrays read as empty.
 */
#include "agents/EggMarketService.h"

#include "core/http/HttpClient.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

namespace {

using json::field;
using json::Json;

// Put before envelope failures only; search and install pass transport messages on without it.
const QString kFailurePrefix = QStringLiteral("Exception: ");

// Goes through json::textForm, so callers need not check that a field is a string before trimming
// it.
QString textOf(const Json& value) {
  return json::textForm(value).trimmed();
}

QString textAt(const Json& object, const char* key) {
  return textOf(field(object, key));
}

// The key's text when it is present and not null, else the fallback.
QString textOr(const Json& object, const char* key, const QString& fallback) {
  const Json& value = field(object, key);
  return value.is_null() ? fallback : textOf(value);
}

// The envelope's code: absent or null is 0; a number is read loosely; a text must hold a decimal
// integer. Anything else cannot be trusted to mean success.
std::optional<qint64> envelopeCode(const Json& code) {
  if (code.is_null()) return 0;
  if (code.is_number()) return json::parseIntLoose(code);
  if (code.is_string())
    return json::parseDecimalInt(QString::fromStdString(code.get<std::string>()));
  // A boolean, array or object yields no code at all, which unwrapData treats as a failure rather
  // than as 0.
  return std::nullopt;
}

// Adds the prefix itself, so callers pass the bare message.
template <class T> core::Outcome<T> failed(const QString& message) {
  return core::Outcome<T>::failure(kFailurePrefix + message);
}

} // namespace

Egg Egg::fromJson(const Json& item) {
  Egg egg;
  egg.id = textAt(item, "id");
  egg.name = textAt(item, "name");
  egg.description = textAt(item, "description");
  // The fallback is the member's own initial value, so the defaults are defined only in the
  // struct.
  egg.color = textOr(item, "color", egg.color);
  egg.emoji = textOr(item, "emoji", egg.emoji);
  egg.vibe = textAt(item, "vibe");
  // get<bool> is reached only for a real JSON boolean; 1 or "true" reads as false.
  egg.canCreateAgent =
      field(item, "can_create_agent").is_boolean() && field(item, "can_create_agent").get<bool>();
  const Json& types = field(item, "existing_agent_client_types");
  if (types.is_array())
    for (const Json& type : types) {
      const QString text = textOf(type);
      // Blank entries are dropped; order, duplicates and letter case stay as received.
      if (!text.isEmpty()) egg.existingAgentClientTypes.append(text);
    }
  egg.version = json::parseIntLoose(field(item, "version"));
  egg.installCount = json::parseIntLoose(field(item, "install_count"));
  return egg;
}

EggSearchPage EggSearchPage::fromJson(const Json& data) {
  EggSearchPage page;
  // Taken over without a range check; EggsPondController falls back to the page it asked for when
  // this is below 1.
  page.page = json::parseIntLoose(field(data, "page"));
  page.hasMore = field(data, "has_more").is_boolean() && field(data, "has_more").get<bool>();
  const Json& list = field(data, "list");
  // Entries that are not objects are skipped, so a page can hold fewer eggs than the reply's list
  // has entries.
  if (list.is_array())
    for (const Json& item : list)
      if (item.is_object()) page.eggs.append(Egg::fromJson(item));
  return page;
}

EggInstallResult EggInstallResult::fromJson(const Json& data) {
  EggInstallResult result;
  result.status = textAt(data, "status");
  result.sessionId = textAt(data, "session_id");
  result.executorAgentId = textAt(data, "executor_agent_id");
  const Json& candidates = field(data, "candidates");
  if (candidates.is_array())
    for (const Json& candidate : candidates)
      if (candidate.is_object())
        result.candidates.append(EggInstallCandidate{textAt(candidate, "agent_id")});
  return result;
}

// Ignores letter case and outer blanks, so " Choose_Executor " matches too.
bool EggInstallResult::choosesExecutor() const {
  return status.trimmed().toLower() == u"choose_executor";
}

// The time limits must be set before the options are moved into the client. The client gets this
// service as its parent, and the destructor does not delete client_ itself.
EggMarketService::EggMarketService(QObject* parent) : QObject(parent) {
  http::HttpClientOptions options = http::HttpClientOptions::serviceDefaults();
  options.connectTimeoutMs = kConnectTimeoutMs;
  options.receiveTimeoutMs = kReceiveTimeoutMs;
  client_ = new http::HttpClient(std::move(options), this);
}

EggMarketService::~EggMarketService() = default;

EggMarketService*
EggMarketService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  // Calling an empty std::function would throw, so a missing binder leaves the client as it is.
  if (bindHttpClient) bindHttpClient(client_);
  return this;
}

core::Outcome<Json> EggMarketService::unwrapData(const Json& body) {
  if (!body.is_object()) return failed<Json>(QStringLiteral("Invalid response"));
  const std::optional<qint64> code = envelopeCode(field(body, "code"));
  if (code && *code == 0) {
    const Json& data = field(body, "data");
    // Success without a data object becomes an empty object, so the readers always get an object:
    // {"code":0} gives a search page with no eggs instead of an error.
    return core::Outcome<Json>::success(data.is_object() ? data : Json::object());
  }
  // For example, {"code":7,"msg":" busy "} fails with "Exception: busy"; a blank msg gives
  // "Exception: Request failed".
  const QString message = textAt(body, "msg");
  return failed<Json>(message.isEmpty() ? QStringLiteral("Request failed") : message);
}

// The keyword is taken by value because the coroutine outlives the call expression; a reference
// could dangle after the first suspension.
core::Task<core::Outcome<EggSearchPage>> EggMarketService::search(QString keyword, int page,
                                                                  int pageSize) {
  co_await core::bindTo(this);
  QList<QPair<QString, QString>> query;
  const QString trimmed = keyword.trimmed();
  // A blank keyword is left out of the query instead of being sent empty.
  if (!trimmed.isEmpty()) query.append({QStringLiteral("keyword"), trimmed});
  query.append({QStringLiteral("page"), QString::number(page)});
  query.append({QStringLiteral("page_size"), QString::number(pageSize)});
  core::Task<http::HttpResult> sent = client_->get(QStringLiteral("/eggs/search"), query);
  const http::HttpResult result = co_await sent;
  if (!result.ok()) co_return core::Outcome<EggSearchPage>::failure(result.error().message);
  const core::Outcome<Json> data = unwrapData(result.response().data);
  if (!data.ok()) co_return core::Outcome<EggSearchPage>::fromError(data.error());
  co_return core::Outcome<EggSearchPage>::success(EggSearchPage::fromJson(data.value()));
}

core::Task<core::Outcome<EggInstallResult>>
EggMarketService::install(QString eggId, qint64 version, QString idempotencyKey,
                          QString installMode, QString targetAgentId, QString executorAgentId) {
  co_await core::bindTo(this);
  // Texts are trimmed here, so callers may pass raw input. The idempotency key is the caller's,
  // which lets it repeat one key over several posts.
  http::JsonBody body{{"egg_id", eggId.trimmed().toStdString()},
                      {"version", version},
                      {"idempotency_key", idempotencyKey.trimmed().toStdString()},
                      {"install_mode", installMode.trimmed().toStdString()}};
  if (!targetAgentId.trimmed().isEmpty())
    body["target_agent_id"] = targetAgentId.trimmed().toStdString();
  if (!executorAgentId.trimmed().isEmpty())
    body["executor_agent_id"] = executorAgentId.trimmed().toStdString();
  core::Task<http::HttpResult> sent =
      client_->post(QStringLiteral("/eggs/install"), std::move(body));
  const http::HttpResult result = co_await sent;
  if (!result.ok()) co_return core::Outcome<EggInstallResult>::failure(result.error().message);
  const core::Outcome<Json> data = unwrapData(result.response().data);
  if (!data.ok()) co_return core::Outcome<EggInstallResult>::fromError(data.error());
  co_return core::Outcome<EggInstallResult>::success(EggInstallResult::fromJson(data.value()));
}

} // namespace yorb::agents
