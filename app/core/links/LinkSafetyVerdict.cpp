/*
 * Turns the service's JSON reply into a LinkSafetyVerdict and supplies the two fixed verdicts.
 * fromJson reads the four fields through textField and gives up as soon as one has the wrong type,
 * so a caller gets a whole verdict or none.
 */
#include "core/links/LinkSafetyVerdict.h"

namespace yorb::core {

namespace {

// The text of a field: empty when absent or null; none when it holds anything but a text.
std::optional<QString> textField(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return QString();
  if (!it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<LinkSafetyVerdict> LinkSafetyVerdict::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  const std::optional<QString> level = textField(json, "verdict");
  const std::optional<QString> host = textField(json, "canonical_host");
  const std::optional<QString> reason = textField(json, "reason");
  const std::optional<QString> rule = textField(json, "rule_source");
  // An empty text passes here and only nullopt fails: {} reads as a clean verdict, while
  // {"reason": 5} gives none.
  if (!level || !host || !reason || !rule) return std::nullopt;
  LinkSafetyVerdict v;
  const QString word = level->toLower();
  // Other words leave the level at its default: "MALICIOUS" becomes malicious, "unknown" stays
  // clean.
  if (word == u"malicious")
    v.level = LinkVerdictLevel::malicious;
  else if (word == u"suspicious")
    v.level = LinkVerdictLevel::suspicious;
  v.canonicalHost = *host;
  v.reason = *reason;
  v.ruleSource = *rule;
  return v;
}

const LinkSafetyVerdict& LinkSafetyVerdict::cleanVerdict() {
  static const LinkSafetyVerdict clean;
  return clean;
}

LinkSafetyVerdict LinkSafetyVerdict::networkFailure() {
  LinkSafetyVerdict v;
  v.level = LinkVerdictLevel::suspicious;
  v.reason = QStringLiteral("network");
  return v;
}

} // namespace yorb::core
