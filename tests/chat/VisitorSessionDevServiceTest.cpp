/*
 * Calls chat::updateVisitorSession against a local service seeded with one visitor session, and
 * checks the code, HTTP status, message and no-response flag that come back. Each test, and each
 * data row, gets its own signed-in service and a client pointed at it. Failures are scripted on
 * the service before the call, so the mapping is exercised on real HTTP answers.
 */
#include "ShippedTranslations.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/VisitorSessionApi.h"
#include "core/http/HttpClient.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using Json = nlohmann::json;

namespace {

// The rows below use this id, "visit1"; the id "other" is absent here on purpose, which makes the
// service answer 404 by itself.
QByteArray visitorSeed() {
  return DevService::seedWithSession(Json{{"session_id", "visit1"},
                                          {"type", "group"},
                                          {"is_visitor", true},
                                          {"name", "Site visitor"}});
}

} // namespace

// Banning and closing a site visitor's session over REST, and what each outcome maps to.
class VisitorSessionDevServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SignedInService> dev_;
  // Declared after dev_ and so destroyed before it, the same order cleanup uses.
  std::unique_ptr<http::HttpClient> client_;

  // An empty optional means the wait gave no result, which is different from a result that reports
  // a failure. With ban false the session is closed instead.
  std::optional<chat::ApiActionResult> call(const QString& sessionId, bool ban) {
    return awaitTask(chat::updateVisitorSession(*client_, sessionId, ban));
  }

private Q_SLOTS:
  // The checks compare English wording, so the language is fixed before the first call.
  void initTestCase() { installShippedTranslations(QStringLiteral("en_US")); }
  void init() {
    dev_ = std::make_unique<SignedInService>(visitorSeed());
    QVERIFY2(dev_->ready(), qPrintable(dev_->service.errorString()));
    client_ = std::make_unique<http::HttpClient>(
        http::HttpClientOptions::at(dev_->service.baseUrl().toString()));
    dev_->binder()(client_.get());
  }
  void cleanup() {
    client_.reset();
    dev_.reset();
  }

  void banAndCloseReachTheService() {
    for (const bool ban : {true, false}) {
      // Both passes share one service, so the log is emptied for the count of one to hold in each.
      dev_->clearRequests();
      const auto result = call(QStringLiteral(" visit1 "), ban);
      QVERIFY(result);
      QCOMPARE(result->code, 0);
      QCOMPARE(result->httpStatus, 200);
      QVERIFY(result->message.isEmpty());
      const Json requests =
          dev_->requests(ban ? QStringLiteral("/widget/sessions/ban") : "/widget/sessions/close");
      QCOMPARE(requests.size(), std::size_t(1));
      // The id was passed with blanks around it and must arrive trimmed.
      QCOMPARE(requests[0]["body"]["session_id"], Json("visit1"));
    }
  }

  void outcomes_data() {
    QTest::addColumn<QString>("spec"); // the scripted failure, as JSON; empty: none
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("service's refusal")
        << "{\"status\":200,\"code\":7,\"msg\":\"not allowed\"}" << "visit1" << 7 << 200
        << "not allowed";
    // The body is JSON quoted inside JSON; once the spec is parsed the service sends {"code":9}.
    // With no msg in it, the general text is shown.
    QTest::newRow("refusal without a message")
        << "{\"status\":200,\"body\":\"{\\\"code\\\":9}\"}" << "visit1" << 9 << 200
        << "Something went wrong. Please try again.";
    // A body that is no JSON leaves the status to decide: 403 becomes 4003. The empty message
    // column leaves the wording unchecked.
    QTest::newRow("403") << "{\"status\":403,\"body\":\"denied\"}" << "visit1" << 4003 << 403
                         << QString();
    QTest::newRow("not the user's session") << QString() << "other" << 4004 << 404 << QString();
    // The code in the body wins over the one derived from the status, so the result is 12.
    QTest::newRow("500 with a code") << "{\"status\":500,\"code\":12,\"msg\":\"down\"}" << "visit1"
                                     << 12 << 500 << "down";
    // An array is no valid answer even with status 200, so it counts as a failure with code 50001.
    QTest::newRow("200 without an object") << "{\"status\":200,\"body\":\"[1]\"}" << "visit1"
                                           << 50001 << 200
                                           << "Something went wrong. Please try again.";
  }
  void outcomes() {
    QFETCH(QString, spec);
    QFETCH(QString, sessionId);
    // The failure is scripted for the ban address, which is why the call below always bans.
    if (!spec.isEmpty())
      QVERIFY(dev_->service.failNext(QStringLiteral("/widget/sessions/ban"),
                                     Json::parse(spec.toStdString())));
    const auto result = call(sessionId, true);
    QVERIFY(result);
    QTEST(int(result->code), "code");
    QTEST(result->httpStatus, "status");
    QFETCH(QString, message);
    if (!message.isEmpty()) QCOMPARE(result->message, message);
    QVERIFY(!result->message.isEmpty());
    QVERIFY(!result->noResponse);
  }

  // Blanks trim to an empty id, which is refused before a request is made: the code is 10003 and
  // the service's log stays empty.
  void emptyIdSendsNothing() {
    dev_->clearRequests();
    const auto result = call(QStringLiteral("  "), false);
    QVERIFY(result);
    QCOMPARE(result->code, 10003);
    QCOMPARE(result->message, QStringLiteral("The session is missing."));
    QCOMPARE(dev_->requests(QStringLiteral("/widget/sessions/close")).size(), std::size_t(0));
  }

  // Nothing listening: a failure, flagged as having had no response.
  void noResponseIsAFailure() {
    http::HttpClient closed(http::HttpClientOptions::at(QStringLiteral("http://127.0.0.1:9/v1")));
    const auto result = awaitTask(chat::updateVisitorSession(closed, "visit1", true));
    QVERIFY(result);
    // The same code as for an unusable 200 answer; the status 0 and the noResponse flag tell the
    // two apart.
    QCOMPARE(result->code, 50001);
    QCOMPARE(result->httpStatus, 0);
    QVERIFY(result->noResponse);
    QVERIFY(!result->ok());
  }
};

YORB_TEST(VisitorSessionDevServiceTest)
#include "VisitorSessionDevServiceTest.moc"
