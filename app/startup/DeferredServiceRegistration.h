#pragma once

#include "core/async/Task.h"

namespace yorb::startup {

class StartupContext;

// The deferred services, once per context (the process has one): thirteen timed steps at once,
// awaited together (failures are logged and ignored), then "DeepLinkService", "PushTapHandler"
// and "OssService" one after another, where a failure ends the run and leaves the rest
// unregistered. The mark is set at the start, so a run that failed half-way is not repeated.
core::Task<void> runDeferredInit(StartupContext& context);

} // namespace yorb::startup
