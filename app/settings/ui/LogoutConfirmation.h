#pragma once

// The log-out question of this device, shared by the devices page and the me page.

#include "core/async/Task.h"

class QWidget;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

// Asks; on confirmation disconnects the chat socket, signs out with the service told and, unless
// "/login" is showing already, resets the navigation to it. True when the user confirmed.
core::Task<bool> showLogoutConfirmation(const QWidget* context, core::ServiceRegistry& registry);

// The log-out itself, without asking.
core::Task<void> logoutAndReturnToLogin(core::ServiceRegistry& registry);

} // namespace yorb::settings
