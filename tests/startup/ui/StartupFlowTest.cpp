#include "DevService.h"
#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthMethods.h"
#include "auth/AuthService.h"
#include "auth/PhoneBindPrompt.h"
#include "auth/ui/LoginPage.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/LocalePreferences.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/textdoc/ui/TextDocumentPage.h"
#include "core/textdoc/ui/TextDocumentPages.h"
#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "startup/AppBootstrap.h"
#include "startup/AuthSessionWiring.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoot.h"
#include "startup/ui/BootstrapFallbackApp.h"
#include "startup/ui/MainApp.h"
#include "store/LocalDb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::DevService;
using test::LogCapture;

namespace {

bool shown(QWidget* root, const char* name) {
  const auto* w = root->findChild<QWidget*>(QString::fromLatin1(name));
  return w && w->isVisible();
}

} // namespace

// The application from its root view against the local service: the start screen, the
// bootstrap, and the first route.
class StartupFlowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  test::StartupFixture app_;

  // Signs alice in on the profile, as an earlier run of the application did.
  bool storeSignedInSession() {
    core::ServiceRegistry registry;
    auth::AuthService earlier;
    yorb::startup::attachSessionServices(earlier, registry);
    const auto ready = awaitTask(earlier.init(app_.context->authStorage()));
    if (!ready || !ready->ok()) return false;
    const auto signedIn =
        awaitTask(earlier.login(DevService::alice().username, DevService::alice().password));
    return signedIn && signedIn->success;
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    app_.profile = std::make_unique<QTemporaryDir>();
    app_.start();
  }
  void cleanup() {
    app_.stop();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  void firstRouteFollowsTheStoredSession_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("page");
    QTest::newRow("stored session") << true << "/home"
                                    << "homeShellPage";
    QTest::newRow("nobody signed in") << false << "/login"
                                      << "loginPage";
  }
  // The bootstrap ends on the first route; the deferred services wait for the first frame.
  void firstRouteFollowsTheStoredSession() {
    QFETCH(bool, stored);
    QFETCH(QString, route);
    QFETCH(QString, page);
    if (stored) QVERIFY(storeSignedInSession());
    LogCapture log;
    startup::AppRoot root(*app_.context);
    root.resize(800, 600);
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    QCOMPARE(root.mainApp()->currentRoute(), route);
    QCOMPARE(root.mainApp()->routerView()->currentPage()->objectName(), page);
    QCOMPARE(log.count("✅ App bootstrap completed"), 1);
    QVERIFY(app_.registry->isRegistered<core::FeatureFlagService>());

    QCOMPARE(log.count("🔄 Deferred init started"), 0);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // The first paint can land a few event-loop turns after the expose on a busy machine:
    // frames keep coming until the deferred work has run.
    QTRY_VERIFY_WITH_TIMEOUT((app_.clock->nextFrame(), log.count("✅ Deferred init completed") == 1),
                             20000);
    QCOMPARE(log.count("🔄 Deferred init started"), 1);
  }

  // A saved Arabic starts the application laid out right to left, the first page with it; a saved
  // English starts it left to right.
  void theSavedLanguageSetsTheDirectionAtStart_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("ar") << "ar" << true;
    QTest::newRow("en") << "en_US" << false;
  }
  void theSavedLanguageSetsTheDirectionAtStart() {
    QFETCH(QString, language);
    QFETCH(bool, rightToLeft);
    const qsizetype underscore = language.indexOf(u'_');
    i18n::saveAppLocale(
        {language.left(underscore), underscore < 0 ? QString() : language.mid(underscore + 1)});
    startup::AppRoot root(*app_.context);
    root.resize(800, 600);
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    QCOMPARE(QGuiApplication::layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QCOMPARE(root.mainApp()->routerView()->currentPage()->isRightToLeft(), rightToLeft);
    i18n::openLocalePreferences()->remove(QString::fromLatin1(i18n::kAppLocaleKey));
    i18n::switchAppLocale({QStringLiteral("en"), QStringLiteral("US")});
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  }

  // The application follows the appearance preference, opens text documents as routes and lets
  // the session navigate through the root router.
  void rootFollowsThemeDocumentsAndTheSession() {
    startup::AppRoot root(*app_.context);
    root.resize(800, 600);
    root.show();
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    startup::MainApp* app = root.mainApp();
    QCOMPARE(app->currentRoute(), QStringLiteral("/login"));
    auto* prefs = app_.registry->find<core::ThemePreferenceService>();
    QVERIFY(prefs);
    prefs->setDarkMode(true);
    QCOMPARE(theme::ThemeState::instance().brightness(), theme::Brightness::dark);
    prefs->setDarkMode(false);
    QCOMPARE(theme::ThemeState::instance().brightness(), theme::Brightness::light);

    core::TextDocumentDescriptor descriptor;
    descriptor.displayName = QStringLiteral("notes.md");
    core::Task<void> open = core::pushTextDocumentPage("# Notes\n", descriptor);
    QCOMPARE(app->router()->depth(), 2);
    auto* page = qobject_cast<core::TextDocumentPage*>(app->routerView()->currentPage());
    QVERIFY(page);
    QVERIFY(awaitTask(page->requestClose()).value_or(false));
    QTRY_COMPARE_WITH_TIMEOUT(app->router()->depth(), 1, 5000);
    QVERIFY(test::finish(open));

    app->router()->toNamed(QStringLiteral("/settings"));
    auto* auth = app_.registry->find<auth::AuthService>();
    QVERIFY(auth->navigation());
    QCOMPARE(auth->navigation()->currentRoute(), QStringLiteral("/settings"));
    auth->navigation()->resetToLogin();
    QCOMPARE(app->router()->depth(), 1);
    QCOMPARE(app->currentRoute(), QStringLiteral("/login"));
  }

  // The AuthService step runs past 12 s: the start screen offers the retry, which ends in the
  // application with the one AuthService the first run was creating.
  void authTimeoutOffersRetry() {
    app_.script.hold("AuthService");
    startup::AppRoot root(*app_.context);
    root.resize(800, 600);
    root.show();
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(app_.script.started.contains("AuthService"), 5000);
    QVERIFY(shown(&root, "startProgress"));
    QVERIFY(!shown(&root, "startRetryButton"));

    app_.clock->advance(12000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(&root, "startRetryButton"), 5000);
    QVERIFY(shown(&root, "startFailureLine"));
    QVERIFY(!shown(&root, "startProgress"));
    QVERIFY(root.findChild<QLabel*>("startErrorText")
                ->text()
                .contains("Initialization timeout in AuthService after 12s"));

    QTest::mouseClick(root.findChild<QPushButton*>("startRetryButton"), Qt::LeftButton);
    QVERIFY(shown(&root, "startProgress"));
    QVERIFY(!shown(&root, "startRetryButton"));
    app_.script.release("AuthService");
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    QCOMPARE(root.mainApp()->currentRoute(), QStringLiteral("/login"));
    QCOMPARE(app_.script.started.count("AuthService"), 1);
  }

  // A core step that never completes is logged after 12 s; the application still shows.
  void stalledCoreStepLeavesTheApplication() {
    LogCapture log;
    app_.script.hold("ThemePreferenceService");
    startup::AppRoot root(*app_.context);
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(app_.registry->isRegistered<core::FeatureFlagService>(), 10000);
    QVERIFY(!root.mainApp());
    app_.clock->advance(12000);
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    QCOMPARE(log.count("⏱️ Initialization timeout in ThemePreferenceService after 12s"), 1);
    QVERIFY(!app_.registry->isRegistered<core::ThemePreferenceService>());
    app_.script.release("ThemePreferenceService");
  }

  // As a new user would: the login screen, a wrong password with its offer of the other region,
  // then the right one, and the home screen.
  void signInFromTheLoginScreen() {
    startup::AppRoot root(*app_.context);
    root.resize(1280, 800);
    root.show();
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    auto* page = qobject_cast<auth::LoginPage*>(root.mainApp()->routerView()->currentPage());
    QVERIFY(page);
    auto* button = page->findChild<QPushButton*>(QStringLiteral("loginButton"));
    QTest::keyClicks(page->accountField(), QStringLiteral("alice"));
    QTest::keyClicks(page->passwordField(), QStringLiteral("not-her-password"));
    QTest::mouseClick(button, Qt::LeftButton);
    auto* error = page->findChild<QLabel*>(QStringLiteral("loginErrorText"));
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 10000);
    QCOMPARE(error->text(), QStringLiteral("invalid account or password"));
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("loginCrossRegionButton"))->isVisible());
    QCOMPARE(root.mainApp()->currentRoute(), QStringLiteral("/login"));

    page->passwordField()->clear();
    QTest::keyClicks(page->passwordField(), DevService::alice().password);
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(root.mainApp()->currentRoute(), QStringLiteral("/home"), 10000);
    auto* auth = app_.registry->find<auth::AuthService>();
    QVERIFY(auth->isLoggedIn());
    QCOMPARE(auth->user()->id, DevService::alice().id);
  }

  // Signed in with unread messages, the rail's Chats item counts those of the sessions that are
  // not muted, a friend request that arrives shows on Contacts, and tapping Chats again asks the
  // list to scroll to the first unread one.
  void homeBadgesFollowTheChatAndTheFriends() {
    nlohmann::json doc = nlohmann::json::parse(DevService::defaultSeed().toStdString());
    for (nlohmann::json& account : doc["accounts"]) {
      if (account["id"] != "1001") continue;
      account["sessions"].push_back({{"session_id", "s_team"},
                                     {"type", "group"},
                                     {"title", "Team"},
                                     {"updated_at", 1766300100000},
                                     {"unread_count", 4}});
      account["sessions"].push_back({{"session_id", "s_noise"},
                                     {"type", "group"},
                                     {"title", "Noise"},
                                     {"is_muted", true},
                                     {"updated_at", 1766300200000},
                                     {"unread_count", 3}});
    }
    svc_ = std::make_unique<DevService>(QByteArray::fromStdString(doc.dump()));
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    QVERIFY(storeSignedInSession());
    startup::AppRoot root(*app_.context);
    root.resize(1280, 800);
    root.show();
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    auto* shell =
        qobject_cast<startup::HomeShellPage*>(root.mainApp()->routerView()->currentPage());
    QVERIFY(shell);
    startup::HomeNavigationBar* rail = shell->rail();
    QTRY_COMPARE_WITH_TIMEOUT(rail->badgeText(0), QStringLiteral("4"), 10000);
    QCOMPARE(rail->badgeText(3), QString());

    QVERIFY(svc_->request("POST", QStringLiteral("/_control/friends/request"),
                          nlohmann::json{{"from_user_id", "1002"}, {"to_user_id", "1001"}})
                .ok());
    QTRY_COMPARE_WITH_TIMEOUT(rail->badgeText(3), QStringLiteral("1"), 10000);

    // Chats is the current tab: a tap on it, through the window, asks for the first unread.
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    const QPoint chats = rail->mapTo(&root, rail->itemRect(0).center().toPoint());
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, chats);
    QTRY_COMPARE(shell->controller()->scrollToUnreadRequests(), qint64(1));
  }

  // With the keyboard alone: the caret starts in the account field, Tab reaches the password and
  // Enter signs in.
  void signInWithTheKeyboardAlone() {
    // Nothing remembered from an earlier sign-in fills the fields.
    if (const auto prefs = core::Preferences::open(core::Preferences::Scope::profile).store)
      for (const char* key : {"login_saved_account_cn", "login_saved_account_global",
                              "login_saved_password_cn", "login_saved_password_global"})
        prefs->remove(QString::fromLatin1(key));
    startup::AppRoot root(*app_.context);
    root.resize(1280, 800);
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    auth::LoginPage* page = nullptr;
    QTRY_VERIFY(page = qobject_cast<auth::LoginPage*>(root.mainApp()->routerView()->currentPage()));
    QWindow* window = root.windowHandle();
    const auto type = [window](const QString& text) {
      for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    };
    type(QStringLiteral("alice"));
    QTest::keyClick(window, Qt::Key_Tab);
    type(DevService::alice().password);
    QCOMPARE(page->accountField()->text(), QStringLiteral("alice"));
    QCOMPARE(page->passwordField()->text(), DevService::alice().password);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(root.mainApp()->currentRoute(), QStringLiteral("/home"), 10000);
    QCOMPARE(app_.registry->find<auth::AuthService>()->user()->id, DevService::alice().id);
  }

  // Once the home shell is on screen, a user without a phone is invited to bind one; "later" is
  // remembered for that user on the machine.
  void homeInvitesToBindAPhone() {
    const QString key = auth::phoneBindPromptDismissedKey(DevService::alice().id);
    const auto shared = core::Preferences::open(core::Preferences::Scope::application).store;
    QVERIFY(shared);
    shared->remove(key);
    auth::persistAppRegion(QStringLiteral("cn"));
    QVERIFY(storeSignedInSession());
    startup::AppRoot root(*app_.context);
    // The window's overlay, as the application entry gives it, hosts the dialog.
    core::OverlayHost::install(&root);
    root.resize(1280, 800);
    root.start();
    QTRY_VERIFY_WITH_TIMEOUT(root.mainApp(), 10000);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QPushButton* later = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (app_.clock->nextFrame(),
         later = root.findChild<QPushButton*>(QStringLiteral("cancelButton"))) != nullptr,
        20000);
    QCOMPARE(later->text(), i18n::tr(u"phone_bind_prompt_later"));
    later->click();
    QTRY_COMPARE_WITH_TIMEOUT(shared->getBool(key), std::optional<bool>(true), 5000);
    QCOMPARE(root.mainApp()->currentRoute(), QStringLiteral("/home"));
  }
};

YORB_TEST(StartupFlowTest)
#include "StartupFlowTest.moc"
