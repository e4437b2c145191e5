/*
 * Sends requests and frames that a service could stumble over and checks that it refuses or sets
 * them aside and keeps working. exchange writes HTTP by hand on a plain socket and reads back the
 * status and JSON body, while badRequestsGetA400_data supplies the rows for badRequestsGetA400.
 * nested builds the deep JSON used both in HTTP bodies and in a WebSocket frame. Each row runs
 * against its own service.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QTcpSocket>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::FrameSocket;

namespace {

// {"a":{"a":...1...}}
QByteArray nested(int depth) {
  // nested(2) gives {"a":{"a":1}}: the loop opens the objects and the last line adds as many
  // closing braces.
  QByteArray text;
  for (int i = 0; i < depth; ++i)
    text += "{\"a\":";
  return text + '1' + QByteArray(depth, '}');
}

// A status left at 0 means that no connection was made or the end of the headers never came.
struct RawReply {
  int status = 0;
  json body;
};

// One request written as given, so that headers a normal client always sets can be left out.
RawReply exchange(quint16 port, const QByteArray& head, const QByteArray& body) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  RawReply reply;
  if (!socket.waitForConnected(10000)) return reply;
  // head already ends in CRLF, so Content-Length starts a new line and the blank line after it
  // closes the headers.
  socket.write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
  QByteArray data;
  QDeadlineTimer deadline(10000);
  qsizetype headerEnd = -1;
  qsizetype length = -1;
  while (!deadline.hasExpired()) {
    // The headers are looked at once, when their end is first found; after that headerEnd is not
    // negative and the loop just waits for the body.
    if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
      const QRegularExpression lengthRe(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
      const auto m = lengthRe.match(QString::fromLatin1(data.left(headerEnd)));
      length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }
    // The 4 is the length of the separator after the headers: with headerEnd 100 and length 50 the
    // reply is whole at 154 bytes.
    if (headerEnd >= 0 && data.size() >= headerEnd + 4 + length) break;
    if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) break;
    data += socket.readAll();
  }
  if (headerEnd < 0) return reply;
  // In "HTTP/1.1 400" the code starts at offset 9 and is three characters long.
  reply.status = data.mid(9, 3).toInt();
  // With exceptions off, a body that is not JSON becomes a discarded value, which the is_object
  // check in the test catches.
  reply.body = json::parse(data.mid(headerEnd + 4, length).toStdString(), nullptr, false);
  return reply;
}

} // namespace

// Whatever a test sends, the stand-in answers and keeps running.
class DevServiceRobustnessTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void badRequestsGetA400_data() {
    QTest::addColumn<QByteArray>("head"); // request line and headers, each ending in CRLF
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // a part of the reply's msg

    const QByteArray post = "Host: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\n";
    const QByteArray upgrade = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                               "Upgrade: websocket\r\n";
    QTest::newRow("abort as text") << "POST /_control/socket/drop HTTP/1.1\r\n" + post
                                   << QByteArray(R"({"abort":"yes"})") << "abort must be a boolean";
    QTest::newRow("close code as text") << "POST /_control/socket/drop HTTP/1.1\r\n" + post
                                        << QByteArray(R"({"close_code":"1000"})") << "close_code";
    QTest::newRow("script count as text") << "POST /_control/socket/script HTTP/1.1\r\n" + post
                                          << QByteArray(R"({"cmd":"ping","count":"2"})") << "count";
    QTest::newRow("control body 10000 deep")
        << "POST /_control/socket/inject HTTP/1.1\r\n" + post << nested(10000) << "deeper";
    QTest::newRow("service body 10000 deep")
        << "POST /v1/auth/login HTTP/1.1\r\n" + post << nested(10000) << "deeper";
    QTest::newRow("upgrade without key") << upgrade + "Sec-WebSocket-Version: 13\r\n"
                                         << QByteArray() << "Sec-WebSocket-Key";
    QTest::newRow("upgrade with a short key")
        << upgrade + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: c2hvcnQ=\r\n"
        << QByteArray() << "Sec-WebSocket-Key";
    QTest::newRow("upgrade of another version")
        << upgrade + "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        << QByteArray() << "Sec-WebSocket-Version";
  }
  void badRequestsGetA400() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const RawReply reply = exchange(svc.port(), head, body);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.body.is_object());
    QCOMPARE(reply.body.value("code", 0), 10003);
    QVERIFY2(QString::fromStdString(reply.body.value("msg", "")).contains(message),
             reply.body.dump().c_str());
    QVERIFY(svc.isRunning());
    // A request answered after the bad one shows more than isRunning does: the service still does
    // its work.
    QVERIFY(svc.request("POST", QStringLiteral("/_control/reset")).ok());
  }

  // A frame nested too deep is recorded as text and gets no answer; the socket stays usable.
  void deepFrameIsKeptAsText() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket ws;
    QVERIFY(ws.open(svc.wsUrl()));
    const QString deep = QString::fromLatin1(nested(10000));
    ws.socket.sendTextMessage(deep);
    // The pong shows that the service got past the deep frame and that the socket is still open.
    ws.send(json{{"cmd", "ping"}, {"seq", 2}});
    QVERIFY(ws.waitFor("pong").has_value());
    const json frames = svc.receivedFrames();
    // Just the deep frame and the ping are recorded, as this test sends no auth frame.
    QCOMPARE(frames.size(), size_t(2));
    QCOMPARE(frames[0].value("text", ""), deep.toStdString());
    QVERIFY(svc.isRunning());
  }
};

YORB_TEST(DevServiceRobustnessTest)
#include "DevServiceRobustnessTest.moc"
