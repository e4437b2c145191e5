/*
 * Checks desktop updates at two levels: the service that starts an updater and the appcast reader
 * that fetches a feed and picks a release. The service tests use a fake that records its calls,
 * while the reader tests fetch over HTTP from a DevService shared by the whole class. What the
 * reader offers goes to a presenter that init() installs for the process and cleanup() removes; it
 * collects the offers in presented_. Each test starts with no offers and an empty release list, so
 * a test that needs releases posts them first.
 */
#include "DevService.h"
#include "FakeAppUpdater.h"
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/http/AppRegion.h"
#include "core/update/AppcastUpdater.h"
#include "core/update/DesktopAutoUpdaterService.h"
#include "core/update/UpdatePresenter.h"

#include <QtTest/QtTest>

using namespace yorb::core;
using nlohmann::json;
using yorb::test::awaitDone;
using yorb::test::awaitTask;
using yorb::test::DevService;
using yorb::test::FakeAppUpdater;
using yorb::test::FakeTimerSource;
using yorb::test::LogCapture;

namespace {

// A flat copy of one call to the presenter. The defaulted comparison lets whole lists be compared,
// which checks number and order of the offers together.
struct Presented {
  QString version; // empty: "nothing newer"
  QString link;
  bool interactive = false;
  bool operator==(const Presented&) const = default;
};

} // namespace

class DesktopUpdaterTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevService> svc_;
  // Filled by the presenter from init(); a test that checks in several stages clears it in
  // between.
  QList<Presented> presented_;

  // Replaces the feed's releases through the service's control address. The platform must be the
  // one in the feed URL that updater() uses, or the reader would not see them.
  bool setReleases(const json& releases) {
    return svc_
        ->request("POST", QStringLiteral("/_control/appcast"),
                  json{{"platform", "macos"}, {"releases", releases}})
        .ok();
  }

  // A reader that believes version 1.0.0, build 100, is installed; releases in the tests are newer
  // or older than that. Returns null if the feed address is refused. The timers are borrowed and
  // must outlive the reader.
  std::unique_ptr<AppcastUpdater> updater(FakeTimerSource* timers = nullptr) {
    AppcastUpdater::Environment environment;
    environment.timers = timers;
    environment.packageInfo = [] {
      return AppPackageInfo{QStringLiteral("1.0.0"), QStringLiteral("100")};
    };
    auto made = std::make_unique<AppcastUpdater>(environment);
    const QString feed = svc_->apiUrl(QStringLiteral("/app/appcast.xml?platform=macos")).toString();
    if (!made->setFeedUrl(feed).ok()) return nullptr;
    return made;
  }

private Q_SLOTS:
  void initTestCase() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void init() {
    presented_.clear();
    // The presenter captures this test object and is global, so cleanup() has to remove it.
    // Without an offer, version and link stay empty, which stands for "nothing newer".
    setUpdatePresenter([this](const std::optional<UpdateOffer>& offer, bool interactive) {
      presented_ << Presented{offer ? offer->version : QString(),
                              offer ? offer->link.toString() : QString(), interactive};
    });
    QVERIFY(setReleases(json::array()));
  }
  void cleanup() { setUpdatePresenter({}); }
  void cleanupTestCase() { svc_.reset(); }

  // The build-time base URL, whatever region is in force.
  void feedUrlIgnoresTheRegion() {
    // The region points to a different host, so a feed address that followed the region would
    // differ from the expected one.
    yorb::http::setRegionEndpoints(yorb::http::AppRegion::global,
                                   {QStringLiteral("https://global.example/v1"), QString()});
    QCOMPARE(desktopUpdateFeedUrl(),
             yorb::http::defaultApiBaseUrl() + QStringLiteral("/app/appcast.xml?platform=macos"));
    // The endpoints are global to the process and would otherwise affect later tests.
    yorb::http::resetRegionEndpoints();
  }

  // Start-up: feed, daily schedule, a background check, one log line.
  void initHandsOverFeedAndSchedule() {
    auto fake = std::make_shared<FakeAppUpdater>();
    DesktopAutoUpdaterService service(fake);
    LogCapture log;
    QVERIFY(awaitDone(service.init()));
    QVERIFY(service.ready());
    // The list fixes the order too: the feed comes first, since a check needs it. The interval is
    // in seconds, 24 × 3600 = 86400.
    QCOMPARE(fake->calls, (QStringList{QStringLiteral("feed ") + desktopUpdateFeedUrl(),
                                       "interval 86400", "check background"}));
    QCOMPARE(log.count(QStringLiteral("DesktopAutoUpdater: initialized with feed ") +
                       desktopUpdateFeedUrl()),
             1);
  }

  // A failed hand-over leaves the updater not ready; a later failure only stops the start-up.
  void initFailures_data() {
    QTest::addColumn<bool>("failFeed");
    QTest::addColumn<bool>("ready");
    QTest::newRow("feed refused") << true << false;
    QTest::newRow("interval refused") << false << true;
  }
  // Readiness depends on the feed alone: once it is accepted, a refused interval still leaves the
  // service ready. Both failures end the start-up before its background check and are logged in
  // the same way.
  void initFailures() {
    QFETCH(bool, failFeed);
    QFETCH(bool, ready);
    auto fake = std::make_shared<FakeAppUpdater>();
    (failFeed ? fake->failFeed : fake->failInterval) = QStringLiteral("refused");
    DesktopAutoUpdaterService service(fake);
    LogCapture log;
    QVERIFY(awaitDone(service.init()));
    QCOMPARE(service.ready(), ready);
    QCOMPARE(log.count(QStringLiteral("DesktopAutoUpdater: init failed: refused")), 1);
    QVERIFY(!fake->calls.contains(QStringLiteral("check background")));
  }

  void interactiveCheck_data() {
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("failCheck");
    QTest::addColumn<QString>("error"); // empty: success
    QTest::addColumn<QString>("logged");
    QTest::newRow("not ready")
        << false << QString() << "desktop updater not initialized"
        << "DesktopAutoUpdater: updater not ready, interactive check refused";
    QTest::newRow("check fails") << true << "offline"
                                 << "offline"
                                 << "DesktopAutoUpdater: interactive check failed: offline";
    QTest::newRow("check works") << true << QString() << QString() << QString();
  }
  void interactiveCheck() {
    QFETCH(bool, ready);
    QFETCH(QString, failCheck);
    QFETCH(QString, error);
    QFETCH(QString, logged);
    auto fake = std::make_shared<FakeAppUpdater>();
    // A refused feed is how the test gets a service that is not ready; init() still completes.
    if (!ready) fake->failFeed = QStringLiteral("refused");
    DesktopAutoUpdaterService service(fake);
    QVERIFY(awaitDone(service.init()));
    // Set after init(), whose own background check would otherwise meet the failure first.
    fake->failCheck = failCheck;
    LogCapture log;
    const auto checked = awaitTask(service.checkInteractively());
    QVERIFY(checked);
    QCOMPARE(checked->ok(), error.isEmpty());
    if (!error.isEmpty()) QCOMPARE(checked->error().message, error);
    if (!logged.isEmpty()) QCOMPARE(log.count(logged), 1);
    // An unready service answers by itself without asking the updater, while a failing check does
    // reach it. That tells the two error rows apart.
    QCOMPARE(fake->calls.contains(QStringLiteral("check interactive")), ready);
  }

  // The appcast reader over the stand-in's feed: a newer release is offered with its page, an
  // interactive check says when there is nothing newer, a background one stays quiet.
  void appcastChecks() {
    std::unique_ptr<AppcastUpdater> reader = updater();
    QVERIFY(reader);
    // The argument means "in the background", so false is the user's own check. With no releases
    // it presents "nothing newer", and the background check after it adds no entry.
    auto checked = awaitTask(reader->checkForUpdates(false));
    QVERIFY(checked && checked->ok());
    QVERIFY(awaitTask(reader->checkForUpdates(true)).value_or(Outcome<void>()).ok());
    QCOMPARE(presented_, (QList<Presented>{{QString(), QString(), true}}));

    // Build 90 is older than the installed 100, and 130 beats 120. The newest stands in the
    // middle, so taking the first or the last entry would give the wrong offer.
    QVERIFY(setReleases(json::array(
        {{{"version", "90"}, {"short_version", "0.9.0"}},
         {{"version", "130"}, {"short_version", "1.3.0"}, {"link", "https://y.example/1.3"}},
         {{"version", "120"}, {"short_version", "1.2.0"}, {"link", "https://y.example/1.2"}}})));
    presented_.clear();
    checked = awaitTask(reader->checkForUpdates(true));
    QVERIFY(checked && checked->ok());
    // A background check announces a version once per process; the user's check every time.
    QVERIFY(awaitTask(reader->checkForUpdates(true)).value_or(Outcome<void>()).ok());
    QVERIFY(awaitTask(reader->checkForUpdates(false)).value_or(Outcome<void>()).ok());
    const Presented offer{QStringLiteral("1.3.0"), QStringLiteral("https://y.example/1.3"), false};
    // Three checks give two offers: the first background check announces 1.3.0, the second keeps
    // quiet about the same version, and the user's check presents it again.
    QCOMPARE(presented_, (QList<Presented>{offer, {offer.version, offer.link, true}}));
  }

  // Only a web address is offered as the link: the page, else the download.
  void offerLinkIsAWebAddress() {
    std::unique_ptr<AppcastUpdater> reader = updater();
    // The page is a file URL and is passed over, so the download address takes its place.
    QVERIFY(setReleases(json::array({{{"short_version", "2.0"},
                                      {"link", "file:///etc/passwd"},
                                      {"download_url", "https://y.example/2.0.dmg"}}})));
    QVERIFY(awaitTask(reader->checkForUpdates(false)).value_or(Outcome<void>()).ok());
    QCOMPARE(presented_.size(), 1);
    QCOMPARE(presented_[0].link, QStringLiteral("https://y.example/2.0.dmg"));
  }

  void feedFailures_data() {
    QTest::addColumn<json>("failure");
    QTest::addColumn<QString>("error");
    QTest::newRow("server error") << json{{"status", 503}} << "appcast request failed";
    // The answer arrives with status 200 but its elements are never closed, so the failure must
    // come from parsing and not from the request.
    QTest::newRow("not xml") << json{{"status", 200}, {"body", "<rss><channel><item>"}}
                             << "appcast is not well-formed";
  }
  void feedFailures() {
    QFETCH(json, failure);
    QFETCH(QString, error);
    std::unique_ptr<AppcastUpdater> reader = updater();
    QVERIFY(svc_->failNext(QStringLiteral("/app/appcast.xml"), failure));
    const auto checked = awaitTask(reader->checkForUpdates(false));
    QVERIFY(checked && !checked->ok());
    // Only the start of the message is compared, which leaves room for details after it.
    QVERIFY2(checked->error().message.startsWith(error), qPrintable(checked->error().message));
    // Even for the user's own check a failure is reported through the result alone; presenting
    // "nothing newer" here would be wrong.
    QVERIFY(presented_.isEmpty());
  }

  void feedAndIntervalAreChecked() {
    AppcastUpdater reader;
    QVERIFY(!reader.setFeedUrl(QStringLiteral("file:///tmp/appcast.xml")).ok());
    QVERIFY(!reader.setFeedUrl(QStringLiteral("not a url")).ok());
    QVERIFY(!reader.setScheduledCheckInterval(0).ok());
    // Neither address above was accepted, so the reader has no feed and the check must fail
    // instead of reporting success.
    const auto checked = awaitTask(reader.checkForUpdates(false));
    QVERIFY(checked && !checked->ok());
  }

  // The schedule checks in the background once per interval.
  void scheduleChecksEveryInterval() {
    // Declared before the reader, so it is destroyed after it; the reader keeps using these timers
    // for its schedule.
    FakeTimerSource timers;
    std::unique_ptr<AppcastUpdater> reader = updater(&timers);
    // Requests of earlier tests are still on the service's list and would spoil the counts.
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/requests/clear")).ok());
    QVERIFY(reader->setScheduledCheckInterval(60).ok());
    const auto feedRequests = [this] {
      return svc_->requests(QStringLiteral("/app/appcast.xml")).size();
    };
    // The interval is 60 seconds, so 59999 ms bring no request and one more brings the first.
    // Setting the interval therefore does not check at once.
    timers.advance(59999);
    QCOMPARE(feedRequests(), size_t(0));
    timers.advance(1);
    // The fake clock only fires the timer; the request still travels over HTTP, so the count is
    // polled for.
    QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), size_t(1), 5000);
    // Another full interval brings a second request, which shows that the timer repeats.
    timers.advance(60000);
    QTRY_COMPARE_WITH_TIMEOUT(feedRequests(), size_t(2), 5000);
  }
};

YORB_TEST(DesktopUpdaterTest)
#include "DesktopUpdaterTest.moc"
