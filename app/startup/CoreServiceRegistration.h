#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::startup {

// Registers the core services: AuthService first, initialised as the timed step "AuthService"
// (it restores the stored session), then the services a sign-out resets. Fails only when the
// AuthService step fails. A service already registered is kept.
core::Task<core::Outcome<void>> registerCoreServices(core::ServiceRegistry& registry);

} // namespace yorb::startup
