/*
 * Builds the small agent records from the JSON of service replies. Two degrees of strictness
 * apply: logs, IP rules and scopes are read field by field and cannot fail, while guides and voice
 * models return a failure that names the JSON type found when a map or list is something else. A
 * failure ends the reading at once, so no partly read guide or catalogue is handed out.
 */
#include "agents/AgentOperationRecords.h"

#include "core/text/TextTrim.h"

namespace yorb::agents {

namespace {

using json::field;
using json::Json;
using json::trimmedOrEmpty;

// Replaces only null by `absent`. Other values are not trimmed here, which keeps the line breaks
// and indentation of templates.
QString textFormOr(const Json& value, const QString& absent) {
  return value.is_null() ? absent : json::textForm(value);
}

AgentInstallTypeOption installOptionFrom(const Json& o) {
  AgentInstallTypeOption option;
  option.type = trimmedOrEmpty(field(o, "type"));
  option.label = trimmedOrEmpty(field(o, "label"));
  option.intro = trimmedOrEmpty(field(o, "intro"));
  // The default applies to null only. A blank mode stays blank, which isLinkGuide still treats as
  // a text guide.
  option.contentMode = text::trimmed(textFormOr(field(o, "content_mode"), QStringLiteral("text")));
  option.contentTemplate = textFormOr(field(o, "content_template"), {});
  option.linkLabel = trimmedOrEmpty(field(o, "link_label"));
  option.linkUrl = trimmedOrEmpty(field(o, "link_url"));
  option.copyTemplate = textFormOr(field(o, "copy_template"), {});
  return option;
}

// Anything but a list gives an empty result, and blank elements are dropped; order and duplicates
// stay.
QStringList trimmedTexts(const Json& list) {
  QStringList out;
  if (!list.is_array()) return out;
  for (const Json& item : list) {
    const QString text = trimmedOrEmpty(item);
    if (!text.isEmpty()) out << text;
  }
  return out;
}

} // namespace

std::optional<QDateTime> parseLocalDateTime(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const QString text = trimmedOrEmpty(value);
  if (text.isEmpty()) return std::nullopt;
  // Text with an offset is converted on return: "T10:00:00Z" becomes 12:00 on a machine at UTC+2.
  // Text without an offset is already read as local time and keeps its clock value.
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toLocalTime();
}

AgentConnectionLog AgentConnectionLog::fromJson(const Json& o) {
  AgentConnectionLog log;
  log.clientType = trimmedOrEmpty(field(o, "client_type"));
  log.clientIp = trimmedOrEmpty(field(o, "client_ip"));
  log.ipLocation = trimmedOrEmpty(field(o, "ip_location"));
  const Json& geo = field(o, "geo_changed");
  // Only a JSON true counts; 1 or "true" reads as false. The type test must come first, so that
  // get sees a boolean.
  log.geoChanged = geo.is_boolean() && geo.get<bool>();
  log.connectedAt = parseLocalDateTime(field(o, "connected_at"));
  log.disconnectedAt = parseLocalDateTime(field(o, "disconnected_at"));
  return log;
}

AgentIpRule AgentIpRule::fromJson(const Json& o) {
  // Filled by position: the order must match the fields of the struct. All four are strings, so a
  // swap would still compile.
  return AgentIpRule{trimmedOrEmpty(field(o, "id")), trimmedOrEmpty(field(o, "rule_type")),
                     trimmedOrEmpty(field(o, "ip_cidr")), trimmedOrEmpty(field(o, "remark"))};
}

json::ReadResult<AgentSetupGuide> AgentSetupGuide::fromJson(const Json& data) {
  using Result = json::ReadResult<AgentSetupGuide>;
  // Null is refused here, unlike in VoiceModel::listFromData, where it stands for an empty
  // catalogue.
  if (!data.is_object())
    return Result::failure(QStringLiteral("AgentSetupGuide expects a map, got ") +
                           json::typeName(data));
  AgentSetupGuide guide;
  guide.defaultType = trimmedOrEmpty(field(data, "default_type"));
  const Json& list = field(data, "list");
  if (!list.is_null() && !list.is_array())
    return Result::failure(QStringLiteral("AgentSetupGuide.list expects a list, got ") +
                           json::typeName(list));
  if (list.is_array()) {
    for (const Json& item : list) {
      // One element that is not an object fails the whole guide, whereas itemsFromData skips such
      // elements.
      if (!item.is_object())
        return Result::failure(QStringLiteral("AgentInstallTypeOption expects a map, got ") +
                               json::typeName(item));
      guide.options.append(installOptionFrom(item));
    }
  }
  return Result::success(std::move(guide));
}

// currentInstallOption applies this to both sides of its comparison. The reader above only trims,
// so an option's stored type keeps its case.
QString normalizeInstallType(const QString& type) {
  return text::trimmed(type).toLower();
}

json::ReadResult<VoiceModel> VoiceModel::fromJson(const Json& o) {
  using Result = json::ReadResult<VoiceModel>;
  if (!o.is_object())
    return Result::failure(QStringLiteral("VoiceModel expects a map, got ") + json::typeName(o));
  VoiceModel model;
  model.id = trimmedOrEmpty(field(o, "id"));
  model.label = trimmedOrEmpty(field(o, "label"));
  model.provider = trimmedOrEmpty(field(o, "provider"));
  model.model = trimmedOrEmpty(field(o, "model"));
  model.endpoint = trimmedOrEmpty(field(o, "endpoint"));
  const Json& voices = field(o, "voices");
  if (!voices.is_null() && !voices.is_array())
    return Result::failure(QStringLiteral("VoiceModel.voices expects a list, got ") +
                           json::typeName(voices));
  // A null `voices` skips this block and leaves a model without voices, which is still a success.
  if (voices.is_array()) {
    for (const Json& v : voices) {
      if (!v.is_object())
        return Result::failure(QStringLiteral("VoiceOption expects a map, got ") +
                               json::typeName(v));
      model.voices.append(
          VoiceOption{trimmedOrEmpty(field(v, "id")), trimmedOrEmpty(field(v, "label"))});
    }
  }
  return Result::success(std::move(model));
}

json::ReadResult<QList<VoiceModel>> VoiceModel::listFromData(const Json& data) {
  using Result = json::ReadResult<QList<VoiceModel>>;
  // A null `data` passes this check and ends as the empty list returned for a null `list` below.
  if (!data.is_null() && !data.is_object())
    return Result::failure(QStringLiteral("data expects a map, got ") + json::typeName(data));
  const Json& list = field(data, "list");
  QList<VoiceModel> out;
  if (list.is_null()) return Result::success(out);
  if (!list.is_array())
    return Result::failure(QStringLiteral("list expects a list, got ") + json::typeName(list));
  for (const Json& item : list) {
    auto model = fromJson(item);
    // The first malformed model fails the whole catalogue and passes its own message on.
    if (!model.ok()) return Result::failure(model.error);
    out.append(std::move(*model.value));
  }
  return Result::success(std::move(out));
}

AgentScopes AgentScopes::fromJson(const Json& data) {
  return AgentScopes{trimmedTexts(field(data, "scopes")),
                     trimmedTexts(field(data, "available_scopes"))};
}

} // namespace yorb::agents
