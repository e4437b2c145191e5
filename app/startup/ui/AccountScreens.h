#pragma once

// Gives the account logic its screens: the me page controller's dialogs and picker, the avatar
// crop dialog, and the phone-binding prompt after the home shell's first frame.

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::startup {

void installAccountScreens(core::ServiceRegistry& registry);

} // namespace yorb::startup
