/*
 * Offers the first link among the process arguments as the initial link and, when there is an
 * activation server, passes on the links it receives later through the same signal.
 */
#include "core/links/DeepLinkSource.h"

#include "core/profile/ActivationServer.h"
#include "core/profile/LaunchArguments.h"

namespace yorb::core {

LaunchDeepLinkSource::LaunchDeepLinkSource(QStringList arguments, ActivationServer* server,
                                           QObject* parent)
    : DeepLinkSource(parent), links_(launchLinks(arguments)) {
  if (server) connect(server, &ActivationServer::linkReceived, this, &DeepLinkSource::linkReceived);
}

Task<std::optional<QString>> LaunchDeepLinkSource::initialLink() {
  if (links_.isEmpty()) co_return std::nullopt;
  co_return links_.first();
}

} // namespace yorb::core
