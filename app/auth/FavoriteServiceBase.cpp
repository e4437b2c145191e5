/*
 * Gives a service's HTTP client to its own binder or, without one, to the registered
 * authentication service.
 */
#include "auth/FavoriteServiceBase.h"

#include "auth/AuthService.h"
#include "core/registry/ServiceRegistry.h"

namespace yorb::auth {

FavoriteServiceBase::FavoriteServiceBase(QObject* parent, Binder binder)
    : QObject(parent), binder_(std::move(binder)),
      client_(http::HttpClientOptions::serviceDefaults(), this) {}

void FavoriteServiceBase::ensureBound() {
  if (bound_) return;
  // Raised before the binding is tried, so there is one attempt per object, whether or not a
  // service is found.
  bound_ = true;
  if (binder_) {
    binder_(&client_);
    return;
  }
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (!registry.isRegistered<AuthService>()) return;
  if (auto* service = registry.find<AuthService>()) service->bindHttpClient(&client_);
}

} // namespace yorb::auth
