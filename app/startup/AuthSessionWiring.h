#pragma once

// What the signed-in session drives in the services above it: the chat link, and what a sign-out
// clears in the other services, each looked up in the registry when it runs.

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::auth {
class AuthService;
}

namespace yorb::startup {

void attachSessionServices(auth::AuthService& auth, core::ServiceRegistry& registry);

} // namespace yorb::startup
