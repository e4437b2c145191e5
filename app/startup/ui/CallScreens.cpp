/*
 * Connects the call widgets to the two places that ask for them, by storing factory functions
 * rather than widgets. Each factory captures a pointer to the service registry and looks up the
 * controller, chat service or agents when it runs, so the registry must outlive the installation.
 * uninstallCallScreens empties the same three hooks that installCallScreens fills.
 */
#include "startup/ui/CallScreens.h"

#include "agents/AgentService.h"
#include "calls/CallController.h"
#include "calls/CallControllerRegistration.h"
#include "calls/ui/CallOverlay.h"
#include "calls/ui/IncomingCallCard.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "im/ImService.h"
#include "startup/root/RootCallSlot.h"

namespace yorb::startup {

namespace {

// Asks isRegistered first, so an unregistered controller gives null and the slot factories below
// can answer with no view.
calls::CallController* callController(core::ServiceRegistry& registry) {
  return registry.isRegistered<calls::CallController>() ? registry.find<calls::CallController>()
                                                        : nullptr;
}

// Frames go out on the chat socket registered when they are sent, authenticated only.
calls::CallFrameSender chatSender(core::ServiceRegistry* registry) {
  return [registry](const json::Json& frame) {
    // Sending tests for a service already created, not merely registered. Without one the frame is
    // dropped silently and the caller is not told.
    if (!registry->isCreated<im::ImService>()) return;
    if (im::ImService* im = registry->find<im::ImService>())
      calls::chatCallFrameSender (*im)(frame);
  };
}

// Without a registered agent service env.agents keeps its default value. The agents pointer refers
// to a member inside the service, which is handed over next to it as the owner.
calls::CallDialogEnvironment dialogEnvironment(core::ServiceRegistry* registry) {
  calls::CallDialogEnvironment env;
  env.send = chatSender(registry);
  if (registry->isRegistered<agents::AgentService>())
    if (agents::AgentService* agents = registry->find<agents::AgentService>()) {
      env.agents.owner = agents;
      env.agents.agents = &agents->agents;
    }
  env.openRoute = [](QString route, QVariant arguments) {
    // The root router is read on each call, so after MainApp has cleared it a late request to open
    // a route does nothing.
    if (core::Router* router = core::Router::root()) router->toNamed(route, arguments);
  };
  return env;
}

} // namespace

void installCallScreens(core::ServiceRegistry& registry) {
  core::ServiceRegistry* r = &registry;
  // The agents are looked up when a call rings, so a list registered later still counts.
  calls::setIncomingCallDialogOpener(calls::incomingCallDialogOpener(
      [r](core::DialogContext& dialog, calls::CallController& controller) -> QWidget* {
        return calls::incomingCallCardBuilder(dialogEnvironment(r))(dialog, controller);
      }));
  RootCallSlot& slot = RootCallSlot::instance();
  slot.buildCallPanel = [r](QWidget* parent) -> QWidget* {
    calls::CallController* controller = callController(*r);
    return controller ? new calls::CallOverlay(*controller, chatSender(r), parent) : nullptr;
  };
  slot.buildCallBar = [r](QWidget* parent) -> QWidget* {
    calls::CallController* controller = callController(*r);
    return controller ? new calls::MinimizedCallBar(*controller, chatSender(r), parent) : nullptr;
  };
}

void uninstallCallScreens() {
  calls::setIncomingCallDialogOpener({});
  RootCallSlot& slot = RootCallSlot::instance();
  slot.buildCallPanel = nullptr;
  slot.buildCallBar = nullptr;
}

} // namespace yorb::startup
