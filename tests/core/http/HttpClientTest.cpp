/*
 * Runs HttpClient against small servers on the loopback interface and checks what the caller gets
 * back and, in several tests, what reached the server. A test scripts a reply, builds a client
 * with short time limits, and waits for the task with finish, whose result has to be checked for
 * being empty before it is read. Tests with a _data function run once per table row, so the column
 * names and types there must match the QFETCH and QTEST calls. Servers are declared before the
 * stack clients that use them, so those clients are destroyed first.
 */
#include "TestRegistry.h"

#include "TestAwait.h"
#include "ScriptedHttpServer.h"

#include "core/http/ApiResult.h"
#include "core/http/HttpClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest/QtTest>

#include <unistd.h>

using namespace yorb::http;
using yorb::test::finish;
using yorb::test::ReceivedRequest;
using yorb::test::ScriptedHttpServer;
using yorb::test::ScriptedReply;

namespace {

// Rows and checks that expect this text are those where the server gave no usable message of its
// own.
const QString kFallback = QStringLiteral("fallback text");

// The send limit and the body limit keep their defaults here; a test about one of those sets it on
// the returned options.
HttpClientOptions limits(const QString& base, int connectMs, int receiveMs) {
  HttpClientOptions o;
  o.baseUrl = base;
  o.connectTimeoutMs = connectMs;
  o.receiveTimeoutMs = receiveMs;
  return o;
}

// A port nothing listens on.
quint16 closedPort() {
  // Port 0 lets the system choose a free port. The number is read while the probe still listens,
  // and the probe's destructor closes the port on return, so a later connect is refused rather
  // than left waiting.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Accepts connections but keeps only their descriptors, so nothing ever reads them (a QTcpSocket
// would read into its own buffer).
class DeafServer : public QTcpServer {
public:
  // No socket object ever takes over these descriptors, so this class owns them and has to close
  // them.
  ~DeafServer() override {
    for (qintptr fd : descriptors_)
      ::close(int(fd));
  }

protected:
  // Replaces the base version, which would wrap the descriptor in a QTcpSocket. With no reader,
  // the kernel buffers fill up and the sender's writes stop making progress.
  void incomingConnection(qintptr descriptor) override { descriptors_ << descriptor; }

private:
  // Held open until destruction: closing one earlier would end the upload with a connection error
  // instead of letting it stall.
  QList<qintptr> descriptors_;
};

} // namespace

class HttpClientTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // What each failure gives the caller, as an error value and as the REST result built from it.
  void failures_data() {
    // The error kind travels as an int so that the enum needs no metatype. A status of 0 stands
    // for a failure without any HTTP reply.
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message");
    ScriptedReply stall;
    stall.stall = true;
    // Headers, then silence for longer than the receive limit.
    ScriptedReply stalledBody = ScriptedReply::json(200, QByteArray(64, 'x'));
    // The second chunk comes 3000 ms after the first, while failures() allows 400 ms of silence,
    // so the limit ends the request long before the body is complete.
    stalledBody.chunks = 2;
    stalledBody.chunkGapMs = 3000;
    // The LL suffix matters: a table row checks the type of each value against its column, and a
    // plain int would not match qint64.
    QTest::newRow("no answer") << stall << int(HttpErrorKind::receiveTimeout) << 0 << 50001LL
                               << kFallback;
    // A 200 status line has already arrived here, yet the expected status is 0: an unfinished
    // reply counts as no reply.
    QTest::newRow("stalled body") << stalledBody << int(HttpErrorKind::receiveTimeout) << 0
                                  << 50001LL << kFallback;
    // The code and message come from the envelope, not from the HTTP status: 40401 replaces the
    // general 50001, and " no such user " loses its outer spaces.
    QTest::newRow("404 envelope") << ScriptedReply::json(
                                         404, "{\"code\":40401,\"msg\":\" no such user \"}")
                                  << int(HttpErrorKind::badResponse) << 404 << 40401LL
                                  << "no such user";
    // Qt files a 400 under a protocol error, not a content one; it is still a reply.
    QTest::newRow("400 envelope") << ScriptedReply::json(400,
                                                         "{\"code\":40001,\"msg\":\" bad input \"}")
                                  << int(HttpErrorKind::badResponse) << 400 << 40001LL
                                  << "bad input";
    // The body is no JSON envelope, so there is no code or message to take: the result falls back
    // to 50001 and the fallback text but keeps the status 502.
    QTest::newRow("502 html") << ScriptedReply::json(502, "<html>Bad Gateway</html>")
                              << int(HttpErrorKind::badResponse) << 502 << 50001LL << kFallback;
    QTest::newRow("401 empty") << ScriptedReply::json(401, "") << int(HttpErrorKind::badResponse)
                               << 401 << 50001LL << kFallback;
  }
  void failures() {
    QFETCH(ScriptedReply, reply);
    ScriptedHttpServer server([reply](const auto&) { return reply; });
    // 400 ms must stay well below the 3000 ms gap of the stalled body, or that row would no longer
    // time out.
    HttpClient client(limits(server.baseUrl(), 1000, 400));
    const auto result = finish(client.get(QStringLiteral("/users/profile")));
    QVERIFY(result);
    QVERIFY(!result->ok());
    const HttpError& error = result->error();
    QTEST(int(error.kind), "kind");
    QTEST(error.statusCode(), "status");
    // The error carries a text of its own even when the server sent none, as in the row with an
    // empty 401.
    QVERIFY(!error.message.isEmpty());
    // The same error turned into a REST result: the envelope's values win where there are some,
    // otherwise the caller's fallback is used.
    const auto api = ApiResult<>::fromHttpError(kFallback, error);
    QTEST(api.code, "code");
    QTEST(api.httpStatus, "status");
    QTEST(api.message, "message");
  }

  // The receive limit is an inactivity limit, not one for the whole transfer.
  void slowBodyWithinReceiveLimit() {
    ScriptedReply drip = ScriptedReply::json(200, "{\"code\":0,\"data\":{\"n\":\"0123456789\"}}");
    // Eight chunks have seven gaps between them: 7 x 120 = 840 ms.
    drip.chunks = 8;
    drip.chunkGapMs = 120; // 840 ms in all, never 600 ms without data
    ScriptedHttpServer server([drip](const auto&) { return drip; });
    // 600 ms lies between the longest silence (120 ms) and the whole transfer (840 ms). A limit on
    // the total time would fail here, one on inactivity does not.
    HttpClient client(limits(server.baseUrl(), 1000, 600));
    const auto result = finish(client.get(QStringLiteral("/slow")));
    QVERIFY(result);
    // The conditional keeps error() from being called on a successful result, since the
    // description may be evaluated even when the check passes.
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().message));
    QCOMPARE(result->response().data["data"]["n"], Json("0123456789"));
  }

  // A full accept queue drops the connection attempt: the connect limit ends it. A peer that
  // never reads stalls a large upload: the send limit ends it.
  void connectAndSendLimits() {
    QTcpServer full;
    // Has to be set before listen(), which passes the size on to the system.
    full.setListenBacklogSize(0);
    QVERIFY(full.listen(QHostAddress::LocalHost, 0));
    full.pauseAccepting();
    QList<QTcpSocket*> queued;
    // These connections take up the places in the queue, and as accepting is paused nothing drains
    // it. The sockets are children of the server, so they stay open to the end of the test and
    // keep their places.
    for (int i = 0; i < 4; ++i) {
      queued << new QTcpSocket(&full);
      queued.last()->connectToHost(QHostAddress::LocalHost, full.serverPort());
    }
    // connectToHost only starts a connection. Running the event loop for a moment lets these fill
    // the queue before the client tries its own.
    QTest::qWait(50);
    HttpClient client(
        limits(QStringLiteral("http://127.0.0.1:%1/v1").arg(full.serverPort()), 300, 300));
    const auto connect = finish(client.get(QStringLiteral("/x")));
    QVERIFY(connect && !connect->ok());
    // The attempt gets no answer at all, neither accepted nor refused, which is why this is a
    // timeout and not a connectionError.
    QCOMPARE(connect->error().kind, HttpErrorKind::connectTimeout);

    DeafServer deaf;
    QVERIFY(deaf.listen(QHostAddress::LocalHost, 0));
    HttpClientOptions o =
        limits(QStringLiteral("http://127.0.0.1:%1/v1").arg(deaf.serverPort()), 1000, 1000);
    // The shortest of the three limits, so that it runs out before the 1000 ms receive limit could
    // end the request with another kind.
    o.sendTimeoutMs = 300;
    HttpClient uploader(o);
    // 64 << 20 is 67108864 bytes, meant to be far more than the socket buffers on both sides take
    // in, so part of the body stays unsent. The 10000 is the time finish may wait.
    const auto send =
        finish(uploader.post(QStringLiteral("/upload"), QByteArray(64 << 20, 'x')), 10000);
    QVERIFY(send && !send->ok());
    QCOMPARE(send->error().kind, HttpErrorKind::sendTimeout);
  }

  void connectionRefused() {
    // The counterpart of the full queue above: a closed local port answers at once with a refusal,
    // so the 1000 ms limit plays no part.
    HttpClient client(
        limits(QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort()), 1000, 1000));
    const auto result = finish(client.get(QStringLiteral("/x")));
    QVERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(result->error().kind, HttpErrorKind::connectionError);
    // No HTTP reply ever came, so the error must not carry one.
    QVERIFY(!result->error().response);
  }

  // A body that is not JSON reaches the reader as text, which then gives the fallback failure.
  void nonJsonBody() {
    ScriptedHttpServer server(
        [](const auto&) { return ScriptedReply::json(200, "<html>maintenance</html>"); });
    HttpClient client(limits(server.baseUrl(), 1000, 1000));
    const auto result = finish(client.get(QStringLiteral("/sessions")));
    QVERIFY(result && result->ok());
    // The data is a JSON string value holding the raw text, not a parse error: at this level a 200
    // reply is a success.
    QCOMPARE(result->response().data, Json("<html>maintenance</html>"));
    // The reader would return 1 for any input, so a success here would mean that text had been
    // taken for an envelope. Only the body is passed in, without a status, and httpStatus is
    // expected to be 0.
    const auto api = ApiResult<int>::fromResponse(
        kFallback, [](const Json&) { return 1; }, result->response().data);
    QVERIFY(!api.success);
    QCOMPARE(api.code, 50001);
    QCOMPARE(api.httpStatus, 0);
    QCOMPARE(api.message, kFallback);
  }

  // JSON bodies keep their key order and type; extras stay local; the caller's content type wins.
  void jsonBodyAndHeaders() {
    ScriptedHttpServer server;
    HttpClient client(limits(server.baseUrl(), 1000, 1000));
    HttpRequestOptions options;
    options.method = "POST";
    options.path = QStringLiteral("/auth/sms/send");
    // The keys are deliberately not in alphabetical order: a sorting JSON type would write
    // captcha_id first and fail the byte comparison below.
    JsonBody body;
    body["phone_e164"] = "+8613800000000";
    body["scene"] = "login";
    body["captcha_id"] = "c1";
    options.body = body;
    // Extras are flags for code on this side of the connection. The loop over the sent header
    // names below checks that neither of them leaks out as a header.
    options.extra.insert(QString::fromLatin1(kSkipAuthRefresh), true);
    options.extra.insert(QString::fromLatin1(kAuthRetry), true);
    options.query = {{QStringLiteral("lang"), QStringLiteral("zh")}};
    QVERIFY(finish(client.request(options)).value().ok());

    // The second request differs only in this type, so requests()[0] shows the default and
    // requests()[1] the caller's value.
    options.contentType = "application/json; charset=utf-8";
    QVERIFY(finish(client.request(options)).value().ok());

    QCOMPARE(server.requests().size(), 2);
    const auto& sent = server.requests()[0];
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/v1/auth/sms/send?lang=zh"));
    QCOMPARE(sent.body,
             QByteArray(
                 "{\"phone_e164\":\"+8613800000000\",\"scene\":\"login\",\"captcha_id\":\"c1\"}"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    for (const QByteArray& name : sent.headers.keys())
      QVERIFY2(!name.contains("skipauth") && !name.contains("authretry"), name.constData());
    QCOMPARE(server.requests()[1].header("content-type"),
             QByteArray("application/json; charset=utf-8"));
  }

  void multipartUpload() {
    QTemporaryFile file;
    QVERIFY(file.open());
    // The form is given the file's name, not this object, so bytes still in its write buffer would
    // be missing from the upload.
    file.write("PNGDATA");
    file.flush();
    ScriptedHttpServer server;
    HttpClient client(limits(server.baseUrl(), 1000, 1000));
    HttpRequestOptions options;
    options.method = "POST";
    options.path = QStringLiteral("/users/avatar");
    options.contentType = "application/json"; // a multipart body writes its own type
    HttpMultipart form;
    form.addField("kind", QStringLiteral("avatar"));
    // The quote in the name would end the filename parameter early, so it has to be sent with a
    // backslash before it, as checked below.
    form.addFile("file", file.fileName(), QStringLiteral("a\"b.png"), "image/png");
    options.body = form;
    QVERIFY(finish(client.request(options)).value().ok());

    // value(0) gives an empty request if nothing was recorded, so the checks fail instead of
    // reading past the list.
    const auto& sent = server.requests().value(0);
    // The boundary is known only once the body is written, and the receiver cannot split the parts
    // without it, so the caller's application/json must not survive.
    QVERIFY(sent.header("content-type").startsWith("multipart/form-data; boundary="));
    QVERIFY(sent.body.contains("name=\"kind\"\r\n\r\navatar\r\n"));
    QVERIFY(sent.body.contains("name=\"file\"; filename=\"a\\\"b.png\""));
    QVERIFY(sent.body.contains("PNGDATA"));

    // The options hold the form as it was when assigned, so the changed form is assigned again. A
    // file that cannot be opened fails the request before anything is sent, and the server's count
    // stays at 1.
    form.addFile("missing", QStringLiteral("/nonexistent/file.bin"));
    options.body = form;
    const auto missing = finish(client.request(options));
    QVERIFY(missing && !missing->ok());
    QCOMPARE(missing->error().kind, HttpErrorKind::unknown);
    QCOMPARE(server.requests().size(), 1);
  }

  // Cancelling ends a running request at once; a token cancelled before never sends.
  void cancellation() {
    ScriptedReply stall;
    stall.stall = true;
    ScriptedHttpServer server([stall](const auto&) { return stall; });
    // Zero for both limits: the test relies on no timeout ending the stalled request, so that
    // cancelling is the only way out.
    HttpClient client(limits(server.baseUrl(), 0, 0));
    HttpRequestOptions options;
    options.path = QStringLiteral("/slow");
    // The token in these options and the one the running request took from them share their state,
    // so cancel() on this one reaches the request.
    options.cancelToken = CancelToken::create();
    auto running = client.request(options);
    // Waits until the server has the request; otherwise the cancel could hit one that has not been
    // sent yet, which is the second case below.
    QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 3000));
    options.cancelToken.cancel(QStringLiteral("page closed"));
    const auto result = finish(running, 1000);
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().kind, HttpErrorKind::cancel);
    QCOMPARE(result->error().message, QStringLiteral("page closed"));

    // The same options again: a cancelled token stays cancelled.
    const auto again = finish(client.request(options), 1000);
    QVERIFY(again && !again->ok());
    QCOMPARE(again->error().kind, HttpErrorKind::cancel);
    // Gives a request sent by mistake time to arrive, so that the count below means something.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 1);
  }

  // Redirects keep the credentials on the request's own origin only (once dropped they stay
  // dropped), and rewrite the method as browsers do. The target is on the first server ("a") or
  // on a second one on another port ("b"); "b back" redirects from there to the first again.
  void redirects_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("finalMethod");
    QTest::addColumn<bool>("bodyKept");
    QTest::addColumn<bool>("authorized");
    QTest::newRow("302 same origin")
        << 302 << QByteArray("GET") << "a" << QByteArray("GET") << false << true;
    QTest::newRow("302 other port")
        << 302 << QByteArray("GET") << "b" << QByteArray("GET") << false << false;
    // Goes from a's /start to b's /back to a's /final. The last hop is on the first origin again,
    // yet the credentials must stay off.
    QTest::newRow("302 there and back")
        << 302 << QByteArray("GET") << "b back" << QByteArray("GET") << false << false;
    // 307 and 308 repeat the method and the body; the 302 of a POST and the 303 of a PUT below
    // turn into a GET without one.
    QTest::newRow("307 POST keeps its body")
        << 307 << QByteArray("POST") << "b" << QByteArray("POST") << true << false;
    QTest::newRow("308 PUT same origin")
        << 308 << QByteArray("PUT") << "a" << QByteArray("PUT") << true << true;
    QTest::newRow("302 POST becomes GET")
        << 302 << QByteArray("POST") << "a" << QByteArray("GET") << false << true;
    QTest::newRow("303 PUT becomes GET")
        << 303 << QByteArray("PUT") << "b" << QByteArray("GET") << false << false;
  }
  void redirects() {
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    ScriptedHttpServer a, b;
    // Set after construction because the handlers need the base URLs of both servers, which are
    // known only once both exist.
    a.setHandler([&](const ReceivedRequest& r) {
      if (!r.target.endsWith("/start")) return ScriptedReply();
      const QString to = target == QStringLiteral("a")   ? a.baseUrl() + "/final"
                         : target == QStringLiteral("b") ? b.baseUrl() + "/final"
                                                         : b.baseUrl() + "/back";
      return ScriptedReply::redirect(status, to);
    });
    b.setHandler([&](const ReceivedRequest& r) {
      if (r.target.endsWith("/back")) return ScriptedReply::redirect(302, a.baseUrl() + "/final");
      return ScriptedReply();
    });
    HttpClient client(limits(a.baseUrl(), 1000, 1000));
    HttpRequestOptions options;
    options.method = method;
    options.path = QStringLiteral("/start");
    options.headers.set("Authorization", "Bearer secret");
    // A GET row sends no body, so its bodyKept is false whatever the redirect does.
    if (method != "GET") options.body = QByteArray("payload");
    const auto result = finish(client.request(options));
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().message));

    const bool onA = target == QStringLiteral("a") || target == QStringLiteral("b back");
    // The server where the chain ends. For "b back", a has recorded both /start and /final, and
    // last() picks the latter.
    const ReceivedRequest last = (onA ? a : b).requests().last();
    QCOMPARE(last.target, QByteArray("/v1/final"));
    QTEST(last.method, "finalMethod");
    QTEST(last.body == "payload", "bodyKept");
    QTEST(!last.header("authorization").isEmpty(), "authorized");
    // Another port is another origin, so b must not see the header in any row. Where the chain
    // stays on a, the list is empty and the loop checks nothing.
    for (const ReceivedRequest& r : b.requests())
      QVERIFY(r.header("authorization").isEmpty());
    QCOMPARE(a.requests().first().header("authorization"), QByteArray("Bearer secret"));
    // leftOrigin is the opposite of authorized in each row: it is set once the chain has left the
    // origin and stays set on the way back.
    QTEST(!result->response().leftOrigin, "authorized");
    QCOMPARE(result->response().realUrl, (onA ? a : b).baseUrl() + "/final");
  }

  void redirectLoopStops() {
    ScriptedHttpServer server;
    server.setHandler([&](const auto&) { return ScriptedReply::redirect(302, server.baseUrl()); });
    HttpClient client(limits(server.baseUrl(), 1000, 1000));
    const auto result = finish(client.get(QString()));
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().kind, HttpErrorKind::unknown);
    // The first request plus 20 followed redirects; the next redirect is the one refused.
    QCOMPARE(server.requests().size(), 21);
  }

  // A body past its limit fails as soon as the limit is known to be passed: from its declared
  // length, or while it arrives (here the rest would take a minute). -1: the client's default.
  void bodyLimit_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("ok");
    QTest::newRow("declared length past it") << (2 << 20) << false << qint64(1 << 20) << false;
    // The first chunk alone has to pass 100 << 10 = 102400 bytes, as the next one comes only after
    // finish has given up.
    QTest::newRow("no length, past it early") << (4 << 20) << true << qint64(100 << 10) << false;
    // 40 << 20 is 41943040 bytes and must stay above kDefaultMaxBodyBytes; raising that default
    // past it needs a larger size here.
    QTest::newRow("default limit") << (40 << 20) << false << qint64(-1) << false;
    // The limit is inclusive: 1048576 bytes pass a limit of 1048576.
    QTest::newRow("exactly the limit, no length") << (1 << 20) << true << qint64(1 << 20) << true;
  }
  void bodyLimit() {
    QFETCH(int, size);
    QFETCH(bool, streamed);
    QFETCH(qint64, limit);
    ScriptedReply reply = ScriptedReply::json(200, QByteArray(size, 'x'));
    reply.streamed = streamed;
    // Only the streamed row past its limit gets the long gaps. In the row at exactly the limit,
    // limit < size is false, so its body arrives without them.
    if (streamed && limit < size) {
      reply.chunks = 4;
      reply.chunkGapMs = 60000;
    }
    ScriptedHttpServer server([reply](const auto&) { return reply; });
    // The 5000 ms receive limit is far below the 60000 ms gap, so a client that waited for the
    // rest would end with receiveTimeout and fail the check of the kind.
    HttpClientOptions o = limits(server.baseUrl(), 1000, 5000);
    if (limit >= 0) o.maxBodyBytes = limit;
    HttpClient client(o);
    HttpRequestOptions options;
    options.path = QStringLiteral("/big");
    options.responseType = ResponseType::bytes;
    const auto result = finish(client.request(options), 10000);
    QVERIFY(result);
    QTEST(result->ok(), "ok");
    if (result->ok()) {
      QCOMPARE(result->response().bytes.size(), size);
    } else {
      QCOMPARE(result->error().kind, HttpErrorKind::bodyTooLarge);
      // The message names the limit in force, for example 1048576, or the default when the row
      // gives -1.
      QVERIFY(result->error().message.contains(
          QString::number(limit < 0 ? kDefaultMaxBodyBytes : limit)));
    }
  }

  // An accepted body goes to the file as it arrives, and appears there only once complete; a
  // refused one is held as usual and leaves no file.
  void bodySavedToFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 307200 bytes plus a different ending, 307203 in all, so that a lost or misplaced last piece
    // shows up in the comparison.
    const QByteArray media = QByteArray(300 << 10, 'm') + "end";
    ScriptedHttpServer server([media](const ReceivedRequest& r) {
      if (r.target.endsWith("/missing"))
        return ScriptedReply::json(404, "{\"code\":40401,\"msg\":\"gone\"}");
      ScriptedReply reply = ScriptedReply::json(200, media);
      reply.chunks = 3;
      reply.chunkGapMs = 20;
      return reply;
    });
    HttpClient client(limits(server.baseUrl(), 1000, 1000));
    HttpRequestOptions options;
    options.path = QStringLiteral("/media");
    options.saveTo = dir.filePath(QStringLiteral("media.bin"));
    const auto saved = finish(client.request(options));
    QVERIFY(saved && saved->ok());
    // The body went to the file, so it must not be held in memory as well.
    QVERIFY(saved->response().bytes.isEmpty());
    QFile file(options.saveTo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), media);

    options.path = QStringLiteral("/missing");
    options.saveTo = dir.filePath(QStringLiteral("missing.bin"));
    const auto refused = finish(client.request(options));
    QVERIFY(refused && !refused->ok());
    // The refused body is still in the error, so the envelope's message can be read from it.
    QCOMPARE(ApiResult<>::fromHttpError(kFallback, refused->error()).message,
             QStringLiteral("gone"));
    QVERIFY(!QFile::exists(options.saveTo));
  }

  // A client destroyed mid-request resumes nothing and leaks nothing.
  void clientDestroyedWhileWaiting() {
    ScriptedReply stall;
    stall.stall = true;
    ScriptedHttpServer server([stall](const auto&) { return stall; });
    // On the heap so that the test decides when the client goes away; the task is held here and
    // outlives it.
    auto* client = new HttpClient(limits(server.baseUrl(), 0, 0));
    auto task = client->get(QStringLiteral("/slow"));
    QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 3000));
    delete client;
    // No event loop runs between the delete and these checks, so the destructor itself must have
    // ended the task.
    QVERIFY(task.isFinished());
    QVERIFY(task.isCancelled());
  }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it.
YORB_TEST(HttpClientTest)
#include "HttpClientTest.moc"
