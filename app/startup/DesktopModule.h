#pragma once

// The desktop start-up step of the bootstrap: window placement and close handling, the tray,
// title and tooltip that follow the signed-in user, launch at login, and the local connector's
// controller. It has no time limit of its own; a failure of the tray fails the bootstrap.

#include "connector/local/ConnectorController.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/desktop/DesktopTrayHost.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/desktop/DesktopWindowHost.h"
#include "core/desktop/LoginItemLayer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::auth {
struct AuthUser;
}

namespace yorb::startup {

class StartupContext;

// The platform pieces the step works on; the user interface gives the real window and tray.
struct DesktopPlatform {
  std::function<std::unique_ptr<core::DesktopWindowHost>()> window;
  std::function<std::unique_ptr<core::DesktopTrayHost>()> tray;
  std::function<std::unique_ptr<core::LoginItemLayer>()> loginItem; // none: the host's channel
  core::DesktopWindowController::PreferencesSource preferences;     // none: the application's
  std::function<QString()> profileName;                             // none: this process's
  std::function<connector::ConnectorSetup()> connector;             // none: the machine's
};

// The name the window and the tray show for a user: the nickname when it is not blank, else the
// username; none when nobody is signed in.
std::optional<QString> desktopDisplayName(const std::optional<auth::AuthUser>& user);

core::Task<core::Outcome<void>> initDesktopModule(StartupContext& context,
                                                  DesktopPlatform platform);

} // namespace yorb::startup
