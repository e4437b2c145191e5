#pragma once

// The pure rules of the relay gateway pages: price display, the model map's groups, the payment
// channels and the top-up amount rule.

#include "connector/relay/GatewayRelayRecords.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace yorb::connector {

// A price as shown: fixed-point with 6 decimals, trailing zeros and a bare point removed; a text
// that is no number stays as it is.
QString formatRelayPrice(const QString& text);

enum class RelayModelGroup { claude, codex, other };

// By the client model name, lower-cased: "claude…" is Claude; "gpt…", "o1…", "o3…" are Codex.
RelayModelGroup relayModelGroup(const QString& clientModel);
// "Claude", "Codex", or the translated "other".
QString relayModelGroupLabel(RelayModelGroup group);

struct RelayMapGroup {
  RelayModelGroup group;
  GatewayModelMap entries;
};
// The map's non-empty groups in the order Claude, Codex, other; entries keep the map's order.
QList<RelayMapGroup> groupModelMap(const GatewayModelMap& map);

// Sets client -> target: an existing entry of that client name keeps its place.
GatewayModelMap withMapping(GatewayModelMap map, const QString& client, const QString& target);
GatewayModelMap withoutMapping(GatewayModelMap map, const QString& client);

// The first model of that exact name.
const GatewayModel* findRelayModel(const QList<GatewayModel>& models, const QString& name);
// gateway_relay_price of the model, or gateway_relay_model_unavailable.
QString relayPriceLine(const QList<GatewayModel>& models, const QString& name);

struct RelaySuggestionGroup {
  const char* label;
  std::array<const char*, 3> models;
};
// The add-mapping dialog's fixed chips, Claude first.
const std::array<RelaySuggestionGroup, 2>& relaySuggestions();

struct PaymentChannel {
  const char* id;
  QString labelKey;
  const char* currency;
  const char16_t* symbol;
};
// "alipay" (CNY) first, preselected; then "paypal" (USD).
const std::array<PaymentChannel, 2>& paymentChannels();

inline constexpr const char* kTopupMaxAmount = "100000";

// The amount rule: what is wrong with a trimmed amount text for the channel's currency (the
// translated toast), or none when it may be sent.
std::optional<QString> topupAmountError(const QString& trimmed, const PaymentChannel& channel);

// Why a pay URL is not opened (gateway_relay_pay_url_invalid), or none: only http and https.
bool isOpenablePayUrl(const QString& url);

} // namespace yorb::connector
