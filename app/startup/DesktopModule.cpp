/*
 * Sets up the desktop controllers in a fixed order: window, tray, title follower, launch at login,
 * local connector. Each later piece builds on the earlier ones: the window asks the tray whether
 * it is available, and the follower writes to both. A tray failure ends the run early, with the
 * window controller already registered and nothing after it set up.
 */
#include "startup/DesktopModule.h"

#include "auth/AuthService.h"
#include "connector/local/ConnectorController.h"
#include "core/desktop/DesktopTray.h"
#include "core/desktop/LaunchAtStartupController.h"
#include "core/log/Log.h"
#include "core/profile/AppProfile.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "startup/StartupContext.h"

#include <QPointer>
#include <QProperty>

namespace yorb::startup {

namespace {

using core::Outcome;
using core::Task;

// Renames the window and the tray whenever the signed-in user changes; lives with the window
// controller.
class DesktopTitleFollower : public QObject {
public:
  // The window is the parent, so Qt deletes the follower with it. addNotifier only reports later
  // changes, which is why initDesktopModule calls apply once itself for the user already signed
  // in.
  DesktopTitleFollower(auth::AuthService& auth, core::DesktopWindowController* window,
                       core::DesktopTray* tray)
      : QObject(window), window_(window), tray_(tray),
        notifier_(auth.bindableUser().addNotifier([this, &auth] { apply(auth.user()); })) {}

  void apply(const std::optional<auth::AuthUser>& user) {
    const std::optional<QString> name = desktopDisplayName(user);
    if (window_) window_->updateTitle(name);
    if (tray_) tray_->updateTooltip(name);
  }

private:
  QPointer<core::DesktopWindowController> window_;
  QPointer<core::DesktopTray> tray_;
  // Ends the subscription when destroyed. Declared last, it goes before the two pointers its
  // callback reads.
  QPropertyNotifier notifier_;
};

const core::PutOptions kPermanent{QString(), true};

} // namespace

std::optional<QString> desktopDisplayName(const std::optional<auth::AuthUser>& user) {
  if (!user) return std::nullopt;
  // Nickname "" with username "ann" gives "ann"; a nickname that passes the test is returned as
  // stored, not trimmed.
  return text::isBlank(user->nickname) ? user->username : user->nickname;
}

Task<Outcome<void>> initDesktopModule(StartupContext& context, DesktopPlatform platform) {
  // Binds the coroutine to the context, whose registry it uses across the wait below.
  co_await core::bindTo(context.lifetime());
  core::writeLog(QStringLiteral("🖥️ 桌面模块初始化开始"));
  core::ServiceRegistry& registry = context.registry();
  const QString profile =
      platform.profileName ? platform.profileName() : core::AppProfile::current().name;

  auto* window =
      new core::DesktopWindowController(platform.window(), profile, platform.preferences);
  window->setUp();
  registry.put<core::DesktopWindowController>(window, kPermanent);

  auto tray = std::make_unique<core::DesktopTray>(platform.tray(), profile, registry);
  const Outcome<void> trayReady = tray->init();
  // The tray is still owned here, so a failed one is destroyed and never reaches the registry.
  if (!trayReady.ok()) co_return trayReady;
  core::DesktopTray* registeredTray = registry.put<core::DesktopTray>(std::move(tray), kPermanent);
  // The guarded pointer makes a destroyed tray read as unavailable instead of leaving the window
  // with a dangling pointer.
  window->setTrayAvailable([registeredTray = QPointer<core::DesktopTray>(registeredTray)] {
    return registeredTray && registeredTray->isAvailable();
  });

  if (auth::AuthService* auth = registry.find<auth::AuthService>()) {
    auto* follower = new DesktopTitleFollower(*auth, window, registeredTray);
    follower->apply(auth->user());
  }

  auto launch = std::make_unique<core::LaunchAtStartupController>(
      platform.loginItem ? platform.loginItem() : std::unique_ptr<core::LoginItemLayer>());
  Task<void> reading = launch->init();
  // The controller stays owned by this coroutine during the wait and is registered only once its
  // init has ended.
  co_await reading;
  registry.put<core::LaunchAtStartupController>(std::move(launch), kPermanent);

  // Registered here, supervised from the first frame on (MainAppState): its requests and shell
  // processes are nothing the first window needs.
  connector::ConnectorSetup connectorSetup =
      platform.connector ? platform.connector() : connector::ConnectorSetup();
  // Set after the platform's setup is taken, so it overrides whatever that setup carried.
  connectorSetup.supervisionStartedByOwner = true;
  connector::ConnectorController::ensureRegistered(registry, std::move(connectorSetup));
  core::writeLog(QStringLiteral("🖥️ 桌面模块初始化完成"));
  co_return Outcome<void>::success();
}

} // namespace yorb::startup
