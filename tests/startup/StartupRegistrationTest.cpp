#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agentrun/ImAgentRun.h"
#include "agentrun/LocalInferenceRelay.h"
#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "calls/CallController.h"
#include "chat/composer/OssService.h"
#include "connector/remote/AgentHostFileRequests.h"
#include "contacts/FriendService.h"
#include "conversations/FriendQrService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ChatSkillUsageService.h"
#include "core/appearance/ChatThinkingCollapseService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/links/DeepLinkService.h"
#include "core/push/PushTapHandler.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "settings/UserSettingsService.h"
#include "startup/AppBootstrap.h"
#include "startup/CoreServiceRegistration.h"
#include "startup/DeferredServiceRegistration.h"
#include "startup/MainAppState.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb;
using core::Outcome;
using test::awaitTask;
using test::LogCapture;

namespace {

const QStringList kParallelCoreSteps{"ImService",
                                     "FriendService",
                                     "AgentService",
                                     "AgentCategoryService",
                                     "FeatureFlagService",
                                     "ThemePreferenceService",
                                     "ChatFontSizeService",
                                     "ChatBackgroundService",
                                     "ChatThinkingCollapseService",
                                     "ChatSkillUsageService"};

// The instances of the core services, in the order above after AuthService.
QList<const void*> coreInstances(core::ServiceRegistry& r) {
  return {r.find<auth::AuthService>(),
          r.find<im::ImService>(),
          r.find<contacts::FriendService>(),
          r.find<agents::AgentService>(),
          r.find<agents::AgentCategoryService>(),
          r.find<im::SessionService>(),
          r.find<core::FeatureFlagService>(),
          r.find<core::ThemePreferenceService>(),
          r.find<core::ChatFontSizeService>(),
          r.find<core::ChatBackgroundService>(),
          r.find<core::ChatThinkingCollapseService>(),
          r.find<core::ChatSkillUsageService>()};
}

} // namespace

class StartupRegistrationTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  test::StartupFixture app_;

  core::Task<Outcome<void>> coreServices() { return startup::registerCoreServices(*app_.context); }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    // The services' first requests go nowhere and fail at once.
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/v1").arg(test::closedPort());
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {nowhere, {}});
    app_.start();
  }
  void cleanup() {
    app_.stop();
    http::resetRegionEndpoints();
  }

  // A second run finds every service and creates none; each was constructed once.
  void secondRunCreatesNothing() {
    const auto first = awaitTask(coreServices());
    QVERIFY(first && first->ok());
    const QList<const void*> instances = coreInstances(*app_.registry);
    QVERIFY(!instances.contains(nullptr));
    QVERIFY(app_.registry->isRegistered<calls::CallController>());
    QCOMPARE(app_.script.started,
             (QStringList{"AuthService", "SessionService"} + kParallelCoreSteps));

    const auto second = awaitTask(coreServices());
    QVERIFY(second && second->ok());
    QCOMPARE(coreInstances(*app_.registry), instances);
    QCOMPARE(app_.script.started.size(), 2 + kParallelCoreSteps.size());
  }

  // The chat service the start-up registers is joined to the areas beside it: their parts are
  // there, and friend events reach the friend service.
  void chatServiceIsJoinedToItsNeighbours() {
    const auto run = awaitTask(coreServices());
    QVERIFY(run && run->ok());
    auto* chat = app_.registry->find<im::ImService>();
    QVERIFY(chat);
    QVERIFY(chat->part<agentrun::ImAgentRun>());
    QVERIFY(chat->part<connector::AgentHostFileRequests>());
    QVERIFY(chat->part<agentrun::LocalInferenceRelay>());
    QVERIFY(chat->hasFriendService());
  }

  // The AuthService step times out and fails the run; the retry meets the creation still under
  // way and takes its service when it completes: one AuthService, registered once.
  void retryAfterAuthTimeoutSharesTheCreation() {
    LogCapture log;
    app_.script.hold("AuthService");
    const core::Task<Outcome<void>> first = coreServices();
    QTRY_COMPARE_WITH_TIMEOUT(app_.script.started, QStringList{"AuthService"}, 5000);
    app_.clock->advance(11999);
    QVERIFY(!first.isFinished());
    app_.clock->advance(1);
    const auto failed = awaitTask(first);
    QVERIFY(failed && failed->timedOut());
    QCOMPARE(failed->error().message,
             QStringLiteral("Initialization timeout in AuthService after 12s"));
    QCOMPARE(log.count("⏱️ Initialization timeout in AuthService after 12s"), 1);
    QVERIFY(!app_.registry->isRegistered<auth::AuthService>());
    QVERIFY(!app_.registry->isRegistered<im::ImService>());

    const core::Task<Outcome<void>> retry = coreServices();
    app_.script.release("AuthService");
    const auto retried = awaitTask(retry);
    QVERIFY(retried && retried->ok());
    QCOMPARE(app_.script.started.count("AuthService"), 1);
    QVERIFY(!coreInstances(*app_.registry).contains(nullptr));
  }

  // The call controller comes after all eleven steps have ended, also when one failed and one
  // ran past its limit; a failed step leaves its service out, a late one registers when done.
  void callControllerAfterEveryParallelStep() {
    LogCapture log;
    app_.script.fail("ThemePreferenceService", "no theme today");
    app_.script.hold("ChatSkillUsageService");
    const core::Task<Outcome<void>> run = coreServices();
    QTRY_VERIFY_WITH_TIMEOUT(app_.registry->isRegistered<core::ChatThinkingCollapseService>(),
                             5000);
    QTRY_VERIFY_WITH_TIMEOUT(app_.registry->isRegistered<core::FeatureFlagService>(), 5000);
    QVERIFY(!run.isFinished());
    QVERIFY(!app_.registry->isRegistered<calls::CallController>());
    app_.clock->advance(12000);
    const auto done = awaitTask(run);
    QVERIFY(done && done->ok());
    QVERIFY(app_.registry->isRegistered<calls::CallController>());
    QVERIFY(!app_.registry->isRegistered<core::ThemePreferenceService>());
    QVERIFY(!app_.registry->isRegistered<core::ChatSkillUsageService>());
    QCOMPARE(log.count("❌ Init step failed: ThemePreferenceService, error: no theme today"), 1);
    QCOMPARE(log.count("⏱️ Initialization timeout in ChatSkillUsageService after 12s"), 1);

    app_.script.release("ChatSkillUsageService");
    QTRY_VERIFY_WITH_TIMEOUT(app_.registry->isRegistered<core::ChatSkillUsageService>(), 5000);
  }

  // The thirteen start at once; the three after them run one after another, each only after
  // the one before it has finished.
  void deferredSerialStepsRunInOrder() {
    QVERIFY(awaitTask(coreServices()));
    LogCapture log;
    app_.script = test::StepScript();
    app_.script.hold("DeepLinkService");
    const core::Task<void> deferred = startup::runDeferredInit(*app_.context);
    QTRY_VERIFY_WITH_TIMEOUT(app_.script.started.contains("DeepLinkService"), 5000);
    QCOMPARE(app_.script.started.size(), 13); // the avatar cropper is put without a step's work
    QCOMPARE(app_.script.started.last(), QStringLiteral("DeepLinkService"));
    QTest::qWait(50);
    QVERIFY(!app_.script.started.contains("PushTapHandler"));
    app_.script.release("DeepLinkService");
    QVERIFY(test::awaitDone(deferred));
    QCOMPARE(app_.script.started.mid(12),
             (QStringList{"DeepLinkService", "PushTapHandler", "OssService"}));
    QVERIFY(app_.registry->isRegistered<chat::OssService>());
    QVERIFY(app_.registry->isRegistered<auth::AvatarCropperService>());
    QVERIFY(app_.registry->isRegistered<settings::UserSettingsService>());
    QCOMPARE(log.count("✅ Deferred init completed"), 1);

    // Once per process: a second run does nothing.
    QVERIFY(test::awaitDone(startup::runDeferredInit(*app_.context)));
    QCOMPARE(log.count("🔄 Deferred init started"), 1);
  }

  // A sign-out of the registered session resets the chat service first, then the friend, agent,
  // agent-category and user-settings caches.
  void signOutResetsTheRegisteredServicesInOrder() {
    QVERIFY(awaitTask(coreServices()));
    QVERIFY(test::awaitDone(startup::runDeferredInit(*app_.context)));
    core::ServiceRegistry& r = *app_.registry;
    auto* agentService = r.find<agents::AgentService>();
    auto* categoryService = r.find<agents::AgentCategoryService>();
    agentService->loaded = true;
    categoryService->loaded = true;
    QStringList order;
    QObject watcher;
    connect(r.find<im::ImService>(), &im::ImService::runtimeStateReset, &watcher,
            [&order] { order << "chat"; });
    connect(r.find<contacts::FriendService>(), &contacts::FriendService::stateReset, &watcher,
            [&order] { order << "friends"; });
    const QPropertyNotifier agentsReset =
        agentService->loaded.addNotifier([&] { order << "agents"; });
    const QPropertyNotifier categoriesReset =
        categoryService->loaded.addNotifier([&] { order << "categories"; });
    connect(r.find<settings::UserSettingsService>(), &settings::UserSettingsService::stateReset,
            &watcher, [&order] { order << "settings"; });
    QVERIFY(test::awaitDone(r.find<auth::AuthService>()->logout(false)));
    QCOMPARE(order, QStringList({"chat", "friends", "agents", "categories", "settings"}));
  }

  // Without FriendQrService the deep-link service cannot be built: the two after it stay out.
  void failedDeepLinkStopsTheRest() {
    QVERIFY(awaitTask(coreServices()));
    LogCapture log;
    app_.script.fail("FriendQrService", "scripted");
    QVERIFY(test::awaitDone(startup::runDeferredInit(*app_.context)));
    QVERIFY(!app_.registry->isRegistered<conversations::FriendQrService>());
    QVERIFY(!app_.registry->isRegistered<core::DeepLinkService>());
    QVERIFY(!app_.registry->isRegistered<core::PushTapHandler>());
    QVERIFY(!app_.registry->isRegistered<chat::OssService>());
    QCOMPARE(
        log.count("❌ Init step failed: DeepLinkService, error: FriendQrService is not registered"),
        1);
    QCOMPARE(log.count("✅ Deferred init completed"), 0);
  }

  // The root state starts the deferred services after its first frame, once per process, also
  // when it is created again.
  void deferredStartOncePerProcess() {
    QVERIFY(awaitTask(coreServices()));
    LogCapture log;
    for (int build = 0; build < 2; ++build) {
      startup::MainAppState state(*app_.context);
      state.initState(nullptr);
      state.afterFirstFrame();
      state.dispose();
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count("✅ Deferred init completed"), 1, 5000);
    QCOMPARE(log.count("🔄 Deferred init started"), 1);
  }

  // A failing database step fails the bootstrap before any service is created.
  void databaseStepFailureFailsTheBootstrap() {
    app_.script.fail("LocalDb.initDatabaseFactory", "disk gone");
    const auto result = awaitTask(startup::bootstrapApp(*app_.context));
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().message, QStringLiteral("disk gone"));
    QVERIFY(!app_.registry->isRegistered<auth::AuthService>());
  }

  void initialRouteFor_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the result's") << "/home" << false << "/home";
    QTest::newRow("blank, signed in") << "  " << true << "/home";
    QTest::newRow("blank, signed out") << "" << false << "/login";
  }
  void initialRouteFor() {
    QFETCH(QString, route);
    QFETCH(bool, signedIn);
    QFETCH(QString, expected);
    startup::BootstrapResult result;
    result.initialRoute = route;
    QCOMPARE(startup::initialRouteFor(result, signedIn), expected);
  }
};

YORB_TEST(StartupRegistrationTest)
#include "StartupRegistrationTest.moc"
