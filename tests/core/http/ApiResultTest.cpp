/*
 * Checks how an ApiResult is built from a reply whose JSON envelope holds code, msg and data. Data
 * rows give a body, and in two tests an HTTP status too; each test passes them to one factory
 * function and compares the outcome with the row. Across the tables, 50001 is the code of a
 * failure for which the reply gives no usable error code, and kFallback is the message when it
 * gives no usable text.
 */
#include "TestRegistry.h"

#include "core/http/ApiResult.h"

#include <QtTest/QtTest>

using namespace yorb::http;

namespace {

const QString kFallback = QStringLiteral("fallback text");

// With exceptions turned off, text that is not JSON parses to a discarded value. It is then
// wrapped as a JSON string, so the factories receive an HTML page or plain text as a string body
// and not as a parse failure.
Json parsed(const QByteArray& text) {
  Json j = Json::parse(text.toStdString(), nullptr, false);
  return j.is_discarded() ? Json(text.toStdString()) : j;
}

} // namespace

class ApiResultTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fromResponse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    // fromResponse is given no HTTP status, so the reported one follows from the body: 200 for an
    // object with a refusing or missing code, 0 when the body is not an object or when code 0
    // comes without a data object.
    QTest::newRow("array body") << QByteArray("[1,2]") << false << 50001LL << 0 << kFallback << "";
    QTest::newRow("text body") << QByteArray("<html>oops</html>") << false << 50001LL << 0
                               << kFallback << "";
    QTest::newRow("refusal, msg trimmed")
        << QByteArray("{\"code\":7,\"msg\":\"  denied \\n\"}") << false << 7LL << 200 << "denied"
        << "";
    QTest::newRow("refusal, blank msg")
        << QByteArray("{\"code\":7,\"msg\":\"   \"}") << false << 7LL << 200 << kFallback << "";
    // A code sent as text is read as a number, so "7" is a refusal with code 7.
    QTest::newRow("code as text") << QByteArray("{\"code\":\"7\"}") << false << 7LL << 200
                                  << kFallback << "";
    QTest::newRow("no code") << QByteArray("{\"data\":{}}") << false << 50001LL << 200 << kFallback
                             << "";
    // Code 0 alone is not a success here: data must be an object as well. In the next row the
    // message "ok" is dropped for the fallback, since it does not describe the failure.
    QTest::newRow("code 0, data array")
        << QByteArray("{\"code\":0,\"data\":[]}") << false << 50001LL << 0 << kFallback << "";
    QTest::newRow("code 0, no data")
        << QByteArray("{\"code\":0,\"msg\":\"ok\"}") << false << 50001LL << 0 << kFallback << "";
    QTest::newRow("success") << QByteArray("{\"code\":0,\"msg\":\"x\",\"data\":{\"name\":\"Ann\"}}")
                             << true << 0LL << 200 << ""
                             << "Ann";
    // The fraction is cut off, not rounded: 0.9 becomes 0 and succeeds, where rounding would give
    // 1 and a refusal.
    QTest::newRow("float code truncated")
        << QByteArray("{\"code\":0.9,\"data\":{\"name\":\"B\"}}") << true << 0LL << 200 << ""
        << "B";
  }
  void fromResponse() {
    QFETCH(QByteArray, body);
    int parses = 0;
    const auto result = ApiResult<QString>::fromResponse(
        kFallback,
        [&](const Json& data) {
          // Counting the calls shows that the payload parser runs once on success and not at all
          // on a failure.
          ++parses;
          return yorb::json::trimmedOrEmpty(yorb::json::field(data, "name"));
        },
        parsed(body));
    QTEST(result.success, "success");
    QTEST(result.code, "code");
    QTEST(result.httpStatus, "status");
    QTEST(result.message, "message");
    QFETCH(bool, success);
    QCOMPARE(parses, success ? 1 : 0);
    if (success)
      QTEST(*result.data, "name");
    else
      QVERIFY(!result.data);
  }

  void fromVoidResponse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("code text 0, no data")
        << QByteArray("{\"code\":\"0\"}") << true << 0LL << 200 << "";
    // No payload is expected, so the shape of data does not matter; fromResponse turns code 0 with
    // an array into a failure.
    QTest::newRow("code 0, data array ignored")
        << QByteArray("{\"code\":0,\"data\":[1]}") << true << 0LL << 200 << "";
    QTest::newRow("refusal, blank msg")
        << QByteArray("{\"code\":20008,\"msg\":\"  \"}") << false << 20008LL << 200 << kFallback;
    // Code and message fall back separately: the missing code becomes 50001 while "why" is kept.
    QTest::newRow("no code") << QByteArray("{\"data\":{},\"msg\":\"why\"}") << false << 50001LL
                             << 200 << "why";
    QTest::newRow("array body") << QByteArray("[]") << false << 50001LL << 0 << kFallback;
  }
  void fromVoidResponse() {
    QFETCH(QByteArray, body);
    const auto result = ApiResult<>::fromVoidResponse(kFallback, parsed(body));
    QTEST(result.success, "success");
    QTEST(result.code, "code");
    QTEST(result.httpStatus, "status");
    QTEST(result.message, "message");
    QVERIFY(!result.data);
  }

  void fromEmptyResponse_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("resultStatus");
    QTest::addColumn<QString>("message");
    QTest::newRow("200 code 0") << 200 << QByteArray("{\"code\":0}") << true << 0LL << 200 << "";
    // Code 0 counts only together with status 200. With 201 or 500 the result is a failure that
    // keeps the real HTTP status.
    QTest::newRow("201 code 0") << 201 << QByteArray("{\"code\":0}") << false << 50001LL << 201
                                << kFallback;
    QTest::newRow("500 code 0") << 500 << QByteArray("{\"code\":0}") << false << 50001LL << 500
                                << kFallback;
    QTest::newRow("code text 0") << 200 << QByteArray("{\"code\":\"0\"}") << true << 0LL << 200
                                 << "";
    QTest::newRow("code abc") << 200 << QByteArray("{\"code\":\"abc\",\"msg\":\"\"}") << false
                              << 50001LL << 200 << kFallback;
    QTest::newRow("refusal with msg") << 200 << QByteArray("{\"code\":10010,\"msg\":\" captcha \"}")
                                      << false << 10010LL << 200 << "captcha";
    // 1.9 is cut to 1, which is still not 0, so the refusal carries code 1.
    QTest::newRow("float code") << 200 << QByteArray("{\"code\":1.9}") << false << 1LL << 200
                                << kFallback;
    // The status stays 200 for an unreadable body, because here it comes from the response and not
    // from the envelope.
    QTest::newRow("not json") << 200 << QByteArray("Bad Gateway") << false << 50001LL << 200
                              << kFallback;
    QTest::newRow("empty body") << 200 << QByteArray() << false << 50001LL << 200 << kFallback;
  }
  void fromEmptyResponse() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpResponse response;
    response.statusCode = status;
    // An empty body is passed as JSON null; parsed() would turn it into an empty JSON string.
    response.data = body.isEmpty() ? Json() : parsed(body);
    const auto result = ApiResult<>::fromEmptyResponse(response, kFallback);
    QTEST(result.success, "success");
    QTEST(result.code, "code");
    QTEST(result.httpStatus, "resultStatus");
    QTEST(result.message, "message");
  }

  void fromHttpError_data() {
    QTest::addColumn<int>("status"); // 0: no reply
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("time-out, no reply") << 0 << QByteArray() << 50001LL << kFallback;
    QTest::newRow("404 envelope") << 404 << QByteArray("{\"code\":40401,\"msg\":\" missing \"}")
                                  << 40401LL << "missing";
    QTest::newRow("500 html") << 500 << QByteArray("<html>down</html>") << 50001LL << kFallback;
    // A usable msg is kept even though no code came with it.
    QTest::newRow("400 msg without code")
        << 400 << QByteArray("{\"msg\":\"bad\"}") << 50001LL << "bad";
    QTest::newRow("500 refusal with msg")
        << 500 << QByteArray("{\"code\":10001,\"msg\":\"expired\"}") << 10001LL << "expired";
    // A refused status stays a failure even when its body says code 0.
    QTest::newRow("502 code 0") << 502 << QByteArray("{\"code\":0}") << 0LL << kFallback;
    // "x" is not a number, so the code falls back too, and a msg of spaces counts as none.
    QTest::newRow("401 blank msg")
        << 401 << QByteArray("{\"code\":\"x\",\"msg\":\" \"}") << 50001LL << kFallback;
  }
  void fromHttpError() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpError error;
    // Status 0 stands for a time-out: the error then has no response, and the result must report
    // HTTP status 0.
    error.kind = status ? HttpErrorKind::badResponse : HttpErrorKind::receiveTimeout;
    if (status) {
      HttpResponse response;
      response.statusCode = status;
      response.data = parsed(body);
      error.response = response;
    }
    const auto result = ApiResult<>::fromHttpError(kFallback, error);
    QVERIFY(!result.success);
    QTEST(result.code, "code");
    QCOMPARE(result.httpStatus, status);
    QTEST(result.message, "message");
  }
};

YORB_TEST(ApiResultTest)
#include "ApiResultTest.moc"
