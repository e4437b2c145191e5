/*
 * Derives a chat's session id from the route that opened it, turns it into the registry tag of its
 * controller, and registers that controller lazily under the tag. Registration and lookup both go
 * through controllerTag, so they agree on the tag for the same route. Each tag derivation leaves a
 * crash-report breadcrumb, and a chat route without an id is reported as an error.
 */
#include "chat/ChatBinding.h"

#include "chat/ChatController.h"
#include "core/log/CrashReporter.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"

#include <QStringList>
#include <QVariantMap>

namespace yorb::chat {

namespace {

bool isMap(const QVariant& value) {
  return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

QString describe(const QVariant& value) {
  if (!value.isValid()) return QStringLiteral("null");
  if (isMap(value)) {
    QStringList pairs;
    // Values are flattened with toString, so a nested map prints as empty text.
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      pairs << it.key() + QStringLiteral(": ") + it.value().toString();
    return u'{' + pairs.join(QStringLiteral(", ")) + u'}';
  }
  return value.toString();
}

QString describe(const QMap<QString, QString>& parameters) {
  QStringList pairs;
  for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
    pairs << it.key() + QStringLiteral(": ") + it.value();
  return u'{' + pairs.join(QStringLiteral(", ")) + u'}';
}

} // namespace

QString ChatBinding::sessionIdOf(const core::RouteInstance& route) {
  // A valid, non-null session_id in the arguments wins over the route parameter; " 42 " becomes
  // "42". A blank argument gives an empty id without a look at the parameters.
  const QVariant argument = isMap(route.arguments)
                                ? route.arguments.toMap().value(QStringLiteral("session_id"))
                                : QVariant();
  const QString raw = argument.isValid() && !argument.isNull()
                          ? argument.toString()
                          : route.parameters.value(QStringLiteral("session_id"));
  return text::trimmed(raw);
}

std::optional<QString> ChatBinding::controllerTag(const core::RouteInstance& route) {
  const QString sessionId = sessionIdOf(route);
  const QString argsType = route.arguments.isValid()
                               ? QString::fromLatin1(route.arguments.typeName())
                               : QStringLiteral("Null");
  core::CrashReporter::current().addBreadcrumb(
      QStringLiteral("chat_binding"),
      QStringLiteral("currentControllerTag rawArgs_type=%1 session_id=%2 route=%3")
          .arg(argsType, sessionId, route.name));
  if (!sessionId.isEmpty()) return chatControllerTag(sessionId);
  // The lookup can also run while another page is current, where a missing id is no error; those
  // routes get nullopt without a report.
  if (route.name.startsWith(QStringLiteral("/chat")))
    core::CrashReporter::current().captureMessage(
        QStringLiteral("ChatBinding: sessionId is EMPTY, route=%1 args=%2 params=%3")
            .arg(route.name, describe(route.arguments), describe(route.parameters)),
        core::CrashReporter::Level::error);
  return std::nullopt;
}

std::optional<QString> ChatBinding::currentControllerTag() {
  const core::Router* router = core::Router::root();
  const core::RouteInstance* route = router ? router->current() : nullptr;
  if (!route) return std::nullopt;
  return controllerTag(*route);
}

void ChatBinding::dependencies(core::ServiceRegistry& registry, const core::RouteInstance& route) {
  // Without an id the controller is registered under the empty tag.
  const QString tag = controllerTag(route).value_or(QString());
  // The controller is built when the page first looks; it reads the route it was opened with.
  registry.lazyPut<ChatController>(
      [&registry, opened = route] {
        ChatController::Environment env;
        env.registry = &registry;
        // Points to the route copy held by the callback, because the caller's reference may be
        // gone by the time the page first looks.
        env.route = &opened;
        return new ChatController(std::move(env));
      },
      core::LazyOptions{tag});
}

} // namespace yorb::chat
