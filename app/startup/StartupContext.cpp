/*
 * Holds the shared state of the start-up sequence and controls when its coroutines end.
 */
#include "startup/StartupContext.h"

#include "core/registry/ServiceRegistry.h"

namespace yorb::startup {

StartupContext::StartupContext(core::ServiceRegistry& registry, core::TimerSource& timers)
    : registry_(&registry), timers_(&timers), lifetime_(std::make_unique<QObject>()) {}

StartupContext::~StartupContext() {
  // Goes first, so coroutines bound to it end while the context's other members still exist; the
  // recorded creations are dropped afterwards.
  lifetime_.reset();
  creating.clear();
}

StartupContext& StartupContext::process() {
  static auto* context =
      new StartupContext(core::ServiceRegistry::instance(), core::TimerSource::system());
  return *context;
}

core::Task<core::Outcome<void>> beforeStepWork(StartupContext& context, const QString& step) {
  // Without a hook the step goes straight on to its work.
  if (!context.beforeStepWork) co_return core::Outcome<void>::success();
  core::Task<core::Outcome<void>> hook = context.beforeStepWork(step);
  co_return co_await hook;
}

} // namespace yorb::startup
