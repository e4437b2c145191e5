/*
 * Turns parsed gateway replies into plain value records, and a model map back into JSON. Text
 * fields of the plain records are read through gatewayText, so a reply with missing keys still
 * gives a whole record holding defaults. The relay settings take another path: they come from an
 * order-keeping document, whose strings are read directly and whose other values are parsed again
 * to reach the same text form. Nothing here reports an error or checks that the reply was
 * accepted; that is left to the caller.
 */
#include "connector/relay/GatewayRelayRecords.h"

#include "core/json/JsonReaders.h"

namespace yorb::connector {

namespace {

// OrderedJson and http::Json are distinct types, so a non-string value is dumped and parsed again
// before json::textForm can take it. The replace handler substitutes invalid UTF-8 where the dump
// would otherwise throw, and the last false turns a parse failure into a discarded value, not an
// exception.
QString orderedTextForm(const OrderedJson& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Numbers and the rest read as the plain reader reads them.
  return json::textForm(http::Json::parse(
      value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace), nullptr, false));
}

} // namespace

QString gatewayText(const http::Json& object, const char* key, const QString& fallback) {
  const http::Json& value = json::field(object, key);
  if (value.is_null()) return fallback;
  return json::textForm(value);
}

GatewayAgent GatewayAgent::fromJson(const http::Json& value) {
  GatewayAgent agent;
  agent.agentId = gatewayText(value, "agent_id");
  agent.agentName = gatewayText(value, "agent_name");
  agent.clientType = gatewayText(value, "client_type");
  const http::Json& supported = json::field(value, "supported");
  // The type is tested first because get<bool> throws on other types; 1 or "true" therefore reads
  // as unsupported.
  agent.supported = supported.is_boolean() && supported.get<bool>();
  agent.relayModel = gatewayText(value, "relay_model");
  return agent;
}

GatewayModel GatewayModel::fromJson(const http::Json& value) {
  GatewayModel model;
  model.provider = gatewayText(value, "provider");
  model.model = gatewayText(value, "model");
  model.inputPricePerM = gatewayText(value, "input_price_per_m", QStringLiteral("0"));
  model.outputPricePerM = gatewayText(value, "output_price_per_m", QStringLiteral("0"));
  return model;
}

GatewayRelaySettings GatewayRelaySettings::fromJson(const OrderedJson& value) {
  GatewayRelaySettings settings;
  if (!value.is_object()) return settings;
  if (const auto it = value.find("default_model"); it != value.end())
    settings.defaultModel = orderedTextForm(*it);
  const auto map = value.find("model_map");
  if (map == value.end() || !map->is_object()) return settings;
  for (auto it = map->begin(); it != map->end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    const QString target = orderedTextForm(it.value());
    // A pair needs both sides: {"a": null, "b": "m"} keeps only b.
    if (key.isEmpty() || target.isEmpty()) continue;
    settings.modelMap.append({key, target});
  }
  return settings;
}

GatewayWallet GatewayWallet::fromJson(const http::Json& value) {
  GatewayWallet wallet;
  wallet.balance = gatewayText(value, "balance", QStringLiteral("0"));
  return wallet;
}

GatewayTopup GatewayTopup::fromJson(const http::Json& value) {
  GatewayTopup topup;
  topup.creditedAmount = gatewayText(value, "credited_amount", QStringLiteral("0"));
  topup.paymentChannel = gatewayText(value, "payment_channel");
  topup.createdAt = gatewayText(value, "created_at");
  return topup;
}

GatewayLedgerEntry GatewayLedgerEntry::fromJson(const http::Json& value) {
  GatewayLedgerEntry entry;
  entry.provider = gatewayText(value, "provider");
  entry.model = gatewayText(value, "model");
  entry.cost = gatewayText(value, "cost", QStringLiteral("0"));
  entry.status = gatewayText(value, "status");
  entry.createdAt = gatewayText(value, "created_at");
  return entry;
}

GatewayRelayCredential GatewayRelayCredential::fromJson(const http::Json& value) {
  GatewayRelayCredential credential;
  credential.virtualKey = gatewayText(value, "virtual_key");
  credential.anthropicBaseUrl = gatewayText(value, "anthropic_base_url");
  credential.openaiBaseUrl = gatewayText(value, "openai_base_url");
  return credential;
}

GatewayTopupOrder GatewayTopupOrder::fromJson(const http::Json& value) {
  GatewayTopupOrder order;
  order.payUrl = gatewayText(value, "pay_url");
  return order;
}

// Starting from object() makes an empty map go out as {} and not null. A client name listed twice
// keeps its first position but takes its last target: (a, x), (b, y), (a, z) gives {"a": "z", "b":
// "y"}.
OrderedJson modelMapJson(const GatewayModelMap& map) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [client, target] : map)
    out[client.toStdString()] = target.toStdString();
  return out;
}

} // namespace yorb::connector
