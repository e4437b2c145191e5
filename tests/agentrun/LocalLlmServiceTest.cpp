// The local model client: the event-stream line splitter, the event line reader, the request URL,
// the error texts, and whole requests against a model server on loopback.
#include "FakeModelServer.h"
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agentrun/LocalLlmService.h"
#include "agentrun/SseLineSplitter.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::test;
using agentrun::LocalLlmError;
using agentrun::LocalLlmService;
using agentrun::SseLineSplitter;

namespace {

// What one request reported, in order.
struct Outcome {
  // Lists instead of single values, so that a callback fired twice is noticed. A done entry holds
  // the whole text of the reply, not its last part.
  QStringList deltas;
  QStringList errors;
  QStringList dones;
  // 1 after a request that ran to its end, and 0 while it is waiting or after it was cancelled
  // before any text came.
  int ends() const { return int(errors.size() + dones.size()); }
};

// The outcome is shared with the callbacks, which may fire after startRun() has returned; the task
// is what a test waits on with finish().
struct Run {
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
  core::Task<void> task;
};

Run startRun(LocalLlmService& service, const QString& endpoint,
             const QString& session = QStringLiteral("s1")) {
  Run run;
  // The callbacks copy this pointer instead of referring to the local run, which is moved or gone
  // by the time they are called.
  auto out = run.outcome;
  const nlohmann::json messages = nlohmann::json::array({{{"role", "user"}, {"content", "hi"}}});
  run.task = service.start(
      endpoint, messages, QStringLiteral("m-7"), [out](const QString& d) { out->deltas << d; },
      [out](const QString& e) { out->errors << e; }, [out](const QString& t) { out->dones << t; },
      session);
  return run;
}

// Takes the bytes as written, so a literal can hold malformed or cut-off UTF-8. It reads up to the
// first zero byte.
QByteArray utf8(const char* text) {
  return QByteArray(text);
}

} // namespace

class LocalLlmServiceTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void splitterJoinsChunksIntoLines_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines"); // after every chunk and the close, joined
    QTest::addColumn<QString>("error");
    // Bytes 7 and 8 are the first accented character and bytes 9 to 11 the Chinese one; the cuts
    // in the second row are chosen by these positions.
    const QByteArray whole = utf8("data: a\xc3\xa9\xe4\xb8\xad\r\nnext\n");
    // Lines end at the line feed alone. The carriage return stays on the line and is left for
    // parseSseLine() to strip.
    QTest::newRow("whole") << QList<QByteArray>{whole}
                           << QStringList{QString::fromUtf8("data: a\xc3\xa9\xe4\xb8\xad\r"),
                                          "next"}
                           << QString();
    // The cuts fall after bytes 3, 7, 9 and 10. The two-byte character is split once and the
    // three-byte one lies in three different chunks, so decoding has to carry its state over.
    QTest::newRow("split inside a line and inside characters")
        << QList<QByteArray>{whole.left(4), whole.mid(4, 4), whole.mid(8, 2), whole.mid(10, 1),
                             whole.mid(11)}
        << QStringList{QString::fromUtf8("data: a\xc3\xa9\xe4\xb8\xad\r"), "next"} << QString();
    // The rest without a line break comes out of close(), not of addBytes().
    QTest::newRow("last line without a break")
        << QList<QByteArray>{"one\ntw", "o"} << QStringList{"one", "two"} << QString();
    QTest::newRow("empty lines and empty chunks")
        << QList<QByteArray>{"", "\n\n", "", "x\n"} << QStringList{"", "", "x"} << QString();
    // Lines completed before the bad byte are kept, while the line that holds it is lost as a
    // whole.
    QTest::newRow("malformed byte") << QList<QByteArray>{"ok\n", "bad \xff\n"} << QStringList{"ok"}
                                    << QStringLiteral("invalid UTF-8 in response stream");
    // Two bytes of a three-byte character are no error as long as more may follow, so close() is
    // what reports it. The "x" before them is not given out either.
    QTest::newRow("character cut off by the end")
        << QList<QByteArray>{"ok\nx\xe4\xb8"} << QStringList{"ok"}
        << QStringLiteral("incomplete UTF-8 character at end of response stream");
  }
  void splitterJoinsChunksIntoLines() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    SseLineSplitter splitter;
    QStringList got;
    for (const QByteArray& chunk : chunks)
      got << splitter.addBytes(chunk);
    // close() is called after an error too. It must then add no line and leave the first error
    // text as it was.
    got << splitter.close();
    QCOMPARE(got, lines);
    QCOMPARE(splitter.error(), error);
  }

  void eventLinesGiveDeltas_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("delta"); // null: nothing
    // A null string stands for no delta at all, which is why the check uses isNull() and not
    // isEmpty().
    const QString none;
    QTest::newRow("delta") << R"(data: {"choices":[{"delta":{"content":"Hi"}}]})"
                           << "Hi";
    // Blanks around the line and the carriage return go, but blanks inside the content stay. The
    // next row shows the same for content that is a single space, which would otherwise run words
    // together.
    QTest::newRow("trailing CR, blanks")
        << "  data: {\"choices\":[{\"delta\":{\"content\":\"a b\"}}]}\r"
        << "a b";
    QTest::newRow("single space kept") << R"(data: {"choices":[{"delta":{"content":" "}}]})"
                                       << " ";
    // The prefix is matched with its space, so this line counts as something other than data.
    QTest::newRow("no space after colon")
        << R"(data:{"choices":[{"delta":{"content":"x"}}]})" << none;
    QTest::newRow("event name") << "event: message" << none;
    QTest::newRow("comment") << ": keep-alive" << none;
    QTest::newRow("blank") << "   " << none;
    // The marker gives no delta and nothing more: the end of a reply is the closing of the stream,
    // as the streaming test shows.
    QTest::newRow("done") << "data: [DONE]" << none;
    QTest::newRow("empty choices") << R"(data: {"choices":[]})" << none;
    QTest::newRow("no choices") << R"(data: {"id":"1"})" << none;
    QTest::newRow("no delta") << R"(data: {"choices":[{"finish_reason":"stop"}]})" << none;
    QTest::newRow("null content") << R"(data: {"choices":[{"delta":{"content":null}}]})" << none;
    // Empty content is treated like missing content, so no callback is called for nothing.
    QTest::newRow("empty content") << R"(data: {"choices":[{"delta":{"content":""}}]})" << none;
    QTest::newRow("role only") << R"(data: {"choices":[{"delta":{"role":"assistant"}}]})" << none;
    QTest::newRow("delta not an object") << R"(data: {"choices":[{"delta":"x"}]})" << none;
    QTest::newRow("choice not an object") << R"(data: {"choices":["x"]})" << none;
    // Text that cannot be parsed is skipped like a line without a delta; it does not fail the
    // request.
    QTest::newRow("not JSON") << "data: {oops" << none;
    QTest::newRow("JSON array") << "data: [1,2]" << none;
  }
  void eventLinesGiveDeltas() {
    QFETCH(QString, line);
    QFETCH(QString, delta);
    const std::optional<QString> got = LocalLlmService::parseSseLine(line);
    QCOMPARE(got.has_value(), !delta.isNull());
    if (got) QCOMPARE(*got, delta);
  }

  void requestUrlAndEndpointRule_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("one slash") << "http://127.0.0.1:8080/"
                               << "http://127.0.0.1:8080/v1/chat/completions" << true;
    // Just one trailing slash is removed before "/v1/chat/completions" is added. Of the two
    // slashes here one remains, which gives "//v1".
    QTest::newRow("two slashes") << "http://localhost:8080//"
                                 << "http://localhost:8080//v1/chat/completions" << true;
    // Outer whitespace is trimmed and a path in the endpoint is kept. Any address in 127.x.x.x
    // counts as loopback, not just 127.0.0.1.
    QTest::newRow("blanks") << "  https://127.3.4.5:1/api \n"
                            << "https://127.3.4.5:1/api/v1/chat/completions" << true;
    QTest::newRow("ipv6 loopback") << "http://[::1]:11434"
                                   << "http://[::1]:11434/v1/chat/completions" << true;
    QTest::newRow("LOCALHOST") << "http://LOCALHOST:1"
                               << "http://LOCALHOST:1/v1/chat/completions" << true;
    // The URL is built even for a host that fails the loopback rule. The two functions are
    // independent, so a caller has to ask for the rule itself.
    QTest::newRow("other host") << "http://10.0.0.2:8080"
                                << "http://10.0.0.2:8080/v1/chat/completions" << false;
    // The host has to be a loopback address as a whole; comparing the start of the text would let
    // this name through.
    QTest::newRow("name that starts like loopback")
        << "http://127.0.0.1.example.com"
        << "http://127.0.0.1.example.com/v1/chat/completions" << false;
    QTest::newRow("other scheme") << "file://localhost/x"
                                  << "file://localhost/x/v1/chat/completions" << false;
    // Without a scheme the text is still extended, but it does not pass as a loopback endpoint.
    QTest::newRow("no scheme") << "127.0.0.1:8080"
                               << "127.0.0.1:8080/v1/chat/completions" << false;
  }
  void requestUrlAndEndpointRule() {
    QFETCH(QString, endpoint);
    QFETCH(QString, url);
    QFETCH(bool, loopback);
    QCOMPARE(LocalLlmService::completionsUrl(endpoint), url);
    QCOMPARE(LocalLlmService::isLoopbackEndpoint(endpoint), loopback);
  }

  void errorTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    const int response = int(LocalLlmError::Kind::response);
    QTest::newRow("timeout") << int(LocalLlmError::Kind::connectTimeout) << QByteArray()
                             << "connection timeout";
    QTest::newRow("connection") << int(LocalLlmError::Kind::connection) << QByteArray()
                                << "connection error: boom";
    QTest::newRow("other") << int(LocalLlmError::Kind::other) << QByteArray() << "boom";
    QTest::newRow("error message") << response << QByteArray(R"({"error":{"message":"m"}})") << "m";
    QTest::newRow("error text") << response << QByteArray(R"({"error":"busy"})") << "busy";
    // A null message does not count as one, so the error object itself is shown as compact JSON.
    QTest::newRow("error without message")
        << response << QByteArray(R"({"error":{"code":7,"message":null}})")
        << R"({"code":7,"message":null})";
    // With no usable error in the body, the text falls back to the status and the reason: 503 and
    // "Service Unavailable" set below.
    QTest::newRow("null error") << response << QByteArray(R"({"error":null})")
                                << "HTTP 503: Service Unavailable";
    QTest::newRow("not JSON") << response << QByteArray("<html>")
                              << "HTTP 503: Service Unavailable";
  }
  void errorTexts() {
    QFETCH(int, kind);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    LocalLlmError error;
    error.kind = LocalLlmError::Kind(kind);
    // All fields are filled for every row, so the kind alone decides which of them reach the text.
    // "boom" must not appear in the response rows.
    error.message = QStringLiteral("boom");
    error.status = 503;
    error.reason = QStringLiteral("Service Unavailable");
    error.body = body;
    QCOMPARE(agentrun::describeLocalLlmError(error), text);
  }

  void streamsDeltasUntilTheServerCloses() {
    FakeModelServer server;
    const QByteArray first = FakeModelServer::deltaLine(QString::fromUtf8("Hé"));
    const QByteArray second = FakeModelServer::deltaLine(QString::fromUtf8("中 "));
    // The position just after the first byte of the accented letter, so the pieces below break
    // inside that character.
    const qsizetype inChar = first.indexOf("\xc3") + 1;
    // Network pieces do not follow lines: one ends after 10 bytes, the next inside a character. A
    // comment line comes first, and a delta still follows [DONE] and must be read.
    server.script.pieces = {": hello\n", first.left(10), first.mid(10, inChar - 10),
                            first.mid(inChar), second, "data: [DONE]\n\n",
                            // Without a final line break: still read at the end.
                            FakeModelServer::deltaLine(QStringLiteral("!")).trimmed()};
    LocalLlmService service;
    // The trailing slash and blank must not show in the path, which is checked below as exactly
    // /v1/chat/completions.
    Run run = startRun(service, server.endpoint() + QStringLiteral("/ "));
    QVERIFY(finish(run.task));
    QCOMPARE(run.outcome->deltas,
             QStringList({QString::fromUtf8("Hé"), QString::fromUtf8("中 "), QStringLiteral("!")}));
    // The final text is all deltas joined in order, with the blank at the end of the second one
    // kept.
    QCOMPARE(run.outcome->dones, QStringList{QString::fromUtf8("Hé中 !")});
    QVERIFY(run.outcome->errors.isEmpty());
    QVERIFY(!service.isRunning(QStringLiteral("s1")));

    QCOMPARE(server.requests.size(), std::size_t(1));
    const FakeModelServer::Request& request = server.requests.front();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/v1/chat/completions"));
    QVERIFY(request.hasHeader("Accept: text/event-stream"));
    const nlohmann::json expected{
        {"model", "m-7"},
        {"messages", nlohmann::json::array({{{"role", "user"}, {"content", "hi"}}})},
        {"stream", true}};
    QCOMPARE(request.body, expected);
  }

  void endsOnceWithWhatTheServerDid_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("done"); // null: none
    QTest::addColumn<QString>("error");
    // QString("") is empty but not null, so it expects one done call with empty text; the plain
    // QString() in other rows expects no done call.
    QTest::newRow("closed without a delta")
        << 200 << QByteArray("OK") << QList<QByteArray>{"data: [DONE]\n\n"} << QString("")
        << QString();
    // The body comes in two pieces and neither is valid JSON alone, so the error text can be made
    // only after the whole body is read.
    QTest::newRow("error body") << 500 << QByteArray("Internal Server Error")
                                << QList<QByteArray>{"{\"error\":{\"message\":",
                                                     "\"model not loaded\"}}"}
                                << QString() << "model not loaded";
    QTest::newRow("error without a body") << 404 << QByteArray("Not Found") << QList<QByteArray>{}
                                          << QString() << "HTTP 404: Not Found";
    // 0x28 cannot follow 0xC3 in UTF-8. The good delta before it does not save the request, which
    // ends with an error and no done.
    QTest::newRow("malformed text")
        << 200 << QByteArray("OK")
        << QList<QByteArray>{FakeModelServer::deltaLine("a"), "data: \xc3\x28\n"} << QString()
        << "invalid UTF-8 in response stream";
  }
  void endsOnceWithWhatTheServerDid() {
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, done);
    QFETCH(QString, error);
    FakeModelServer server;
    server.script.status = status;
    server.script.reason = reason;
    server.script.pieces = pieces;
    LocalLlmService service;
    LogCapture log;
    Run run = startRun(service, server.endpoint());
    QVERIFY(finish(run.task));
    // Exactly one final callback, whichever it is. The two comparisons below then say which.
    QCOMPARE(run.outcome->ends(), 1);
    QCOMPARE(run.outcome->dones, done.isNull() ? QStringList() : QStringList{done});
    QCOMPARE(run.outcome->errors, error.isNull() ? QStringList() : QStringList{error});
    if (!error.isNull()) QCOMPARE(log.count(QStringLiteral("LocalLlmService: ")), 1);
  }

  void closedPortIsAConnectionError() {
    // Listening briefly gets a free port from the system; once the probe is closed, nothing
    // answers there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    LocalLlmService service;
    Run run = startRun(service, QStringLiteral("http://127.0.0.1:%1").arg(port));
    QVERIFY(finish(run.task));
    QCOMPARE(run.outcome->errors.size(), 1);
    // The start of the text is compared alone, because the rest comes from the socket layer and
    // differs between platforms.
    QVERIFY2(run.outcome->errors[0].startsWith(QStringLiteral("connection error: ")),
             qPrintable(run.outcome->errors[0]));
    QVERIFY(run.outcome->dones.isEmpty());
  }

  // A server that takes the connection but answers late is no time-out: only connecting is timed.
  void onlyTheConnectionIsTimed() {
    FakeModelServer server;
    // The server reads the request but holds its answer until answerWaiting().
    server.script.respond = false;
    server.script.pieces = {FakeModelServer::deltaLine(QStringLiteral("late"))};
    FakeTimerSource timers;
    LocalLlmService service(timers);
    Run run = startRun(service, server.endpoint());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), std::size_t(1), 5000);
    // Three times the limit, on the timers given to the service. A timer still armed after
    // connecting would fire here, and the short real wait lets its error come through.
    timers.advance(LocalLlmService::kConnectTimeoutMs * 3);
    QTest::qWait(20);
    QCOMPARE(run.outcome->ends(), 0);
    server.answerWaiting();
    QVERIFY(finish(run.task));
    QCOMPARE(run.outcome->dones, QStringList{"late"});
  }

  // Connections the server never takes fill its queue, so the next one is not made.
  void noConnectionWithinTheLimitTimesOut() {
    QTcpServer full;
    // With a short backlog and accepting paused, the eight sockets below use up the places. They
    // are kept in a vector so that they hold them until the test ends.
    full.setListenBacklogSize(1);
    QVERIFY(full.listen(QHostAddress::LocalHost));
    full.pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 8; ++i) {
      fillers.push_back(std::make_unique<QTcpSocket>());
      fillers.back()->connectToHost(QHostAddress::LocalHost, full.serverPort());
    }
    QTest::qWait(200);
    FakeTimerSource timers;
    LocalLlmService service(timers);
    Run run = startRun(service, QStringLiteral("http://127.0.0.1:%1").arg(full.serverPort()));
    // Real time in which the connection could succeed or be refused. No end so far means that it
    // is still being attempted, so the fake timers decide what follows.
    QTest::qWait(300);
    QCOMPARE(run.outcome->ends(), 0);
    // One millisecond before the limit nothing may be reported; the next one brings the time-out.
    timers.advance(LocalLlmService::kConnectTimeoutMs - 1);
    QCOMPARE(run.outcome->ends(), 0);
    timers.advance(1);
    QVERIFY(finish(run.task));
    QCOMPARE(run.outcome->errors, QStringList{"connection timeout"});
  }

  // A new request of the same session cancels the waiting one, which reports nothing (no text
  // came); another session's request runs on.
  void aNewRequestOfTheSessionCancelsTheOld() {
    FakeModelServer server;
    server.script.respond = false;
    server.script.pieces = {FakeModelServer::deltaLine(QStringLiteral("x"))};
    LocalLlmService service;
    LogCapture log;
    Run old = startRun(service, server.endpoint());
    Run other = startRun(service, server.endpoint(), QStringLiteral("s2"));
    // Both requests must have reached the server first, so that the old one is cancelled while
    // waiting for its answer and not while connecting.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), std::size_t(2), 5000);
    Run next = startRun(service, server.endpoint());
    QVERIFY(finish(old.task));
    QCOMPARE(old.outcome->ends(), 0);
    QCOMPARE(log.count(QStringLiteral("LocalLlmService: inference cancelled for session=s1")), 1);
    // The session's entry now belongs to the new request. The old one's clean-up must not remove
    // it, or the new run would no longer be found.
    QVERIFY(service.isRunning(QStringLiteral("s1")));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), std::size_t(3), 5000);
    // Sent after the third request has arrived, so that this one call answers both the new request
    // of s1 and the one of s2.
    server.answerWaiting();
    QVERIFY(finish(next.task));
    QVERIFY(finish(other.task));
    QCOMPARE(next.outcome->dones, QStringList{"x"});
    QCOMPARE(other.outcome->dones, QStringList{"x"});
    QVERIFY(!service.isRunning(QStringLiteral("s1")));
  }
};

YORB_TEST(LocalLlmServiceTest)
#include "LocalLlmServiceTest.moc"
