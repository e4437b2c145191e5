// The links of the settings pages to the service's web site: the origin rule, the opening through
// the link check, the stand-in's documents at that origin, and the about page's update check.
#include "DevService.h"
#include "FakeAppUpdater.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/async/Awaiters.h"
#include "core/links/LinkOpener.h"
#include "core/registry/ServiceRegistry.h"
#include "core/update/AppUpdateService.h"
#include "core/update/DesktopAutoUpdaterService.h"
#include "settings/AboutPageState.h"
#include "settings/ServiceSiteLinks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::DevService;

namespace {

// An updater whose interactive check waits until the test lets it end.
class HeldUpdater : public QObject, public test::FakeAppUpdater {
  Q_OBJECT
public:
  // A background check succeeds at once and leaves no trace, so only interactive checks are
  // recorded and held. The call is recorded before the wait, which lets a test count a check that
  // has started but not ended.
  core::Task<core::Outcome<void>> checkForUpdates(bool inBackground) override {
    if (inBackground) co_return core::Outcome<void>::success();
    calls << QStringLiteral("check interactive");
    // The check stays suspended here until the test emits released(), and with it the page's
    // checkForUpdates() that awaits it.
    co_await core::awaitSignal(this, &HeldUpdater::released);
    co_return core::Outcome<void>::success();
  }
Q_SIGNALS:
  void released();
};

} // namespace

class ServiceSiteLinksTest : public QObject {
  Q_OBJECT
  QList<QUrl> launched_;
  // What the fake launcher answers. False plays a system that was asked to open the link and
  // refused.
  bool launcherAccepts_ = true;

private Q_SLOTS:
  void init() {
    launched_.clear();
    launcherAccepts_ = true;
    // The launcher is set through a free function and captures this, so it has to be taken out
    // again in cleanup(), or a later call would write into a test object that is gone.
    core::setUrlLauncher([this](const QUrl& url) {
      launched_ << url;
      return launcherAccepts_;
    });
  }
  void cleanup() { core::setUrlLauncher({}); }

  // Each expected link is the scheme, host and stated port of the base, followed by the support
  // path; the base's own path is dropped. An empty expectation means that the base gives no origin
  // and so no link.
  void origin_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("support");
    QTest::newRow("stated port") << "https://h:8443/v1"
                                 << "https://h:8443/support";
    QTest::newRow("development") << "http://127.0.0.1:27180/v1"
                                 << "http://127.0.0.1:27180/support";
    // 443 is the default port of https, yet it stays in the link because the base spells it out.
    // The next row shows that no port is added where none is written.
    QTest::newRow("default port written out is kept") << "https://h:443/v1"
                                                      << "https://h:443/support";
    QTest::newRow("no port") << "https://api.example.com/v1/"
                             << "https://api.example.com/support";
    QTest::newRow("blanks around") << "  https://h/v1\t"
                                   << "https://h/support";
    QTest::newRow("query and fragment dropped") << "https://h/v1?x=1#top"
                                                << "https://h/support";
    // The user name and password of the base must not travel into a link that is handed to another
    // program.
    QTest::newRow("credentials left out") << "https://user:secret@h:8443/v1"
                                          << "https://h:8443/support";
    QTest::newRow("IPv6 host") << "http://[::1]:27180/v1"
                               << "http://[::1]:27180/support";
    // Without a scheme, "h/v1" is a relative path to a URL parser, so h is not taken as the host.
    QTest::newRow("no scheme") << "h/v1"
                               << "";
    QTest::newRow("no host") << "file:///v1"
                             << "";
    QTest::newRow("empty host") << "https:///v1"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    // A port ends at 65535, so this base is an invalid URL and gives the empty text instead of a
    // link with a mangled port.
    QTest::newRow("does not parse") << "https://h:99999999/v1"
                                    << "";
  }
  void origin() {
    QFETCH(QString, base);
    QFETCH(QString, support);
    QCOMPARE(settings::serviceSiteUrlFrom(base, QString::fromLatin1(settings::kSupportPath)),
             support);
  }

  // A link that opens shows nothing; one that does not shows the one toast, whatever the cause.
  void openingALink_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("launches");
    QTest::newRow("opened") << "http://127.0.0.1:27180/support" << true << true << 1;
    // The empty link is what serviceSiteUrlFrom gives for a base without an origin. The launcher
    // would accept, but it is not asked: 0 launches.
    QTest::newRow("no origin") << "" << true << false << 0;
    // Here the launcher is asked once and says no, so the launch count is 1 although nothing
    // opened.
    QTest::newRow("launch refused") << "http://127.0.0.1:27180/support" << false << false << 1;
  }
  void openingALink() {
    QFETCH(QString, link);
    QFETCH(bool, accepts);
    QFETCH(bool, opened);
    QFETCH(int, launches);
    launcherAccepts_ = accepts;
    test::ToastCapture toasts;
    // The registry stays empty: opening a link and showing its toast need no registered service in
    // these rows.
    core::ServiceRegistry registry;
    const auto result = awaitTask(settings::openSettingsLink(link, &registry));
    // The result is dereferenced below, so it has to be checked first.
    QVERIFY(result);
    QCOMPARE(*result, opened);
    QCOMPARE(launched_.size(), launches);
    // In the row without an origin launched_ is empty, and reading its first entry would be out of
    // range.
    if (launches) QCOMPARE(launched_[0].toString(), link);
    QCOMPARE(toasts.size(), opened ? 0 : 1);
    if (!opened)
      QCOMPARE(toasts[0], (QVariantList{QStringLiteral("settings_link_unavailable"), true}));
  }

  // The stand-in serves the four documents at the origin of its base URL.
  void standInServesTheDocuments() {
    DevService service;
    QVERIFY(service.isRunning());
    QNetworkAccessManager network;
    for (const char* path : {settings::kSupportPath, settings::kTermsOfServicePath,
                             settings::kPrivacyPolicyPath, settings::kAccountDeletionWebPath}) {
      const QString link =
          settings::serviceSiteUrlFrom(service.baseUrl().toString(), QString::fromLatin1(path));
      // The service's base URL has a path of its own. Finding /v1 here would mean that the
      // document path was appended to it instead of replacing it.
      QVERIFY(!link.contains(QLatin1String("/v1")));
      QNetworkReply* reply = network.get(QNetworkRequest(QUrl(link)));
      // The reply makes progress only while the event loop runs. QTRY_VERIFY runs it until the
      // reply is finished or the time is up.
      QTRY_VERIFY(reply->isFinished());
      QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
      QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith("text/html"));
      QVERIFY(reply->readAll().contains("<h1>"));
      // get() leaves the deletion of the reply to its caller. deleteLater() puts it off until
      // control is back in the event loop.
      reply->deleteLater();
    }
  }

  // The first two rows each take away one participant, the third lets the updater itself fail, and
  // the last has everything in place and expects no toast.
  void updateCheckFailures_data() {
    QTest::addColumn<bool>("updateService");
    QTest::addColumn<bool>("updater");
    QTest::addColumn<QString>("failCheck");
    QTest::addColumn<int>("toasts");
    QTest::newRow("no update service") << false << true << "" << 1;
    QTest::newRow("no updater") << true << false << "" << 1;
    QTest::newRow("check failed") << true << true << "feed unreadable" << 1;
    QTest::newRow("checked") << true << true << "" << 0;
  }
  // Every failure is the one toast; a check that ran leaves the presenting to the updater.
  void updateCheckFailures() {
    QFETCH(bool, updateService);
    QFETCH(bool, updater);
    QFETCH(QString, failCheck);
    QFETCH(int, toasts);
    core::ServiceRegistry registry;
    if (updateService) registry.put(new core::AppUpdateService);
    // The fake exists in each row, registered or not, so that its calls can be read at the end.
    // Without the desktop service around it, the list holds no interactive check.
    auto fake = std::make_shared<test::FakeAppUpdater>();
    if (updater) {
      auto* desktop = registry.put(new core::DesktopAutoUpdaterService(fake));
      QVERIFY(test::awaitDone(desktop->init()));
      // The failure is set only after init() has finished, so that nothing init() does can run
      // into it.
      fake->failCheck = failCheck;
    }
    // Capturing starts after the set-up, so the count holds only what the check itself shows.
    test::ToastCapture shown;
    settings::AboutPageState state(&registry);
    QVERIFY(test::awaitDone(state.checkForUpdates()));
    QCOMPARE(shown.size(), toasts);
    if (toasts) QCOMPARE(shown[0], (QVariantList{QStringLiteral("update_check_failed"), true}));
    // The expected count is 1 only with both services registered. The row "check failed" also
    // counts 1, since the updater was asked and failed afterwards; with either one missing it is
    // 0.
    QCOMPARE(fake->calls.count(QStringLiteral("check interactive")), int(updateService && updater));
    // The flag has to fall on the failing paths too, or the page would go on showing a running
    // check.
    QVERIFY(!state.checking());
  }

  // A second tap while a check runs starts nothing; the state dropped mid-check changes nothing.
  void oneCheckAtATime() {
    core::ServiceRegistry registry;
    registry.put(new core::AppUpdateService);
    auto held = std::make_shared<HeldUpdater>();
    auto* desktop = registry.put(new core::DesktopAutoUpdaterService(held));
    QVERIFY(test::awaitDone(desktop->init()));
    test::ToastCapture toasts;
    auto state = std::make_unique<settings::AboutPageState>(&registry);
    // The task runs up to its first wait within the call itself, so checking() is already true on
    // the next line without a turn of the event loop.
    core::Task<void> first = state->checkForUpdates();
    QVERIFY(state->checking());
    // The second call finishes while the first is still held. It neither waits for that check nor
    // asks the updater, so the count stays at 1.
    QVERIFY(test::awaitDone(state->checkForUpdates()));
    QCOMPARE(held->calls.count(QStringLiteral("check interactive")), 1);
    Q_EMIT held->released();
    QVERIFY(test::awaitDone(first));
    QVERIFY(!state->checking());

    // A new check can start once the first has ended, which shows that the guard against a second
    // tap is lifted again.
    core::Task<void> again = state->checkForUpdates();
    QVERIFY(state->checking());
    // The state goes while its check is suspended, and the signal then lets that check run on
    // without it. The count of 2 proves that the check had really started, so the missing toast is
    // not due to a check that never ran.
    state.reset();
    Q_EMIT held->released();
    QCOMPARE(held->calls.count(QStringLiteral("check interactive")), 2);
    QCOMPARE(toasts.size(), 0);
  }
};

// The .moc include has to follow because classes with Q_OBJECT are defined in this .cpp,
// HeldUpdater among them.
YORB_TEST(ServiceSiteLinksTest)
#include "ServiceSiteLinksTest.moc"
