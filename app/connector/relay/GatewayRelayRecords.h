#pragma once

// The relay gateway's records as the service sends them. Every text field takes the text form of
// its JSON value (a number 12.5 reads "12.5"); a missing key or null gives the default.

#include "core/http/HttpTypes.h"

#include <QList>
#include <QPair>
#include <QString>

namespace yorb::connector {

using OrderedJson = nlohmann::ordered_json;

struct GatewayAgent {
  QString agentId;
  QString agentName;
  QString clientType;
  bool supported = false; // only the JSON boolean true
  QString relayModel;

  static GatewayAgent fromJson(const http::Json& value);
};

struct GatewayModel {
  QString provider;
  QString model;
  QString inputPricePerM = QStringLiteral("0");
  QString outputPricePerM = QStringLiteral("0");

  static GatewayModel fromJson(const http::Json& value);
};

// The client model names a client asks for, each with the gateway model that serves it, in the
// reply's order.
using GatewayModelMap = QList<QPair<QString, QString>>;

struct GatewayRelaySettings {
  QString defaultModel;
  GatewayModelMap modelMap;

  // Read from an order-keeping parse, since the map's order is the reply's.
  static GatewayRelaySettings fromJson(const OrderedJson& value);
  bool operator==(const GatewayRelaySettings&) const = default;
};

struct GatewayWallet {
  QString balance = QStringLiteral("0");

  static GatewayWallet fromJson(const http::Json& value);
};

struct GatewayTopup {
  QString creditedAmount = QStringLiteral("0");
  QString paymentChannel; // empty: an administrator's credit
  QString createdAt;

  static GatewayTopup fromJson(const http::Json& value);
};

struct GatewayLedgerEntry {
  QString provider;
  QString model;
  QString cost = QStringLiteral("0");
  QString status; // "failed" marks a failed call
  QString createdAt;

  static GatewayLedgerEntry fromJson(const http::Json& value);
};

// A secret: never logged nor shown, handed only to the local connector.
struct GatewayRelayCredential {
  QString virtualKey;
  QString anthropicBaseUrl;
  QString openaiBaseUrl;

  static GatewayRelayCredential fromJson(const http::Json& value);
};

struct GatewayTopupOrder {
  QString payUrl;

  static GatewayTopupOrder fromJson(const http::Json& value);
};

// The value of `key` in its text form when the key is there and not null, else `fallback`.
QString gatewayText(const http::Json& object, const char* key, const QString& fallback = {});

// The map as the service takes it: an object of text values, in the map's order.
OrderedJson modelMapJson(const GatewayModelMap& map);

} // namespace yorb::connector
