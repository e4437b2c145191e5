/*
 * Feeds handmade reply bodies and request errors to AgentService and AgentCategoryService and
 * compares the message, code and log line each makes of them; no request is sent. The two services
 * read the same input differently, so the tables hold one expected column for each. Expected texts
 * in angle brackets are translation keys, which the table installed before each test gives back in
 * place of real wording. The last two tests check which failures reach the log, and how the error
 * text is trimmed, kept and cleared.
 */
#include "AgentTestSupport.h"
#include "TestRegistry.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"

#include <QtTest/QtTest>

using namespace yorb::agents;
using yorb::http::HttpError;
using yorb::http::HttpErrorKind;
using yorb::http::HttpResponse;
using yorb::test::LogCapture;
using Json = nlohmann::json;

namespace {

// Parses without exceptions: malformed text would give a discarded value, not a throw.
Json body(const char* text) {
  return Json::parse(text, nullptr, false);
}

HttpError withReply(int status, const char* data, const char* statusMessage = "") {
  HttpResponse response;
  response.statusCode = status;
  response.statusMessage = QString::fromLatin1(statusMessage);
  response.data = Json::parse(data, nullptr, false);
  // A reply that is no JSON is kept as a JSON string: "wait" fails to parse and becomes the string
  // value "wait", so the error still has data but no object to read a code or msg from.
  if (response.data.is_discarded()) response.data = Json(data);
  return HttpError{HttpErrorKind::badResponse, QStringLiteral("bad response"), response, {}};
}

// With no response attached, only the kind and the message are left to describe the error.
HttpError withoutReply(HttpErrorKind kind, const char* message = "") {
  return HttpError{kind, QString::fromLatin1(message), std::nullopt, {}};
}

} // namespace

class AgentServiceErrorsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { yorb::test::useKeyTranslations(); }

  void bodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // The code columns are qint64, so the rows need the LL suffix: Qt Test requires a streamed
    // value to have its column's type.
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("categoryMessage");
    QTest::addColumn<qint64>("categoryCode");
    // AgentService replaces the msg of code 10005 by a translated text; the category service
    // passes "slow" on.
    QTest::newRow("rate limit") << QByteArray("{\"code\":10005,\"msg\":\"slow\"}")
                                << "<auth_error_rate_limit>" << 10005LL << "slow" << 10005LL;
    // Text codes are trimmed and converted, and a number as msg is turned into text.
    QTest::newRow("code as text") << QByteArray("{\"code\":\" 42 \",\"msg\":7}") << "7" << 42LL
                                  << "7" << 42LL;
    QTest::newRow("no code, null msg") << QByteArray("{\"msg\":null}") << "<common_unknown_error>"
                                       << 50001LL << "<common_unknown_error>" << 50001LL;
    // AgentService cuts 3.9 down to 3, the category service falls back to 50001. An empty msg
    // stays empty in both; only a null or absent one gets the fallback text.
    QTest::newRow("fraction code")
        << QByteArray("{\"code\":3.9,\"msg\":\"\"}") << "" << 3LL << "" << 50001LL;
    // The whole text must be a number: "4a" gives the fallback 50001, not 4.
    QTest::newRow("letters after digits")
        << QByteArray("{\"code\":\"4a\"}") << "<common_unknown_error>" << 50001LL
        << "<common_unknown_error>" << 50001LL;
    QTest::newRow("not an object") << QByteArray("[1]") << "<common_unknown_error>" << 50001LL
                                   << "<common_unknown_error>" << 50001LL;
  }
  void bodies() {
    QFETCH(QByteArray, body);
    const Json b = Json::parse(body.toStdString());
    QTEST(AgentService::messageFromBody(b), "message");
    QTEST(AgentService::codeFromBody(b), "code");
    QTEST(AgentCategoryService::messageFromBody(b), "categoryMessage");
    QTEST(AgentCategoryService::codeFromBody(b), "categoryCode");
  }

  void describeError_data() {
    // Index into the errors list of describeError(), so rows and list must keep the same order.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("agents");
    QTest::addColumn<QString>("categories");
    // The code in the body decides here, not the HTTP status 400.
    QTest::newRow("JSON body") << 0 << "<auth_error_rate_limit>"
                               << "slow";
    QTest::newRow("429 text") << 1 << "<auth_error_rate_limit>"
                              << "HTTP 429: Too Many Requests";
    QTest::newRow("503 text") << 2 << "HTTP 503: Service Unavailable"
                              << "HTTP 503: Service Unavailable";
    QTest::newRow("connect time-out") << 3 << "<agent_error_timeout>"
                                      << "connect timed out";
    QTest::newRow("receive time-out") << 4 << "<agent_error_timeout>"
                                      << "receive timed out";
    // Unlike the two time-outs above, this one keeps its own message in AgentService too.
    QTest::newRow("send time-out") << 5 << "send timed out"
                                   << "send timed out";
    QTest::newRow("connection error")
        << 6 << "<agent_error_connection_failed http://127.0.0.1:9/v1>"
        << "refused";
    // An empty message is replaced by the name of the error's kind.
    QTest::newRow("no message") << 7 << "HttpErrorKind.unknown"
                                << "HttpErrorKind.unknown";
  }
  void describeError() {
    const QList<HttpError> errors{withReply(400, "{\"code\":10005,\"msg\":\"slow\"}"),
                                  withReply(429, "wait", "Too Many Requests"),
                                  withReply(503, "down", "Service Unavailable"),
                                  withoutReply(HttpErrorKind::connectTimeout, "connect timed out"),
                                  withoutReply(HttpErrorKind::receiveTimeout, "receive timed out"),
                                  withoutReply(HttpErrorKind::sendTimeout, "send timed out"),
                                  withoutReply(HttpErrorKind::connectionError, "refused"),
                                  withoutReply(HttpErrorKind::unknown)};
    QFETCH(int, row);
    AgentService service;
    // The connection error text quotes this base URL, so it must match the one in the table.
    QVERIFY(service.client()->setBaseUrl(QStringLiteral("http://127.0.0.1:9/v1")));
    QTEST(service.describeError(errors[row]), "agents");
    QTEST(AgentCategoryService::describeError(errors[row]), "categories");
  }

  void logLines() {
    AgentService agents;
    AgentCategoryService categories;
    LogCapture log;
    // A 401 status and a body code 10001, even as text, both count as unauthorized; AgentService
    // still logs these, marked as suppressed.
    agents.logFailure("op", "who", withReply(401, "x"));
    agents.logFailure("op", "expired", body("{\"code\":\"10001\"}"));
    agents.logFailure("op", "  ", body("{\"code\":1}"));
    agents.logFailure("op", "parse");
    // The category service logs nothing for its two unauthorized errors, so the seven calls leave
    // five lines. Its blank message stays blank, where AgentService puts the fallback text.
    categories.logFailure("op", "who", withReply(401, "x"));
    categories.logFailure("op", "expired", withReply(500, "{\"code\":10001}"));
    categories.logFailure("op", "", body("{\"code\":1}"));
    QCOMPARE(log.lines, (QStringList{"[AgentService][op] Suppressed unauthorized error: who",
                                     "[AgentService][op] Suppressed unauthorized error: expired",
                                     "[AgentService][op] <common_unknown_error>",
                                     "[AgentService][op] parse", "[AgentCategoryService][op] "}));
  }

  void errorText() {
    AgentService agents;
    agents.setError(" failed \n");
    QCOMPARE(agents.errorText(), QStringLiteral("failed"));
    // Blank text does not clear the error but sets the fallback; only clearError() empties it.
    agents.setError(" ");
    QCOMPARE(agents.errorText(), QStringLiteral("<common_unknown_error>"));
    agents.resetState(); // the text outlives a logout
    QCOMPARE(agents.errorText(), QStringLiteral("<common_unknown_error>"));
    agents.clearError();
    QVERIFY(agents.errorText().isEmpty());
  }
};

YORB_TEST(AgentServiceErrorsTest)
#include "AgentServiceErrorsTest.moc"
