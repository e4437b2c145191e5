#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"

namespace yorb::startup {

class StartupContext;

// The core services of the bootstrap: the timed step "AuthService" first and alone (it restores
// the stored session), then the eleven other core steps at once, awaited together, then the call
// controller. Fails only when the AuthService step fails; a failed or timed-out parallel step is
// logged and its service stays missing until its creation completes. Services registered already
// are kept, so a second run creates only what is missing.
core::Task<core::Outcome<void>> registerCoreServices(StartupContext& context);

// Puts the permanent CallController once per process.
void registerCallController(StartupContext& context);

} // namespace yorb::startup
