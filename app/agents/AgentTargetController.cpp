/*
 * Turns loosely typed route arguments into an agent's id, name and provider type, and closes the
 * page when no id was given. readArguments runs first and fills the observables;
 * resolveAgentTarget then asks the service for what is still unknown. Numbers and texts pass
 * through a JSON value, so route arguments follow the same lenient integer rules as service
 * replies.
 */
#include "agents/AgentTargetController.h"

#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

#include <QMetaType>
#include <QVariantMap>

namespace yorb::agents {

namespace {

// A route argument as the JSON value it would be on the wire; containers and other types are
// null, which the lenient readers take as absent.
json::Json argumentJson(const QVariant& value) {
  // Signed and unsigned types are kept apart so that large unsigned values do not turn negative.
  // Fractions stay doubles, and the lenient reader truncates them: 2.9 becomes 2.
  switch (value.metaType().id()) {
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::Int:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Short:
    return value.toLongLong();
  case QMetaType::UInt:
  case QMetaType::ULong:
  case QMetaType::ULongLong:
  case QMetaType::UShort:
    return value.toULongLong();
  case QMetaType::Double:
  case QMetaType::Float:
    return value.toDouble();
  case QMetaType::QString:
  case QMetaType::QByteArray:
    return value.toString().toStdString();
  default:
    return nullptr;
  }
}

QString argumentText(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QLatin1String(key));
  // A missing key gives an invalid QVariant, which is null too, so absent and null arguments both
  // read as empty text.
  if (value.isNull()) return {};
  return text::trimmed(value.toString());
}

} // namespace

qint64 parseIntLoose(const QVariant& value) {
  return json::parseIntLoose(argumentJson(value));
}

void AgentTargetController::readArguments(const QVariant& arguments, const QString& invalidKey) {
  QVariantMap map;
  if (arguments.metaType() == QMetaType::fromType<QVariantMap>())
    map = arguments.toMap();
  else if (arguments.metaType() == QMetaType::fromType<QVariantHash>()) {
    const QVariantHash hash = arguments.toHash();
    for (auto it = hash.begin(); it != hash.end(); ++it)
      map.insert(it.key(), it.value());
  }
  // Arguments of any other type leave the map empty, so the id comes out empty and the page takes
  // the closing path below.
  agentId = argumentText(map, "agent_id");
  agentName = argumentText(map, "agent_name");
  providerType = parseIntLoose(map.value(QStringLiteral("provider_type")));
  if (!agentId.value().isEmpty()) return;
  toast(i18n::tr(invalidKey), true);
  // The toast is already requested at this point, so the user learns the reason before the page
  // goes.
  core::Task<void> closing = closeSoon();
}

core::Task<void> AgentTargetController::closeSoon() {
  co_await core::bindTo(this);
  // The route is still building its page; it closes on the next turn of the event loop.
  co_await core::delay(0);
  if (closeWithResult) closeWithResult(QVariant());
}

core::Task<void> AgentTargetController::resolveAgentTarget() {
  co_await core::bindTo(this);
  const QString id = agentId.value();
  // A provider type passed by the opener is trusted and costs no request; 0 stands for unknown.
  if (id.isEmpty() || providerType.value() != 0 || !agents_) co_return;
  core::Task<std::optional<Agent>> fetching = agents_->getAgent(id);
  const std::optional<Agent> record = co_await std::move(fetching);
  if (!record) co_return;
  providerType = record->providerType;
  // A name from the route wins over the record's, even if the two differ. The check comes after
  // the wait, so a name set meanwhile is kept as well.
  if (agentName.value().isEmpty()) agentName = text::trimmed(record->agentName);
}

} // namespace yorb::agents
