/*
 * Sends the gateway's HTTP requests as coroutines and turns accepted replies into records. Nearly
 * all operations build their options, await call(), which reduces every kind of failure to none,
 * and then read the reply's `data`. Reissuing a credential talks to the client directly, because
 * it needs the body of a refused reply for its error message. The client has to be bound to the
 * authentication service once before requests are made, which ensureRegistered does when it
 * creates the service and finds an AuthService.
 */
#include "connector/relay/GatewayRelayService.h"

#include "auth/AuthService.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"

namespace yorb::connector {

namespace {

using http::Json;

// Only page 1 is requested, so the top-up and ledger lists ask for 20 entries and do not go on to
// later pages.
QList<QPair<QString, QString>> firstPage() {
  return {{QStringLiteral("page"), QStringLiteral("1")},
          {QStringLiteral("page_size"), QString::number(GatewayRelayService::kPageSize)}};
}

// The objects of `items`, in order; anything that is not a list gives none.
template <class T> QList<T> readItems(const Json& items) {
  QList<T> out;
  if (!items.is_array()) return out;
  for (const Json& item : items)
    if (item.is_object()) out.append(T::fromJson(item));
  return out;
}

// The result is a reference that can point into the response, so callers keep the reply in a local
// for as long as they read from it.
const Json& dataOf(const http::HttpResponse& response) {
  return json::field(response.data, "data");
}

// The non-empty `msg` of a reply body that is an object.
std::optional<QString> bodyMessage(const http::HttpResponse* response) {
  if (!response || !response->data.is_object()) return std::nullopt;
  const Json& msg = json::field(response->data, "msg");
  if (msg.is_null()) return std::nullopt;
  const QString text = json::textForm(msg);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

} // namespace

bool gatewayReplyAccepted(const http::HttpResponse& response) {
  if (response.statusCode != 200 || !response.data.is_object()) return false;
  const Json& code = json::field(response.data, "code");
  if (code.is_number_integer() || code.is_number_unsigned()) return code.get<qint64>() == 0;
  if (code.is_number_float()) return code.get<double>() == 0.0;
  return false;
}

// The client is a QObject child of the service, so it is destroyed with it and client_ needs no
// delete.
GatewayRelayService::GatewayRelayService(QObject* parent)
    : QObject(parent),
      client_(new http::HttpClient(http::HttpClientOptions::serviceDefaults(), this)) {}

GatewayRelayService* GatewayRelayService::ensureRegistered() {
  return ensureRegistered(core::ServiceRegistry::instance());
}

// A repeated call returns the registered service early and does not bind its client again. The
// AuthService must therefore be in the registry before the first call, or the binding has to be
// made through bindAuth.
GatewayRelayService* GatewayRelayService::ensureRegistered(core::ServiceRegistry& registry) {
  if (auto* found = registry.find<GatewayRelayService>()) return found;
  core::PutOptions options;
  options.permanent = true;
  auto* service =
      registry.put<GatewayRelayService>(std::make_unique<GatewayRelayService>(), options);
  // The region's base URL, the locale header and the bearer token with its refresh.
  if (auto* auth = registry.find<auth::AuthService>()) auth->bindHttpClient(service->client_);
  return service;
}

// An empty function is skipped, since calling it would throw. Returning the service lets the call
// be chained.
GatewayRelayService*
GatewayRelayService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
  return this;
}

// Only the id is encoded; `leaf` is appended as it stands and should be a fixed name. The id "a/b"
// with the leaf "provider" gives "/gateway/agents/a%2Fb/provider".
QString GatewayRelayService::agentPath(const QString& agentId, const QString& leaf) {
  return QStringLiteral("/gateway/agents/") + http::pathSegment(agentId) + u'/' + leaf;
}

// Hands back the whole response, from which callers take `data` themselves. A transport failure,
// another status and a non-zero `code` all become none, so the cause is lost here. ok() is tested
// first because response() is only read from a successful result.
core::Task<std::optional<http::HttpResponse>>
GatewayRelayService::call(http::HttpRequestOptions options) {
  http::HttpResult result = co_await client_->request(std::move(options));
  if (!result.ok() || !gatewayReplyAccepted(result.response())) co_return std::nullopt;
  co_return std::move(result.response());
}

// An empty list can mean a refused request as well as no agents; the caller cannot tell them
// apart.
core::Task<QList<GatewayAgent>> GatewayRelayService::listAgents() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/gateway/agents");
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  if (!reply) co_return {};
  co_return readItems<GatewayAgent>(json::field(dataOf(*reply), "items"));
}

core::Task<std::optional<GatewayRelaySettings>> GatewayRelayService::getRelaySettings() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/gateway/relay-settings");
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  // This first check uses the plain parse, so a reply without a `data` object is turned away
  // before the bytes are parsed a second time.
  if (!reply || !dataOf(*reply).is_object()) co_return std::nullopt;
  // Parsed again keeping key order: the model map's order is the reply's.
  const OrderedJson body =
      OrderedJson::parse(reply->bytes.cbegin(), reply->bytes.cend(), nullptr, false);
  // With exceptions turned off, a failed parse shows only as a discarded value, which must be
  // caught before find is used.
  if (body.is_discarded() || !body.is_object()) co_return std::nullopt;
  const auto data = body.find("data");
  if (data == body.end() || !data->is_object()) co_return std::nullopt;
  co_return GatewayRelaySettings::fromJson(*data);
}

core::Task<QList<GatewayModel>> GatewayRelayService::listModels() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/gateway/models");
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  if (!reply) co_return {};
  co_return readItems<GatewayModel>(json::field(dataOf(*reply), "items"));
}

core::Task<QList<GatewayTopup>> GatewayRelayService::listTopups() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/gateway/wallet/topups");
  options.query = firstPage();
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  if (!reply) co_return {};
  co_return readItems<GatewayTopup>(json::field(dataOf(*reply), "items"));
}

core::Task<QList<GatewayLedgerEntry>> GatewayRelayService::listLedger() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/gateway/wallet/ledger");
  options.query = firstPage();
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  if (!reply) co_return {};
  co_return readItems<GatewayLedgerEntry>(json::field(dataOf(*reply), "items"));
}

core::Task<std::optional<GatewayWallet>> GatewayRelayService::getWallet() {
  http::HttpRequestOptions options;
  options.path = QStringLiteral("/gateway/wallet");
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  if (!reply) co_return std::nullopt;
  const Json& wallet = json::field(dataOf(*reply), "wallet");
  // A reply without a wallet object gives none, not a wallet with the default balance "0", so a
  // missing wallet is not shown as an empty one.
  if (!wallet.is_object()) co_return std::nullopt;
  co_return GatewayWallet::fromJson(wallet);
}

// Both parameters are taken by value because they are read after the first co_await, when a
// reference to a caller's temporary could already dangle. The coroutine also writes
// lastCredentialError_ after the request, so it is bound to this object before it touches any
// member.
core::Task<std::optional<GatewayRelayCredential>>
GatewayRelayService::reissueRelayCredential(QString agentId, QString model) {
  co_await core::bindTo(this);
  lastCredentialError_.reset();
  http::HttpRequestOptions options;
  options.method = "POST";
  options.path = agentPath(agentId, QStringLiteral("relay-credential"));
  http::JsonBody body = http::JsonBody::object();
  // Without a model the key is left out, and the body is still sent as an empty object.
  if (!model.isEmpty()) body["model"] = model.toStdString();
  options.body = std::move(body);
  http::HttpResult result = co_await client_->request(std::move(options));
  if (result.ok() && gatewayReplyAccepted(result.response())) {
    const Json& data = dataOf(result.response());
    // An accepted reply whose `data` is not an object falls through and is handled like a refusal,
    // so its `msg`, if it has one, becomes the last error.
    if (data.is_object()) co_return GatewayRelayCredential::fromJson(data);
  }
  // The key itself is never logged; only that the request was refused.
  lastCredentialError_ = bodyMessage(result.anyResponse());
  core::writeLog(QStringLiteral("[GatewayRelay] relay credential refused"));
  co_return std::nullopt;
}

// Both settings go out on every save, even when empty: an empty default model is sent as "" and an
// empty map as {}. A caller changing one of them must pass the current value of the other.
core::Task<bool> GatewayRelayService::saveRelaySettings(QString defaultModel,
                                                        GatewayModelMap modelMap) {
  http::HttpRequestOptions options;
  options.method = "PUT";
  options.path = QStringLiteral("/gateway/relay-settings");
  http::JsonBody body = http::JsonBody::object();
  body["default_model"] = defaultModel.toStdString();
  body["model_map"] = modelMapJson(modelMap);
  options.body = std::move(body);
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  co_return reply.has_value();
}

// The request carries no body; the agent is named by the path alone, and only acceptance of the
// reply counts.
core::Task<bool> GatewayRelayService::setAgentProvider(QString agentId) {
  http::HttpRequestOptions options;
  options.method = "POST";
  options.path = agentPath(agentId, QStringLiteral("provider"));
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  co_return reply.has_value();
}

// The amount travels as a JSON string, so "12.50" keeps its digits and is not rounded through a
// floating-point number. A returned order can still have an empty payUrl, because a `data` object
// without `pay_url` is read as one.
core::Task<std::optional<GatewayTopupOrder>>
GatewayRelayService::createTopup(QString amount, QString channel, QString currency) {
  http::HttpRequestOptions options;
  options.method = "POST";
  options.path = QStringLiteral("/gateway/wallet/topup");
  http::JsonBody body = http::JsonBody::object();
  body["amount"] = amount.toStdString();
  body["currency"] = currency.toStdString();
  body["channel"] = channel.toStdString();
  options.body = std::move(body);
  const std::optional<http::HttpResponse> reply = co_await call(std::move(options));
  if (!reply) co_return std::nullopt;
  const Json& data = dataOf(*reply);
  if (!data.is_object()) co_return std::nullopt;
  co_return GatewayTopupOrder::fromJson(data);
}

} // namespace yorb::connector
