/*
 * Plays the desktop side of a QR sign-in against a local service, with a fake clock deciding when
 * the next status poll is due. A test puts the QR service in the bench's registry, builds the
 * controller on that registry and the clock, activates it, then alternates between waiting for a
 * poll and advancing one second. The waits are real ones, because replies arrive through the event
 * loop, which the fake clock does not move.
 */
#include "AuthTestBench.h"
#include "FakeTimerSource.h"
#include "TestRegistry.h"

#include "auth/QrLoginController.h"
#include "auth/QrLoginService.h"
#include "core/i18n/Translations.h"

#include <QUrlQuery>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using Json = nlohmann::json;
using test::DevService;

// The QR sign-in against the local service stand-in, over loopback: the desktop shows a code,
// another device scans and confirms it, and the application signs in as that device's user.
class QrLoginFlowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(test::awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  void confirmedCodeSignsIn() {
    i18n::setTranslationTable({});
    test::AuthTestBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.service->errorString()));
    auto* qr = bench.registry.put(new QrLoginService);
    qr->init([&bench](http::HttpClient* client) { bench.authService().bindHttpClient(client); });
    test::FakeTimerSource timers;
    QrLoginController controller(bench.registry, timers);

    controller.activate();
    QTRY_VERIFY_WITH_TIMEOUT(controller.status() == std::optional<QString>("pending_scan"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(bench.requestCount("/auth/qr/status"), 1, 5000);
    // The service can have the request logged before its reply is handled here, so the end of the
    // poll is awaited too before the clock moves.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPollInFlight(), 5000);
    const Json sent = bench.service->requests("/auth/qr/create");
    QCOMPARE(sent.size(), 1u);
    QCOMPARE(sent[0]["body"], Json({{"device_label", "web_desktop"}}));

    // The phone reads the code and acts on it.
    const QUrlQuery code(QUrl(controller.qrText().value_or(QString())));
    // The session id and token come out of the displayed code's own query, so this also proves the
    // code carries all a second device needs.
    const Json phone{{"qr_session_id", code.queryItemValue("sid").toStdString()},
                     {"qt", code.queryItemValue("qt").toStdString()},
                     {"user_id", DevService::bob().id.toStdString()}};
    QVERIFY(bench.service->request("POST", "/_control/qr/scan", phone).ok());
    timers.advance(1000);
    QTRY_VERIFY_WITH_TIMEOUT(controller.status() == std::optional<QString>("scanned"), 5000);
    QCOMPARE(controller.scannerName(), std::optional<QString>(DevService::bob().username));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPollInFlight(), 5000);

    QVERIFY(bench.service->request("POST", "/_control/qr/confirm", phone).ok());
    timers.advance(1000);
    QTRY_VERIFY_WITH_TIMEOUT(bench.authService().isLoggedIn(), 5000);
    QCOMPARE(bench.authService().currentUserId(), std::optional<QString>(DevService::bob().id));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isLoading(), 5000);
    QCOMPARE(controller.status(), std::optional<QString>("confirmed"));
    QCOMPARE(controller.message(), std::nullopt);
    QVERIFY(!controller.isPolling());
    QCOMPARE(bench.requestCount("/auth/qr/exchange"), 1);
    timers.advance(5000);
    // One status request came from activation and one from each 1000 ms step; five more seconds
    // after confirmation add none.
    QCOMPARE(bench.requestCount("/auth/qr/status"), 3);
  }

  // The service fails every status request: the fifth failure in a row stops polling.
  void unreachableStatusStopsPolling() {
    i18n::setTranslationTable({});
    test::AuthTestBench bench;
    QVERIFY(bench.start());
    auto* qr = bench.registry.put(new QrLoginService);
    qr->init([&bench](http::HttpClient* client) { bench.authService().bindHttpClient(client); });
    // Ten failures are more than the five polls below use up, so the service cannot recover first
    // and hide a controller that fails to stop.
    QVERIFY(bench.service->failNext("/auth/qr/status", Json{{"status", 503}, {"count", 10}}));
    test::FakeTimerSource timers;
    QrLoginController controller(bench.registry, timers);
    controller.activate();
    for (int poll = 1; poll <= 5; ++poll) {
      QTRY_COMPARE_WITH_TIMEOUT(bench.requestCount("/auth/qr/status"), poll, 5000);
      // The count runs 1, 2, 3, 4 and then falls to 0, as stopping resets it. Waiting for it also
      // ensures the reply was handled before the clock moves.
      QTRY_COMPARE_WITH_TIMEOUT(controller.pollFailures(), poll == 5 ? 0 : poll, 5000);
      timers.advance(1000);
    }
    QCOMPARE(controller.message(), std::optional<QString>("login_qr_poll_network_error"));
    QVERIFY(!controller.isPolling());
    QVERIFY(controller.qrText().has_value());
    // A short real wait gives a stray sixth request time to reach the service.
    QTest::qWait(50);
    QCOMPARE(bench.requestCount("/auth/qr/status"), 5);
  }
};

YORB_TEST(QrLoginFlowTest)
#include "QrLoginFlowTest.moc"
