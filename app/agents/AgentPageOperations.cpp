/*
 * Opens a route by name on the root router, packing the parameters into the name as a query
 * string, and waits for the value the route closes with.
 */
#include "agents/AgentPageOperations.h"

#include "core/routes/Router.h"

#include <QStringList>
#include <QUrl>

namespace yorb::agents {

core::Task<QVariant> openNamedRouteOnRoot(QString name, QVariant arguments,
                                          QMap<QString, QString> parameters) {
  core::Router* router = core::Router::root();
  if (!router) co_return QVariant();
  QString target = name;
  if (!parameters.isEmpty()) {
    QStringList pairs;
    // Encoding both sides keeps separators inside a value from splitting it: q with "a&b" becomes
    // "q=a%26b".
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
      pairs << QString::fromUtf8(QUrl::toPercentEncoding(it.key())) + u'=' +
                   QString::fromUtf8(QUrl::toPercentEncoding(it.value()));
    target += u'?' + pairs.join(u'&');
  }
  auto opened = router->toNamedForResult(target, std::move(arguments));
  co_return co_await std::move(opened);
}

} // namespace yorb::agents
