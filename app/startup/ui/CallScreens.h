#pragma once

// Puts the call screens where the call controller and the root overlay look for them: the incoming
// call card as the incoming-call dialog's content, and the call overlay and the minimised bar as
// the root overlay's call views. Each screen reaches the chat socket, the agent lists and the
// router through the registry at the time it acts.

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::startup {

void installCallScreens(core::ServiceRegistry& registry);
// Takes them away again (the root overlay is gone).
void uninstallCallScreens();

} // namespace yorb::startup
