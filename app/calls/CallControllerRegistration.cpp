/*
 * Ties the call controller to the process's service registry. Start-up creates it there, with
 * defaults that look up the chat service on each use; call events and AI voice call lists are then
 * checked here and passed to the registered controller, or dropped while there is none.
 */
#include "calls/CallControllerRegistration.h"

#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

#include <QPointer>

namespace yorb::calls {

CallController* registerCallController(core::ServiceRegistry& registry, CallControllerSetup setup,
                                       IncomingCallDialogOpener dialogOpener) {
  // Runs before the check below, so an opener given on a repeated call still takes effect, while
  // that call's setup is ignored.
  if (dialogOpener) setIncomingCallDialogOpener(std::move(dialogOpener));
  if (registry.isRegistered<CallController>()) return registry.find<CallController>();
  if (!setup.socketState) {
    // Read at each start: the chat service may come and go with the signed-in user.
    setup.socketState = [registry = &registry] {
      const auto* im = registry->find<im::ImService>();
      return im ? CallSocketState{im->isConnected(), im->isAuthenticated()} : CallSocketState{};
    };
  }
  if (!setup.serviceSender) {
    // The registry is captured by pointer, so it must outlive the controller. A frame sent while
    // no chat service is registered is dropped.
    setup.serviceSender = [registry = &registry](const json::Json& frame) {
      if (auto* im = registry->find<im::ImService>()) im->send(frame, /*requireAuth=*/true);
    };
  }
  core::PutOptions options;
  options.permanent = true;
  auto* controller =
      registry.put<CallController>(std::make_unique<CallController>(std::move(setup)), options);
  controller->onInit();
  return controller;
}

bool forwardCallEvent(core::ServiceRegistry& registry, const QString& command,
                      const json::Json& payload) {
  CallController* controller = registry.find<CallController>();
  return controller && controller->handleCallEvent(command, payload);
}

void forwardPullSyncVoiceCalls(core::ServiceRegistry& registry, const json::Json& payload) {
  const json::Json& more = json::field(payload, "has_more");
  if (more.is_boolean() && more.get<bool>()) return;
  const json::Json& list = json::field(payload, "active_voice_calls");
  // An empty list goes on and clears the known calls, while a missing one leaves them untouched.
  if (!list.is_array()) return;
  QList<json::Json> entries;
  entries.reserve(qsizetype(list.size()));
  for (const json::Json& entry : list)
    entries.append(entry);
  forwardActiveVoiceCalls(registry, entries);
}

void forwardActiveVoiceCalls(core::ServiceRegistry& registry, const QList<json::Json>& entries) {
  CallController* controller = registry.find<CallController>();
  if (!controller) return;
  QList<json::Json> calls;
  calls.reserve(entries.size());
  for (const json::Json& entry : entries)
    if (entry.is_object()) calls.append(entry);
  controller->applyActiveVoiceCalls(calls);
}

bool hasActiveCall(core::ServiceRegistry& registry) {
  const CallController* controller = registry.find<CallController>();
  return controller && controller->hasActiveCall();
}

CallFrameSender chatCallFrameSender(im::ImService& im) {
  // The controller can store this sender for longer than the service lives; the QPointer then
  // reads null and the frame is dropped.
  return [service = QPointer<im::ImService>(&im)](const json::Json& frame) {
    if (service) service->send(frame, /*requireAuth=*/true);
  };
}

} // namespace yorb::calls
