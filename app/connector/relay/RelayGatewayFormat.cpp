/*
 * Holds the relay pages' rules as plain functions that keep no state between calls. Model names
 * fall into groups by prefix, and the two map edits work on a copy of the map, so a caller can
 * send the new map before it replaces its own. The price line looks a model up by name and formats
 * its two prices, while the payment channel table supplies the currency named in the amount
 * check's message.
 */
#include "connector/relay/RelayGatewayFormat.h"

#include "core/i18n/Translations.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace yorb::connector {

QString formatRelayPrice(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return text;
  // Six decimals guarantee a point, which stops the loop before it reaches zeros of the whole
  // part: "100" becomes "100.000000", then "100.", then "100", and "2.50" ends as "2.5".
  QString fixed = QString::number(value, 'f', 6);
  while (fixed.endsWith(u'0'))
    fixed.chop(1);
  if (fixed.endsWith(u'.')) fixed.chop(1);
  // "-0" from a tiny negative price reads as 0 too.
  if (fixed.isEmpty() || fixed == u"-0") return QStringLiteral("0");
  return fixed;
}

RelayModelGroup relayModelGroup(const QString& clientModel) {
  const QString name = clientModel.toLower();
  if (name.startsWith(u"claude")) return RelayModelGroup::claude;
  // The match is by prefix, so "o3-mini" is codex while "o4-mini" falls through to other.
  if (name.startsWith(u"gpt") || name.startsWith(u"o1") || name.startsWith(u"o3"))
    return RelayModelGroup::codex;
  return RelayModelGroup::other;
}

QString relayModelGroupLabel(RelayModelGroup group) {
  switch (group) {
  case RelayModelGroup::claude:
    return QStringLiteral("Claude");
  case RelayModelGroup::codex:
    return QStringLiteral("Codex");
  case RelayModelGroup::other:
    break;
  }
  return i18n::tr(u"gateway_relay_group_other");
}

QList<RelayMapGroup> groupModelMap(const GatewayModelMap& map) {
  QList<RelayMapGroup> groups;
  for (RelayModelGroup group :
       {RelayModelGroup::claude, RelayModelGroup::codex, RelayModelGroup::other}) {
    RelayMapGroup entries{group, {}};
    // relayModelGroup gives one group per name, so an entry lands in exactly one of the three
    // passes.
    for (const auto& entry : map)
      if (relayModelGroup(entry.first) == group) entries.entries.append(entry);
    if (!entries.entries.isEmpty()) groups.append(std::move(entries));
  }
  return groups;
}

GatewayModelMap withMapping(GatewayModelMap map, const QString& client, const QString& target) {
  for (auto& entry : map) {
    if (entry.first == client) {
      entry.second = target;
      return map;
    }
  }
  // Names compare with their case here, so "GPT-5" and "gpt-5" become two entries although both
  // belong to the codex group.
  map.append({client, target});
  return map;
}

GatewayModelMap withoutMapping(GatewayModelMap map, const QString& client) {
  map.removeIf([&client](const auto& entry) { return entry.first == client; });
  return map;
}

const GatewayModel* findRelayModel(const QList<GatewayModel>& models, const QString& name) {
  // The result points into the caller's list and holds only while that list is alive and
  // unchanged.
  for (const GatewayModel& model : models)
    if (model.model == name) return &model;
  return nullptr;
}

QString relayPriceLine(const QList<GatewayModel>& models, const QString& name) {
  const GatewayModel* model = findRelayModel(models, name);
  if (!model) return i18n::tr(u"gateway_relay_model_unavailable");
  return i18n::tr(u"gateway_relay_price",
                  {{QStringLiteral("input"), formatRelayPrice(model->inputPricePerM)},
                   {QStringLiteral("output"), formatRelayPrice(model->outputPricePerM)}});
}

const std::array<RelaySuggestionGroup, 2>& relaySuggestions() {
  static const std::array<RelaySuggestionGroup, 2> groups{{
      {"Claude", {"claude-opus-4-8", "claude-sonnet-4-5", "claude-haiku-4-5"}},
      {"Codex", {"gpt-5", "gpt-5-codex", "o3"}},
  }};
  return groups;
}

const std::array<PaymentChannel, 2>& paymentChannels() {
  // TopupFormState keeps its choice as an index into this array, so reordering the entries changes
  // which channel is preselected.
  static const std::array<PaymentChannel, 2> channels{{
      {"alipay", YORB_TR_KEY("gateway_relay_channel_alipay"), "CNY", u"\u00a5"},
      {"paypal", YORB_TR_KEY("gateway_relay_channel_paypal"), "USD", u"$"},
  }};
  return channels;
}

std::optional<QString> topupAmountError(const QString& trimmed, const PaymentChannel& channel) {
  // "12" and "0.50" match; "12.", ".5", "-3" and "1e5" do not.
  static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
  const QString invalid = i18n::tr(u"gateway_relay_invalid_amount");
  if (!pattern.match(trimmed).hasMatch()) return invalid;
  // Digits with at most two decimals compare exactly enough as a double; a run of digits too long
  // for one is far above the limit.
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  // The limit stands here as a number and in kTopupMaxAmount as the text shown, so both must
  // change together. 100000 itself passes, 100000.01 does not.
  const bool tooLarge = !ok || !std::isfinite(value) || value > 100000.0;
  // Catches "0" and "0.00", which satisfy the pattern.
  if (!tooLarge && !(value > 0)) return invalid;
  if (tooLarge)
    return i18n::tr(u"gateway_relay_amount_too_large",
                    {{QStringLiteral("max"), QString::fromLatin1(kTopupMaxAmount)},
                     {QStringLiteral("currency"), QString::fromLatin1(channel.currency)}});
  return std::nullopt;
}

bool isOpenablePayUrl(const QString& url) {
  // A text without a scheme can still parse as a valid relative URL; the scheme comparison below
  // is what refuses it.
  const QUrl parsed(url, QUrl::StrictMode);
  if (url.isEmpty() || !parsed.isValid()) return false;
  const QString scheme = parsed.scheme().toLower();
  return scheme == u"https" || scheme == u"http";
}

} // namespace yorb::connector
