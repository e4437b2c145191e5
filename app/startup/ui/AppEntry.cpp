#include "core/HostInterface.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "auth/LegacyAuthMigration.h"
#include "auth/ProfileLocalStore.h"
#include "core/TestRun.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/desktop/ui/QtDesktopTrayHost.h"
#include "core/desktop/ui/QtDesktopWindowHost.h"
#include "core/links/DeepLinkSource.h"
#include "core/log/Log.h"
#include "core/net/TailnetAuthorityPin.h"
#include "core/net/TailnetHttpOverrides.h"
#include "core/prefs/Preferences.h"
#include "core/profile/ActivationServer.h"
#include "core/profile/AppProfile.h"
#include "core/profile/ProfileDirectories.h"
#include "core/profile/ProfileGuard.h"
#include "core/startup/UiFontPreload.h"
#include "core/textdoc/ui/TextDocumentPages.h"
#include "core/ui/MainWindowContent.h"
#include "core/ui/MainWindowFront.h"
#include "core/ui/RootUi.h"
#include "core/ui/UpdateOfferPresenter.h"
#include "startup/DesktopModule.h"
#include "startup/StartupContext.h"
#include "startup/ui/AppRoot.h"

#include <QDebug>
#include <QMainWindow>
#include <QPointer>

#include <cstdio>

namespace {

// Exit code when the profile folder or its lock cannot be set up.
constexpr int kProfileSetupFailedExitCode = 70;

QFuture<void> migrateLegacyAuth() {
  using namespace yorb;
  if (isTestRun() || !core::AppProfile::current().isDefault()) return QtFuture::makeReadyFuture();
  const auth::ProfileLocalStore::Opened store = auth::ProfileLocalStore::instance();
  if (!store.store) {
    qWarning().noquote() << QStringLiteral(
                                "⚠️ Legacy prefs migration failed (will re-login): ") +
                                store.error;
    return QtFuture::makeReadyFuture();
  }
  // Earlier versions had no profiles and kept these keys in the application-wide store.
  const core::Preferences::Opened legacy =
      core::Preferences::open(core::Preferences::Scope::application);
  if (!legacy.store &&
      !store.store->getBool(QString::fromLatin1(auth::kLegacyPrefsMigratedKey)).value_or(false)) {
    qWarning().noquote() << QStringLiteral(
                                "⚠️ Legacy prefs migration failed (will re-login): ") +
                                legacy.error;
    return QtFuture::makeReadyFuture();
  }
  // The process's storage: a token the keychain refuses stays readable for this run.
  std::shared_ptr<auth::AuthStorage> storage =
      auth::AuthStorage::forProcess(auth::AuthStorageBackend(store.store));
  return auth::migrateLegacyAuthPrefs(true, store.store, legacy.store, storage);
}

// The window appears at once where the desktop module keeps it (its stored size and place), not
// at the host's size first; without stored bounds it gets a size only and the window manager
// places it.
void placeMainWindow(QMainWindow* window) {
  using namespace yorb;
  const core::Preferences::Opened prefs = core::openDesktopPreferences();
  const core::DesktopWindowPlacement placement = core::windowPlacementFrom(prefs.store.get());
  window->setMinimumSize(core::kMinimumWindowSize.toSize());
  window->resize(placement.size.toSize());
  if (placement.position) window->move(placement.position->toPoint());
}

yorb::startup::DesktopPlatform desktopPlatform(QMainWindow* window) {
  using namespace yorb;
  startup::DesktopPlatform platform;
  QPointer<QMainWindow> target(window);
  platform.window = [target] { return std::make_unique<core::QtDesktopWindowHost>(target); };
  platform.tray = [] { return std::make_unique<core::QtDesktopTrayHost>(); };
  return platform;
}

// The root view: the start screen while the bootstrap runs, then the application.
void showRoot(QMainWindow* window, const QStringList& arguments) {
  using namespace yorb;
  startup::StartupContext& context = startup::StartupContext::process();
  context.initDesktopModule = [&context, window] {
    return startup::initDesktopModule(context, desktopPlatform(window));
  };
  context.deepLinkSource = [arguments]() -> std::shared_ptr<core::DeepLinkSource> {
    return std::make_shared<core::LaunchDeepLinkSource>(arguments,
                                                        core::ActivationServer::processInstance());
  };
  context.afterFirstFrame = [arguments] {
    core::openInitialTextDocument();
    core::openTextDocumentFiles(arguments);
  };
  auto* root = new startup::AppRoot(context);
  core::setMainWindowContent(window, root);
  core::installRootUi(window);
  core::installUpdateOfferPresenter(window);
  placeMainWindow(window);
  window->show();
  root->start();
}

} // namespace

extern "C" int yorb_app_main(yorb::HostContext* context) {
  using namespace yorb;
  if (context == nullptr || context->window == nullptr) return 70;
  QMainWindow* window = context->window;
  core::installQtLogHandler();

  // Nothing of this process is shown before it knows that it is the one running its profile.
  const core::ProfileGuardResult guard = core::runProfileGuard(context->arguments);
  if (guard.exitCode) return *guard.exitCode;
  if (!guard.error.isEmpty()) {
    const QByteArray line =
        (QStringLiteral("Profile setup failed: ") + guard.error + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    return kProfileSetupFailedExitCode;
  }
  if (core::ActivationServer* server = core::ActivationServer::processInstance()) {
    QObject::connect(server, &core::ActivationServer::activateRequested, window,
                     [window] { core::bringMainWindowToFront(window); });
    // Queued until the first frame, as the files of this start are.
    core::openTextDocumentsHandedOver(*server);
  }

  QPointer<QMainWindow> target(window);
  const QStringList arguments = context->arguments;
  migrateLegacyAuth().then(window, [target, arguments] {
    core::TailnetHttpOverrides::install();
    // A tailnet authority the user trusted earlier.
    if (const core::DirectoryResult profile = core::currentProfileDirectory(); profile.ok())
      core::loadPinnedTailnetAuthority(profile.path);
#ifdef NDEBUG
    // Release builds write nothing after the profile guard; debug builds keep their log.
    core::installSilentLogHook();
#endif
    core::preloadUiFont();
    if (target) showRoot(target, arguments);
  });
  return -1;
}
