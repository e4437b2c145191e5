#pragma once

// The small records that single agent requests return besides Agent: connection logs and IP rules
// of an agent-API agent, the install guides of agent clients, the voice model catalogue and the
// agent's scopes. Each reader is strict only where the reply would otherwise be misread.

#include "core/json/JsonReaders.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::agents {

// None for null, blank or unparsable text; else the ISO-8601 date-time in local time.
std::optional<QDateTime> parseLocalDateTime(const json::Json& value);

struct AgentConnectionLog {
  QString clientType;
  QString clientIp;
  QString ipLocation;
  bool geoChanged = false;
  std::optional<QDateTime> connectedAt;
  std::optional<QDateTime> disconnectedAt; // none while the connection is open

  static AgentConnectionLog fromJson(const json::Json& object);
  bool operator==(const AgentConnectionLog&) const = default;
};

struct AgentIpRule {
  QString id;
  QString ruleType; // "ban"
  QString ipCidr;
  QString remark;

  static AgentIpRule fromJson(const json::Json& object);
  bool operator==(const AgentIpRule&) const = default;
};

// The object elements of `data`.`items`, other elements skipped; no `items` is an empty list, an
// `items` that is not a list (or a `data` that is neither an object nor null) fails the reply.
template <class T> json::ReadResult<QList<T>> itemsFromData(const json::Json& data) {
  using Result = json::ReadResult<QList<T>>;
  if (!data.is_null() && !data.is_object())
    return Result::failure(QStringLiteral("data expects a map, got ") + json::typeName(data));
  const json::Json& items = json::field(data, "items");
  QList<T> out;
  if (items.is_null()) return Result::success(out);
  if (!items.is_array())
    return Result::failure(QStringLiteral("items expects a list, got ") + json::typeName(items));
  for (const json::Json& item : items)
    if (item.is_object()) out.append(T::fromJson(item));
  return Result::success(std::move(out));
}

struct AgentInstallTypeOption {
  QString type;
  QString label;
  QString intro;
  QString contentMode = QStringLiteral("text"); // "link" (any case) is a link guide
  QString contentTemplate;                      // untrimmed
  QString linkLabel;
  QString linkUrl;
  QString copyTemplate; // untrimmed

  bool operator==(const AgentInstallTypeOption&) const = default;
};

struct AgentSetupGuide {
  QString defaultType;
  QList<AgentInstallTypeOption> options;

  // `data` must be an object, its `list` (when present) a list of objects.
  static json::ReadResult<AgentSetupGuide> fromJson(const json::Json& data);
  bool operator==(const AgentSetupGuide&) const = default;
};

// Install-type ids compare trimmed and lower-cased.
QString normalizeInstallType(const QString& type);

struct VoiceOption {
  QString id;
  QString label;
  bool operator==(const VoiceOption&) const = default;
};

struct VoiceModel {
  QString id;
  QString label;
  QString provider;
  QString model;
  QString endpoint;
  QList<VoiceOption> voices;

  // Every element of `voices` must be an object.
  static json::ReadResult<VoiceModel> fromJson(const json::Json& object);
  // `data`.`list`; a null `data` or `list` is an empty catalogue.
  static json::ReadResult<QList<VoiceModel>> listFromData(const json::Json& data);
  bool operator==(const VoiceModel&) const = default;
};

struct AgentScopes {
  QStringList scopes;          // granted
  QStringList availableScopes; // offered by the service

  // Never fails: a `data` that is not a map gives two empty lists.
  static AgentScopes fromJson(const json::Json& data);
  bool operator==(const AgentScopes&) const = default;
};

} // namespace yorb::agents
