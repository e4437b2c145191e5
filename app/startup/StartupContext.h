#pragma once

// What the start-up sequence runs on: the service registry it fills, the clock of its step limits,
// the creations of services under way, and the once-per-process mark of the deferred services.
// The process has one (process()); tests make their own, with their own registry and clock and
// the hooks below.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/i18n/AppTranslations.h"
#include "core/startup/InitStep.h"

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace yorb::core {
class AppUpdater;
class ConnectivitySource;
class DeepLinkSource;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::auth {
class AuthStorage;
}

namespace yorb::startup {

class StartupContext {
public:
  StartupContext(core::ServiceRegistry& registry, core::TimerSource& timers);
  // Ends every coroutine run on the context's behalf (a creation still under way is dropped).
  ~StartupContext();
  StartupContext(const StartupContext&) = delete;
  StartupContext& operator=(const StartupContext&) = delete;

  // The process-wide registry and the system's timers; never destroyed.
  static StartupContext& process();

  core::ServiceRegistry& registry() const { return *registry_; }
  core::TimerSource& timers() const { return *timers_; }
  // Coroutines of the sequence are bound to it (core::bindTo).
  QObject* lifetime() const { return lifetime_.get(); }

  int stepLimitMs = core::kInitStepLimitMs;

  // Awaited at the start of each timed step's own work (for a service: after its construction,
  // before its initialisation) with the step name; a failure fails the step. Tests hold or fail
  // steps with it; none in the application.
  std::function<core::Task<core::Outcome<void>>(QString step)> beforeStepWork;
  // The storage AuthService starts on; none: the profile's.
  std::function<std::unique_ptr<auth::AuthStorage>()> authStorage;
  // The desktop module of the bootstrap (window, tray, login item); none: nothing to set up.
  std::function<core::Task<core::Outcome<void>>()> initDesktopModule;
  // The platform pieces of deferred services; none: the platform's own (the network information
  // backend, the appcast updater).
  std::function<std::shared_ptr<core::ConnectivitySource>()> connectivitySource;
  std::function<std::shared_ptr<core::AppUpdater>()> appUpdater;
  // Where the links the system opens with the application come from; none: no links.
  std::function<std::shared_ptr<core::DeepLinkSource>()> deepLinkSource;
  // What the user interface opens after the root's first frame (text documents handed over at
  // launch); none: nothing.
  std::function<void()> afterFirstFrame;
  // Where the translation tables are read from.
  i18n::AssetReader assets = i18n::readBundledAsset;

  // Creations of services under way, by type: a second registration of the same type awaits the
  // first one's (see registerService).
  std::unordered_map<std::type_index, std::any> creating;
  // Set by the first run of the deferred services.
  bool deferredInitStarted = false;

private:
  core::ServiceRegistry* registry_;
  core::TimerSource* timers_;
  std::unique_ptr<QObject> lifetime_;
};

// Runs the context's hook for a step's work; success without one.
core::Task<core::Outcome<void>> beforeStepWork(StartupContext& context, const QString& step);

} // namespace yorb::startup
