#pragma once

// The session's link to the chat service as the application runs it: each call asks the
// ImService of the registry (it may be absent, and then does nothing).

#include "auth/AuthChatLink.h"

#include <memory>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::im {

std::unique_ptr<auth::AuthChatLink> makeRegistryChatLink(core::ServiceRegistry& registry);

} // namespace yorb::im
