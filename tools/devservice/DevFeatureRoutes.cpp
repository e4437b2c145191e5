// The feature flags: the list for signed-out clients and the signed-in user's.
#include "DevContext.h"

namespace yorb::devservice {

void registerFeatureRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  const QString api = QStringLiteral("/v1");

  routes.add("GET", api + "/features", [&context](const HttpCall&) {
    return HttpReply::ok(Json{{"features", context.state.signedOutFeatures()}});
  });

  routes.add("GET", api + "/users/features", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    return account ? HttpReply::ok(Json{{"features", account->features}}) : rejection;
  });
}

} // namespace yorb::devservice
