#pragma once

// registerService: find or create, then initialise, then register, once per service type.
//
// A registered service is given at once. Otherwise a new one is constructed (its fields take
// their initial values), initialised, and then registered as a non-permanent entry. While that
// creation is under way, a second registration of the same type (a retry of the bootstrap after a
// time-out, whose step is still running) awaits the same creation instead of building a second
// service.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/registry/ServiceRegistry.h"
#include "core/startup/InitStep.h"
#include "startup/StartupContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <typeindex>

namespace yorb::startup {

template <class T> struct ServiceRecipe {
  // A new T; a failure (a service it needs is not registered) fails the registration.
  std::function<core::Outcome<T*>(StartupContext&)> construct = [](StartupContext&) {
    return core::Outcome<T*>::success(new T);
  };
  // Its initialisation; none for a service that has nothing to initialise. It must capture
  // nothing: it may still run while the context goes away.
  std::function<core::Task<core::Outcome<void>>(T&, StartupContext&)> init;
};

// Ends with success once `task` has ended.
inline core::Task<core::Outcome<void>> succeedsAfter(core::Task<void> task) {
  co_await task;
  co_return core::Outcome<void>::success();
}

namespace detail {

template <class T>
core::Task<core::Outcome<T*>> createService(StartupContext& context, QString name,
                                            ServiceRecipe<T> recipe) {
  co_await core::bindTo(context.lifetime());
  const auto done = [&context](core::Outcome<T*> outcome) {
    context.creating.erase(std::type_index(typeid(T)));
    return outcome;
  };
  core::Outcome<T*> made = recipe.construct(context);
  if (!made.ok()) co_return done(std::move(made));
  // Owned here until it is registered: a failed or dropped creation leaves nothing behind.
  std::unique_ptr<T> instance(made.value());
  core::Task<core::Outcome<void>> hook = beforeStepWork(context, name);
  const core::Outcome<void> passed = co_await hook;
  if (!passed.ok()) co_return done(core::Outcome<T*>::fromError(passed.error()));
  if (recipe.init) {
    core::Task<core::Outcome<void>> init = recipe.init(*instance, context);
    const core::Outcome<void> ready = co_await init;
    if (!ready.ok()) co_return done(core::Outcome<T*>::fromError(ready.error()));
  }
  T* registered = context.registry().put<T>(instance.release());
  co_return done(core::Outcome<T*>::success(registered));
}

} // namespace detail

template <class T>
core::Task<core::Outcome<T*>> registerService(StartupContext& context, QString name,
                                              ServiceRecipe<T> recipe = {}) {
  if (T* found = context.registry().find<T>()) co_return core::Outcome<T*>::success(found);
  const std::type_index type(typeid(T));
  if (auto it = context.creating.find(type); it != context.creating.end()) {
    core::Task<core::Outcome<T*>> running =
        std::any_cast<core::Task<core::Outcome<T*>>>(it->second);
    co_return co_await running;
  }
  core::Task<core::Outcome<T*>> creation =
      detail::createService<T>(context, std::move(name), std::move(recipe));
  if (!creation.isFinished()) context.creating[type] = creation;
  co_return co_await creation;
}

// The registration of T as the timed step `name` (runInitStep on the context's clock), its
// result without the instance.
template <class T>
core::Task<core::Outcome<void>> registrationStep(StartupContext& context, QString name,
                                                 ServiceRecipe<T> recipe = {}) {
  auto step = [&context, name, recipe]() { return registerService<T>(context, name, recipe); };
  core::Task<core::Outcome<T*>> timed =
      core::runInitStep(std::move(step), name, context.stepLimitMs, &context.timers());
  const core::Outcome<T*> outcome = co_await timed;
  if (!outcome.ok()) co_return core::Outcome<void>::fromError(outcome.error());
  co_return core::Outcome<void>::success();
}

} // namespace yorb::startup
