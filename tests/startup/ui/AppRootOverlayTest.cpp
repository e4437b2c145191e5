/*
 * Puts an AppRootOverlay over different pages and checks what it shows, where it places it and
 * which controls the pointer can reach. Every test starts from init(), which builds a registry
 * with a chat and an auth service on a scheduler whose time is moved by hand. The tests then
 * change the connection stage, the notifications or the call, and the overlay follows on the event
 * loop, so most results are polled. The root router, the call slot and the installed call screens
 * live outside the registry and have to be put back separately.
 */
#include "FakeImAuth.h"
#include "FakeImScheduler.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "WiredChatService.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "auth/ProfileLocalStore.h"
#include "calls/CallController.h"
#include "calls/ui/CallOverlay.h"
#include "cards/InAppNotificationService.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/InAppNotificationBanner.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/secrets/MemorySecretStore.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/StandardDialogs.h"
#include "im/ImService.h"
#include "im/connection/ImAuthLink.h"
#include "startup/AuthSessionWiring.h"
#include "startup/root/RootCallSlot.h"
#include "startup/ui/AppRootOverlay.h"
#include "startup/ui/AppRoutes.h"
#include "startup/ui/CallScreens.h"
#include "startup/ui/ConnectionBannerView.h"
#include "store/LocalDb.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using im::ImConnectionStage;
using test::awaitTask;

namespace {

// A sign-in answer for user 7, the same id that init() gives to FakeImAuth, so the auth and chat
// services agree on who is signed in.
nlohmann::json grant() {
  return {{"access_token", "at-7"},
          {"refresh_token", "rt-7"},
          {"expires_in", 3600},
          {"user", {{"id", "7"}, {"username", "grace"}}}};
}

} // namespace

// The root overlay over a page: the connection banner for a signed-in user once it is due, the
// in-app notification below it, and the call views over everything.
class AppRootOverlayTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // One folder serves the whole class, so prefs.ini and auth_session.json can carry over from test
  // to test, while secrets_ starts empty each time.
  QTemporaryDir profile_;
  // Shared with the chat service's environment. The banner's grace is measured on this clock, so
  // it passes through advance() and not by waiting.
  std::shared_ptr<test::FakeImScheduler> clock_;
  std::unique_ptr<core::MemorySecretStore> secrets_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  // Both pointers come from registry_->put() in init() and are stale once cleanup() resets the
  // registry.
  auth::AuthService* auth_ = nullptr;
  im::ImService* chat_ = nullptr;

  // Needs init() to have run. The conditions go from the outside in: the task came back, its
  // outcome is ok, its value is true, and the service itself reports a signed-in user. The first
  // one keeps an empty result from being dereferenced.
  bool signIn() {
    const auto applied = awaitTask(auth_->applyAuthPayload(grant()));
    return applied && applied->ok() && applied->value() && auth_->isLoggedIn();
  }
  // Accepts null, so a view the overlay has not made yet counts as not shown. isVisible() also
  // depends on the ancestors, which is why the tests show the overlay before they expect a view.
  static bool shown(const QWidget* w) { return w && w->isVisible(); }

private Q_SLOTS:
  void initTestCase() {
    // Set before the database factory starts, so a data path taken from this variable lies in the
    // temporary folder.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
    core::RouterView::setAnimationsEnabled(false);
  }
  void init() {
    // The look outlasts a test's widgets: screens() ends in the last one it drew, so each test
    // first goes back to the default.
    test::applyScreenLook({});
    core::Preferences::resetForTesting();
    clock_ = std::make_shared<test::FakeImScheduler>();
    // cleanup() has already dropped the previous registry, so no AuthService is left working on
    // the store replaced here.
    secrets_ = std::make_unique<core::MemorySecretStore>();
    registry_ = std::make_unique<core::ServiceRegistry>();
    im::ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = clock_;
    auto auth = std::make_shared<test::FakeImAuth>();
    auth->userId = QStringLiteral("7");
    env.auth = auth;
    const QString prefs = profile_.filePath(QStringLiteral("prefs.ini"));
    // Holds the path by value, since the environment moves into the chat service and outlives this
    // function.
    env.preferences = [prefs](QString*) { return core::Preferences::openFile(prefs).store; };
    chat_ = registry_->put(new im::ImService(test::wiredChatEnvironment(std::move(env))));
    auth_ = registry_->put(new auth::AuthService);
    // Attached before init() and before any sign-in, so a session change from either finds the
    // services connected.
    yorb::startup::attachSessionServices(*auth_, *registry_);
    const QString file = profile_.filePath(QStringLiteral("auth_session.json"));
    const auto ready = awaitTask(auth_->init(std::make_unique<auth::AuthStorage>(
        auth::AuthStorageBackend(auth::ProfileLocalStore::load(file)), *secrets_,
        QStringLiteral("default"))));
    QVERIFY(ready && ready->ok());
  }
  void cleanup() {
    // The slot is a singleton: a call left in it would show up in the next test's overlay.
    startup::RootCallSlot::instance().showsCallOverlay = false;
    startup::RootCallSlot::instance().isCallMinimized = false;
    registry_.reset();
    // The database's user is static state that resetting the registry does not undo. It is cleared
    // last, when the services that could still use it are gone.
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Signed out nobody sees the banner; signed in it shows once the outage outlasts its grace.
  void bannerForASignedInUserOnly() {
    auto* page = new QWidget;
    startup::AppRootOverlay overlay(page, *registry_);
    overlay.resize(1000, 700);
    overlay.show();
    // Six seconds is more than the 5 s grace, so a banner that stays away does so because nobody
    // is signed in, not because it is too early.
    clock_->advance(6000);
    QCoreApplication::processEvents();
    QVERIFY(!shown(overlay.banner()));
    QVERIFY(overlay.layout().pageOnly);

    // From the sign-in on, the outage gets its 5 s of grace.
    QVERIFY(signIn());
    QCoreApplication::processEvents();
    // 4999 ms and then 1 ms pin the limit at exactly 5000. The 6000 ms that passed while signed
    // out do not count; if they did, the banner would already be up here.
    clock_->advance(4999);
    QCoreApplication::processEvents();
    QVERIFY(!shown(overlay.banner()));
    clock_->advance(1);
    // The fake clock makes the banner due, but showing it still takes turns of the real event
    // loop, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.banner()), 2000);
    QCOMPARE(overlay.banner()->text(), QStringLiteral("Disconnected from the chat service"));
    // The widget's geometry includes room for its shadow, so the margin is added to get the
    // visible edge. With a top margin of 12, for example, the widget would start at -4 and its
    // card at 8.
    QCOMPARE(overlay.banner()->geometry().top() +
                 startup::ConnectionBannerView::shadowMargins().top(),
             8);
    // The page moves below the banner, which then covers none of its controls.
    QVERIFY(page->geometry().top() >= overlay.banner()->geometry().bottom() -
                                          startup::ConnectionBannerView::shadowMargins().bottom());
    chat_->setConnectionStage(ImConnectionStage::connected);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(overlay.banner()), 2000);
    // A new outage starts a new grace: although the last one had run out, this one again needs
    // 4999 + 1 ms.
    chat_->setConnectionStage(ImConnectionStage::reconnecting);
    clock_->advance(4999);
    QCoreApplication::processEvents();
    QVERIFY(!shown(overlay.banner()));
    clock_->advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.banner()), 2000);
    QCOMPARE(overlay.banner()->text(), QStringLiteral("Connection lost. Reconnecting…"));

    // Retry asks the chat service to connect again.
    QTest::mouseClick(overlay.banner()->retryButton(), Qt::LeftButton);
    QCOMPARE(chat_->connectionStage(), ImConnectionStage::reconnecting);
  }

  // The notification service comes after the first frame; the overlay finds it then.
  void notificationBelowTheBanner() {
    QVERIFY(signIn());
    startup::AppRootOverlay overlay(new QWidget, *registry_);
    overlay.resize(1000, 700);
    overlay.show();
    auto* notifications = registry_->put(new cards::InAppNotificationService);
    notifications->show({"s1", "m1", "Alice", "Please approve the command"});
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.notificationBanner()), 3000);
    const int shadow = chat::InAppNotificationBanner::shadowMargins().top();
    // Alone, the card takes the place 8 px from the top. Once the connection banner is due it
    // takes that place, and the card's edge moves to 60, 52 px further down.
    QCOMPARE(overlay.notificationBanner()->geometry().top() + shadow, 8);
    clock_->advance(5000); // the outage's grace is over: the banner comes first
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.banner()), 2000);
    QCOMPARE(overlay.notificationBanner()->geometry().top() + shadow, 60);

    // A swipe across it takes it away without opening anything.
    chat::InAppNotificationBanner* banner = overlay.notificationBanner();
    const QPoint middle = banner->cardRect().center();
    QVERIFY(test::dragAsUser(banner, middle, middle + QPoint(200, 0)));
    // The service has dropped the notification by the time the drag returns, so this is checked at
    // once; the widget follows later and is polled.
    QVERIFY(!notifications->current());
    QTRY_VERIFY_WITH_TIMEOUT(!shown(overlay.notificationBanner()), 2000);
  }

  // A tap on the banner takes it away and opens the chat it is about, of its kind.
  void aTapOpensItsChat() {
    QVERIFY(signIn());
    auto* notifications = registry_->put(new cards::InAppNotificationService);
    // Declared before the overlay so that it is destroyed after it: the RouterView inside the
    // overlay works on this router.
    core::Router router(*registry_, startup::appRoutes());
    core::Router::setRoot(&router);
    auto* view = new core::RouterView(router);
    startup::AppRootOverlay overlay(view, *registry_);
    router.toNamed(QStringLiteral("/home"));
    overlay.resize(1000, 700);
    overlay.show();
    // The empty fourth field is the body, which is why the body label must be hidden below. The
    // last field has to reach the chat route as its type.
    notifications->show({"g9", "", "Launch team", "", "group"});
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.notificationBanner()), 3000);
    chat::InAppNotificationBanner* banner = overlay.notificationBanner();
    QVERIFY(banner->bodyLabel()->isHidden());
    QVERIFY(test::clickAsUser(banner, banner->cardRect().center()));
    QVERIFY(!notifications->current());
    QTRY_VERIFY_WITH_TIMEOUT(router.current() && router.current()->path == u"/chat", 3000);
    const QVariantMap arguments = router.current()->arguments.toMap();
    QCOMPARE(arguments.value("session_id").toString(), QStringLiteral("g9"));
    QCOMPARE(arguments.value("title").toString(), QStringLiteral("Launch team"));
    QCOMPARE(arguments.value("type").toString(), QStringLiteral("group"));
    router.pop();
    // The root is a plain pointer to a local, so it is cleared before the router goes out of
    // scope.
    core::Router::setRoot(nullptr);
  }

  void callPanelCoversEverything() {
    QVERIFY(signIn());
    registry_->put(new calls::CallController, core::PutOptions{QString(), true});
    startup::AppRootOverlay overlay(new QWidget, *registry_);
    // One pixel below the width where the layout changes: at 719 the call panel fills the overlay,
    // at 720 it becomes a box.
    overlay.resize(719, 800);
    overlay.show();
    clock_->advance(5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.banner()), 2000);
    // The slot is set directly, while the registered controller has no call: what the overlay
    // shows depends on the slot.
    startup::RootCallSlot::instance().showsCallOverlay = true;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.callPanel()), 2000);
    QVERIFY(!shown(overlay.banner()));
    QVERIFY(overlay.layout().callPanelFills);
    overlay.resize(720, 800);
    // The 420 by 640 box is centred: (720 - 420) / 2 = 150 from the left and (800 - 640) / 2 = 80
    // from the top. The layout is read straight after the resize, without waiting for the event
    // loop.
    QCOMPARE(*overlay.layout().callPanel, QRect(150, 80, 420, 640));
    startup::RootCallSlot::instance().isCallMinimized = true;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.callBar()), 2000);
    QVERIFY(!shown(overlay.callPanel()));
    // The clock is not moved again: the outage stayed due while the panel covered the page, so the
    // banner returns as soon as the call is minimised. It now sits below the call bar, at 64
    // instead of 8.
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.banner()), 2000);
    QCOMPARE(overlay.banner()->geometry().top() +
                 startup::ConnectionBannerView::shadowMargins().top(),
             64);
  }

  // The installed call screens appear, minimise and go with the controller's call.
  void callScreensFollowTheController() {
    QVERIFY(signIn());
    auto* calls = registry_->put(new calls::CallController, core::PutOptions{QString(), true});
    // From here on the slot follows the controller, so the test changes currentCall and minimized
    // and leaves the slot alone.
    startup::feedRootCallSlot(*calls);
    startup::installCallScreens(*registry_);
    startup::AppRootOverlay overlay(new QWidget, *registry_);
    overlay.resize(1280, 800);
    overlay.show();
    calls::CallSession call;
    call.callId = QStringLiteral("c1");
    call.peerName = QStringLiteral("Ada");
    // A call that is still connecting is enough to bring up the panel.
    call.state = calls::CallState::connecting;
    calls->currentCall = call;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.callPanel()), 2000);
    QVERIFY(qobject_cast<calls::CallOverlay*>(overlay.callPanel()));
    QTRY_VERIFY_WITH_TIMEOUT(
        overlay.callPanel()->findChild<QLabel*>(QStringLiteral("call_peer_name")), 2000);
    calls->minimized = true;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.callBar()), 2000);
    QVERIFY(qobject_cast<calls::MinimizedCallBar*>(overlay.callBar()));
    QVERIFY(!shown(overlay.callPanel()));
    // The call ends while minimized is still true. Both views have to go; the panel must not come
    // back in place of the bar.
    calls->currentCall = std::nullopt;
    QTRY_VERIFY_WITH_TIMEOUT(!shown(overlay.callBar()) && !shown(overlay.callPanel()), 2000);
    // The installation is not tied to this overlay, so it is undone by hand while the registry it
    // was given still exists.
    startup::uninstallCallScreens();
  }

  // A minimised call moves the chat down below its bar: the chat's back arrow and menu take their
  // presses (the menu is not the bar's hang-up). A sheet opened during a call lies under the call
  // panel, whose hang-up stays in reach; the agent call card dims the whole window.
  void callViewsLeaveTheChatUsable() {
    QVERIFY(signIn());
    auto* calls = registry_->put(new calls::CallController, core::PutOptions{QString(), true});
    startup::feedRootCallSlot(*calls);
    startup::installCallScreens(*registry_);
    core::Router router(*registry_, startup::appRoutes());
    core::Router::setRoot(&router);
    auto* view = new core::RouterView(router);
    startup::AppRootOverlay overlay(view, *registry_);
    // Makes the overlay itself the host of sheets and dialogs, so the dialog opened later shares a
    // parent with the call panel and their stacking order can be tested.
    core::OverlayHost::install(&overlay);
    router.toNamed(QStringLiteral("/chat"),
                   QVariantMap{{"session_id", "s_ada"}, {"title", "Ada"}, {"type", "private"}});
    overlay.resize(1280, 800);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    chat::ChatAppBar* bar = nullptr;
    // The chat page may be built some event-loop turns after the navigation. The lookup is
    // repeated until it succeeds, and the assignment inside the condition keeps the pointer for
    // the steps below.
    QTRY_VERIFY((bar = view->findChild<chat::ChatAppBar*>()));
    calls::CallSession call;
    call.callId = QStringLiteral("c1");
    call.peerName = QStringLiteral("Ada");
    call.state = calls::CallState::active;
    calls->currentCall = call;
    calls->minimized = true;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.callBar()), 2000);
    // Polled, because the page first has to move down from under the call bar. When the back
    // button is free the move is done, so the menu button is checked without waiting.
    QTRY_VERIFY(test::pointerReaches(bar->backButton()));
    QVERIFY(test::pointerReaches(bar->menuButton()));
    QSignalSpy menu(bar, &chat::ChatAppBar::menuRequested);
    QVERIFY(test::clickAsUser(bar->menuButton()));
    QCOMPARE(menu.count(), 1);
    // The call must survive the press. Had the bar's hang-up lain over the menu button, the call
    // would have ended and the menu count would be 0.
    QVERIFY(calls->currentCall.value().has_value());
    QCOMPARE(calls->currentCall.value()->state, calls::CallState::active);
    for (const test::ScreenLook& look : {test::ScreenLook{false}, test::ScreenLook{true}}) {
      test::applyScreenLook(look);
      QVERIFY(!test::grabScreen(&overlay, QStringLiteral("calls"),
                                QStringLiteral("minimized-call-over-chat"), QSize(1280, 800),
                                look.dark)
                   .isEmpty());
    }
    test::applyScreenLook({});

    calls->minimized = false;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.callPanel()), 2000);
    // The dialog is neither awaited nor answered, so it stays open during the checks that follow.
    core::Task<bool> asking =
        core::showConfirmDialog(&overlay, QStringLiteral("Leave?"), QStringLiteral("Chat"));
    QTRY_VERIFY(overlay.findChild<QAbstractButton*>(QStringLiteral("confirmButton")));
    QAbstractButton* hangUp = nullptr;
    QTRY_VERIFY((hangUp = overlay.callPanel()->findChild<QAbstractButton*>(
                     QStringLiteral("call_control_hangUp"))));
    // With the dialog still open, a pointer that reaches this button shows that the call panel
    // lies above the dialog and its backdrop.
    QTRY_VERIFY(test::pointerReaches(hangUp));

    // The agent card's backdrop is the window's, not a panel's.
    call.isAgentCall = true;
    call.delegationMode = calls::DelegationMode::aiDelegated;
    // call is a local copy, so its changed fields take effect when it is assigned to the
    // controller again.
    calls->currentCall = call;
    QTRY_VERIFY(overlay.layout().callPanelDims);
    QWidget* card = nullptr;
    QTRY_VERIFY((card = overlay.findChild<QWidget*>(QStringLiteral("agent_call_card"))));
    QTRY_VERIFY(test::pointerReaches(card));
    // For an agent call the panel is the whole 1280 by 800 window and the card lies within it,
    // unlike the centred box of an ordinary call.
    QCOMPARE(overlay.layout().callPanel, std::optional(QRect(0, 0, 1280, 800)));
    for (const test::ScreenLook& look : {test::ScreenLook{false}, test::ScreenLook{true}}) {
      test::applyScreenLook(look);
      const QString file = test::grabScreen(&overlay, QStringLiteral("calls"),
                                            QStringLiteral("agent-call-card-over-chat"),
                                            QSize(1280, 800), look.dark);
      QVERIFY(!file.isEmpty());
      // A corner of the window is the dimmed page, not a lighter panel around the card.
      const QImage picture(file);
      // Samples 4 pixels in from the left edge at half the picture's own height, so the spot holds
      // if the picture is scaled. Lightness runs from 0 to 255; staying below 140 is required in
      // both looks.
      QVERIFY(QColor(picture.pixel(4, picture.height() / 2)).lightness() < 140);
    }
    test::applyScreenLook({});
    calls->currentCall = std::nullopt;
    QTRY_VERIFY_WITH_TIMEOUT(!shown(overlay.callBar()) && !shown(overlay.callPanel()), 2000);
    startup::uninstallCallScreens();
    core::Router::setRoot(nullptr);
  }

  // In the window the overlay lives in (whose overlay holds the sheets, as the application's
  // main window does), a sheet opened over a minimised call leaves the bar undimmed above it: its
  // hang-up ends the call with the first press, and the sheet stays open.
  void aSheetLeavesTheMinimisedCallInReach() {
    QVERIFY(signIn());
    auto* calls = registry_->put(new calls::CallController, core::PutOptions{QString(), true});
    startup::feedRootCallSlot(*calls);
    startup::installCallScreens(*registry_);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window this overlay's parent. The window is a local, so both are
    // destroyed before cleanup() resets the registry the overlay refers to.
    auto* overlay = new startup::AppRootOverlay(new QWidget, *registry_);
    column->addWidget(overlay);
    // Here the window is the host, so the sheet is not a child of the overlay that holds the call
    // bar. The sheet is therefore looked up from the window further down.
    core::OverlayHost::install(&window);
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    calls::CallSession call;
    call.callId = QStringLiteral("c1");
    call.peerName = QStringLiteral("Ada");
    call.state = calls::CallState::active;
    calls->currentCall = call;
    calls->minimized = true;
    QTRY_VERIFY_WITH_TIMEOUT(shown(overlay->callBar()), 2000);
    bool chosen = false;
    core::ActionSheetItem item;
    item.label = QStringLiteral("Mute chat");
    item.callback = [&chosen] { chosen = true; };
    // The task is kept so that the end of the test can see it finish; until then the sheet stays
    // open.
    core::Task<void> listing = core::showActionSheet(overlay, {item});
    core::ModalRoute* route = nullptr;
    QTRY_VERIFY((route = window.findChild<core::ModalRoute*>()) && route->isVisible());
    QAbstractButton* hangUp =
        overlay->callBar()->findChild<QAbstractButton*>(QStringLiteral("call_control_hangUp"));
    QVERIFY(hangUp);
    QTRY_VERIFY(test::pointerReaches(hangUp));
    QVERIFY(test::clickAsUser(hangUp));
    QTRY_VERIFY(!calls->currentCall.value().has_value());
    // One press must do one thing. A closed sheet would mean the press counted as a tap outside
    // it, and chosen would mean it fell through to the item.
    QVERIFY(!route->isClosed() && !chosen);
    QTRY_VERIFY(!shown(overlay->callBar()));
    // Closing the sheet completes the task, which therefore does not outlive the window still
    // waiting for a choice.
    route->dismiss();
    QTRY_VERIFY(listing.isFinished());
    startup::uninstallCallScreens();
  }

  // The home shell under the banner and a notification.
  void screens() {
    QVERIFY(signIn());
    auto* notifications = registry_->put(new cards::InAppNotificationService);
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const int width : {1280, 700}) {
        core::Router router(*registry_, startup::appRoutes());
        core::Router::setRoot(&router);
        auto* view = new core::RouterView(router);
        startup::AppRootOverlay overlay(view, *registry_);
        router.toNamed(QStringLiteral("/home"));
        // From the second picture on, the stage is already reconnecting with its grace used up.
        // Passing through connected begins a new outage, so the same 5000 ms bring the banner up
        // for each picture.
        chat_->setConnectionStage(ImConnectionStage::connected);
        chat_->setConnectionStage(ImConnectionStage::reconnecting);
        clock_->advance(5000);
        notifications->show({"s1", "m1", look.locale == "zh_CN" ? "小林" : "Alice",
                             look.locale == "zh_CN" ? "请确认是否执行命令 git push"
                                                    : "Please approve running git push"});
        overlay.resize(width, 800);
        overlay.show();
        QTRY_VERIFY_WITH_TIMEOUT(shown(overlay.banner()) && shown(overlay.notificationBanner()),
                                 3000);
        QVERIFY(!test::grabScreen(&overlay, QStringLiteral("startup"),
                                  test::screenName(QStringLiteral("root_overlay"), look),
                                  QSize(width, 800), look.dark)
                     .isEmpty());
        // Each pass has its own router, so the root is cleared before that router is destroyed at
        // the end of the pass.
        core::Router::setRoot(nullptr);
      }
    }
  }
};

YORB_TEST(AppRootOverlayTest)
#include "AppRootOverlayTest.moc"
