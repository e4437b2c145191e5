/*
 * Runs a loopback HTTP proxy end to end against a local TLS upstream. A test asks its own proxy
 * for the address of a media URL, which also starts the server, then sends a raw request or lets a
 * QNetworkAccessManager play it. It checks both sides: the answer that came back and the requests
 * the upstream recorded. initTestCase has to come first, because it sets the static overrides that
 * make the upstream's address and certificate acceptable; cleanupTestCase takes them back.
 */
#include "RawHttpExchange.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "TestTlsIdentity.h"
#include "TlsMediaUpstream.h"

#include "chat/composer/LocalTailnetMediaProxy.h"
#include "core/async/Awaiters.h"
#include "core/net/TailnetHttpOverrides.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest/QtTest>

#include <sys/socket.h>

using namespace yorb;
using chat::LocalTailnetMediaProxy;
using core::TailnetHttpOverrides;
using test::awaitTask;
using test::RawHttpExchange;
using test::TlsMediaUpstream;

namespace {

// Each byte follows from its position, so a test can compute the expected bytes of a body or slice
// again instead of keeping them. Byte 10 is (10 * 7 + 13) % 251 = 83. The pattern repeats every
// 251 bytes, a prime, so a lost or doubled block of 4096 bytes shifts what follows by 80 places
// and the comparison fails.
QByteArray generated(qint64 size) {
  // The bytes start out undefined, which holds only because the loop writes each one of them.
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i)
    bytes[i] = char((i * 7 + 13) % 251);
  return bytes;
}

// Uses '-' and '_' where plain Base64 has '+' and '/', so the value survives in a query, and keeps
// the '=' padding.
QByteArray urlSafe(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

// The proxy URL of `media`, started as needed; invalid when that failed.
QUrl proxied(LocalTailnetMediaProxy& proxy, const QString& media) {
  // An empty result and a failed outcome both end as an invalid QUrl, so callers need one check
  // only; the pointer test must stay ahead of ok().
  const auto out = awaitTask(proxy.proxiedUri(QUrl(media)));
  return out && out->ok() ? out->value() : QUrl();
}

// Both parts stay percent-encoded, since the result goes into the request line as it is and a
// decoded space there would split it.
QByteArray targetOf(const QUrl& url) {
  return url.path(QUrl::FullyEncoded).toLatin1() + '?' + url.query(QUrl::FullyEncoded).toLatin1();
}

// The Host value the proxy accepts. It needs a running server, and after a restart on another port
// it has to be built again.
QByteArray hostOf(const LocalTailnetMediaProxy& proxy) {
  return "127.0.0.1:" + QByteArray::number(proxy.server()->boundPort());
}

// Builds the request head only. `extra` has to be whole header lines, each with its own CRLF,
// because the empty line that ends the head follows at once; a body is appended by the caller.
QByteArray get(const QByteArray& target, const QByteArray& host, const QByteArray& extra = {},
               const QByteArray& method = "GET", const QByteArray& version = "HTTP/1.1") {
  return method + ' ' + target + ' ' + version + "\r\nHost: " + host + "\r\n" + extra + "\r\n";
}

} // namespace

// The upstream is shared by the test functions, so its request count keeps growing. Tests read the
// count before their request and compare the difference.
class LocalTailnetMediaProxyTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TlsMediaUpstream> upstream_;

private Q_SLOTS:
  // Qt Test runs this once before the others and skips them if it fails. The identity is checked
  // first because both the authority and the upstream are made from it.
  void initTestCase() {
    const test::TestTlsIdentity& identity = test::testTlsIdentity();
    QVERIFY2(identity.ok(), qPrintable(identity.error));
    TailnetHttpOverrides::install();
    TailnetHttpOverrides::setLocalAuthorityCertificate(identity.authority);
    // The loopback upstream stands for a tailnet host in these tests.
    TailnetHttpOverrides::setAddressRuleForTests([](QStringView host) {
      return host == u"127.0.0.1" || TailnetHttpOverrides::isTailnetAddress(host);
    });
    upstream_ = std::make_unique<TlsMediaUpstream>(identity);
    QVERIFY(upstream_->listen());
    // The two extra headers form a pair for rangeAndHeaders: Keep-Alive concerns one connection
    // and must be dropped, X-Upstream must reach the player.
    upstream_->setFile(QStringLiteral("/v.mp4"),
                       {generated(100000),
                        "video/mp4",
                        false,
                        {{"Keep-Alive", "timeout=5"}, {"X-Upstream", "yes"}}});
    // 3 << 20 is 3145728 bytes, far more than the 100000 after which
    // playerLeavingMidwayEndsTheExchange aborts.
    upstream_->setFile(QStringLiteral("/big.mp4"), {generated(3 << 20), "video/mp4", false, {}});
    upstream_->setFile(QStringLiteral("/chunked.mp4"), {generated(300000), "video/mp4", true, {}});
    // /start leads to a host the address rule accepts, /away to one it refuses, so the proxy's
    // handling of redirects is seen both ways.
    upstream_->setRedirect(QStringLiteral("/start"), upstream_->url(QStringLiteral("/big.mp4")));
    upstream_->setRedirect(QStringLiteral("/away"), QStringLiteral("https://example.com/v.mp4"));
  }

  // Replaces what initTestCase set with an empty rule and a null certificate, so tests that run
  // later in the same process do not inherit the loopback exception.
  void cleanupTestCase() {
    TailnetHttpOverrides::setAddressRuleForTests({});
    TailnetHttpOverrides::setLocalAuthorityCertificate(QSslCertificate());
  }

  // A tailnet https URL becomes a loopback "/u" URL whose t gives the URL back exactly; anything
  // else stays as it is.
  void rewrite_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("query and fragment") << "https://100.64.0.1/x?y#z" << true;
    QTest::newRow("port") << "https://100.127.255.255:8443/a/b.mp4" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://100.100.1.2/v.mp4" << true;
    QTest::newRow("host name") << "https://example.com/v.mp4" << false;
    QTest::newRow("plain http") << "http://100.64.0.1/v.mp4" << false;
    QTest::newRow("below the range") << "https://100.63.255.255/v.mp4" << false;
    QTest::newRow("above the range") << "https://100.128.0.0/v.mp4" << false;
  }
  void rewrite() {
    QFETCH(QString, media);
    QFETCH(bool, rewritten);
    LocalTailnetMediaProxy proxy;
    const QUrl out = proxied(proxy, media);
    if (!rewritten) {
      QCOMPARE(out, QUrl(media));
      // Handing back a foreign URL must not cost a server start.
      QCOMPARE(proxy.startCount(), 0);
      return;
    }
    QCOMPARE(out.scheme(), QStringLiteral("http"));
    QCOMPARE(out.host(), QStringLiteral("127.0.0.1"));
    // QCOMPARE wants the same type on both sides and QUrl::port() is an int.
    QCOMPARE(out.port(), int(proxy.server()->boundPort()));
    QCOMPARE(out.path(), QStringLiteral("/u"));
    const QUrlQuery query(out);
    QCOMPARE(query.queryItemValue(QStringLiteral("k")).toLatin1(), proxy.accessKey());
    const QByteArray t = query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded).toLatin1();
    QVERIFY(t.endsWith('=') || t.size() % 4 == 0); // padded
    const QString decoded =
        QString::fromUtf8(QByteArray::fromBase64(t, QByteArray::Base64UrlEncoding));
    QCOMPARE(decoded, QUrl(media).toString(QUrl::FullyEncoded));
    // Here the raw text is already in QUrl's spelling, so it must match to the letter, with "?y"
    // and "#z" included.
    if (media.startsWith(u"https://100.64.0.1")) QCOMPARE(decoded, media);
  }

  // Requests the proxy refuses, and how it answers an upstream that fails.
  void answers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("t"); // "url:" + a media URL ({up}: the upstream), a raw value,
                                    // or "-" for none
    QTest::addColumn<int>("key");   // 0 the right one, 1 none, 2 a wrong one
    QTest::addColumn<bool>("ownHost");
    QTest::addColumn<int>("status");
    // Zero proves that the proxy refused before anything reached the upstream; the status alone
    // would not tell.
    QTest::addColumn<int>("upstreamRequests");
    QTest::newRow("other path") << QByteArray("GET") << QByteArray("/x") << "url:{up}/v.mp4" << 0
                                << true << 404 << 0;
    QTest::newRow("no key") << QByteArray("GET") << QByteArray("/u") << "url:{up}/v.mp4" << 1
                            << true << 403 << 0;
    QTest::newRow("wrong key") << QByteArray("GET") << QByteArray("/u") << "url:{up}/v.mp4" << 2
                               << true << 403 << 0;
    QTest::newRow("foreign Host") << QByteArray("GET") << QByteArray("/u") << "url:{up}/v.mp4" << 0
                                  << false << 403 << 0;
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("/u") << "url:{up}/v.mp4" << 0 << true
                          << 405 << 0;
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray("/u") << "url:{up}/v.mp4" << 0
                            << true << 405 << 0;
    QTest::newRow("no t") << QByteArray("GET") << QByteArray("/u") << "-" << 0 << true << 400 << 0;
    QTest::newRow("empty t") << QByteArray("GET") << QByteArray("/u") << "" << 0 << true << 400
                             << 0;
    QTest::newRow("not Base64") << QByteArray("GET") << QByteArray("/u") << "!!!*" << 0 << true
                                << 400 << 0;
    // This value is valid Base64, so it passes the first decoding step and fails only when the
    // bytes are read as UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("GET") << QByteArray("/u")
                               << QString::fromLatin1(urlSafe("\xff\xfe/")) << 0 << true << 400
                               << 0;
    // The bracket of the IPv6 host is never closed, so the text decodes well but QUrl finds it
    // invalid.
    QTest::newRow("not a URL") << QByteArray("GET") << QByteArray("/u") << "url:https://[::1" << 0
                               << true << 400 << 0;
    QTest::newRow("outside the tailnet")
        << QByteArray("GET") << QByteArray("/u") << "url:https://example.com/v.mp4" << 0 << true
        << 403 << 0;
    // The address rule accepts this host, so the 403 is due to the scheme alone.
    QTest::newRow("plain http") << QByteArray("GET") << QByteArray("/u")
                                << "url:http://127.0.0.1:1/v.mp4" << 0 << true << 403 << 0;
    QTest::newRow("upstream unreachable")
        << QByteArray("GET") << QByteArray("/u") << "url:https://127.0.0.1:1/v.mp4" << 0 << true
        << 502 << 0;
    // One upstream request is expected: /away itself is fetched, then its target is refused and
    // the player gets 502 instead of the redirect.
    QTest::newRow("redirect out of the tailnet")
        << QByteArray("GET") << QByteArray("/u") << "url:{up}/away" << 0 << true << 502 << 1;
    // The same 404 as in "other path", but with one upstream request: here the status is the
    // upstream's, there the proxy's own.
    QTest::newRow("upstream status passes")
        << QByteArray("GET") << QByteArray("/u") << "url:{up}/nothing" << 0 << true << 404 << 1;
  }
  void answers() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QString, t);
    QFETCH(int, key);
    QFETCH(bool, ownHost);
    QFETCH(int, status);
    QFETCH(int, upstreamRequests);
    LocalTailnetMediaProxy proxy;
    QVERIFY(awaitTask(proxy.baseUri())->ok());
    QUrlQuery query;
    // Three forms of t: text after "url:" is encoded the way the proxy does it, "-" leaves the
    // parameter out, and anything else goes in raw. An empty string therefore sends a t without a
    // value, which is a different case from no t.
    if (t.startsWith(u"url:")) {
      const QString media = t.mid(4).replace(QStringLiteral("{up}"), upstream_->url(QString()));
      query.addQueryItem(QStringLiteral("t"), QString::fromLatin1(urlSafe(media.toUtf8())));
    } else if (t != u"-") {
      query.addQueryItem(QStringLiteral("t"), t);
    }
    // With key 1 neither line applies and the query carries no k at all.
    if (key == 0) query.addQueryItem(QStringLiteral("k"), QString::fromLatin1(proxy.accessKey()));
    if (key == 2) query.addQueryItem(QStringLiteral("k"), QStringLiteral("0123456789abcdef"));
    const QByteArray target = path + '?' + query.toString(QUrl::FullyEncoded).toLatin1();
    const QByteArray host = ownHost ? hostOf(proxy) : QByteArray("attacker.example:80");
    // Methods other than GET carry the body "x=1" with "Content-Length: 3", so the server receives
    // a complete, well-formed request and the 405 can only be about the method.
    const QByteArray body = method == "GET" ? QByteArray() : QByteArray("x=1");
    const QByteArray extra = body.isEmpty()
                                 ? QByteArray()
                                 : "Content-Length: " + QByteArray::number(body.size()) + "\r\n";

    const int before = upstream_->requestCount();
    RawHttpExchange exchange(proxy.server()->boundPort(), get(target, host, extra, method) + body);
    const auto response = exchange.wait();
    QVERIFY(response);
    QCOMPARE(response->status, status);
    if (status == 405) QCOMPARE(response->header("allow"), QByteArray("GET, HEAD"));
    QCOMPARE(upstream_->requestCount() - before, upstreamRequests);
  }

  // Range goes up and 206 with its content-range comes back; hop-by-hop headers stay behind in
  // both directions, end-to-end ones pass.
  void rangeAndHeaders() {
    LocalTailnetMediaProxy proxy;
    const QUrl url = proxied(proxy, upstream_->url(QStringLiteral("/v.mp4")));
    QVERIFY(url.isValid());
    const int before = upstream_->requestCount();
    RawHttpExchange exchange(proxy.server()->boundPort(),
                             get(targetOf(url), hostOf(proxy),
                                 "Range: bytes=10-19\r\nX-Probe: yes\r\nKeep-Alive: 300\r\n"
                                 "TE: trailers\r\nProxy-Connection: keep-alive\r\n"
                                 "Content-Length: 0\r\nConnection: keep-alive\r\n"));
    const auto response = exchange.wait();
    QVERIFY(response);
    QCOMPARE(response->status, 206);
    // Both ends of a byte range count, so 10-19 is ten bytes: the length is 10 and the body equals
    // mid(10, 10) of the whole file.
    QCOMPARE(response->header("content-range"), QByteArray("bytes 10-19/100000"));
    QCOMPARE(response->header("content-length"), QByteArray("10"));
    QCOMPARE(response->header("content-type"), QByteArray("video/mp4"));
    QCOMPARE(response->header("x-upstream"), QByteArray("yes"));
    QCOMPARE(response->count("keep-alive"), 0);
    QCOMPARE(response->count("connection"), 0); // the upstream's "close" is its own
    QCOMPARE(response->count("transfer-encoding"), 0);
    QVERIFY(response->body == generated(100000).mid(10, 10));

    QCOMPARE(upstream_->requestCount() - before, 1);
    // last() is surely this test's request, because the count has just been shown to have grown by
    // exactly one.
    const test::UpstreamRequest sent = upstream_->requests().last();
    QCOMPARE(sent.header("range"), QByteArray("bytes=10-19"));
    QCOMPARE(sent.header("x-probe"), QByteArray("yes"));
    // The player's Host named the proxy's port; the upstream must see its own.
    QCOMPARE(sent.header("host"), "127.0.0.1:" + QByteArray::number(upstream_->port()));
    // The player's "Content-Length: 0" is held back along with the connection headers, while
    // X-Probe above passes.
    for (const char* name : {"keep-alive", "te", "proxy-connection", "content-length"})
      QVERIFY2(!sent.has(name), name);
  }

  // An upstream body without a length comes back in the proxy's own framing: chunked for
  // HTTP/1.1, up to the end of the connection for HTTP/1.0.
  void framesBodiesOfUnknownLength_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("chunkedHeaders");
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << 1;
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << 0;
  }
  void framesBodiesOfUnknownLength() {
    QFETCH(QByteArray, version);
    QFETCH(int, chunkedHeaders);
    LocalTailnetMediaProxy proxy;
    const QUrl url = proxied(proxy, upstream_->url(QStringLiteral("/chunked.mp4")));
    RawHttpExchange exchange(proxy.server()->boundPort(),
                             get(targetOf(url), hostOf(proxy), {}, "GET", version));
    const auto response = exchange.wait();
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(response->count("transfer-encoding"), chunkedHeaders);
    // The exchange hands over the body without chunk framing, so one comparison serves both
    // versions.
    QVERIFY(response->body == generated(300000));
  }

  // A player on plain HTTP: a redirect inside the tailnet is followed, the body streams whole,
  // HEAD gives the length; without the local authority the upstream is not trusted.
  void playsThroughTheProxy() {
    LocalTailnetMediaProxy proxy;
    QNetworkAccessManager player;
    const QUrl url = proxied(proxy, upstream_->url(QStringLiteral("/start")));
    QNetworkReply* reply = player.get(QNetworkRequest(url));
    QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(reply->readAll() == generated(3 << 20));
    reply->deleteLater();

    QNetworkReply* head = player.head(QNetworkRequest(url));
    QVERIFY(QTest::qWaitFor([&] { return head->isFinished(); }, 5000));
    // HEAD goes through the same redirect, so the length is that of /big.mp4.
    QCOMPARE(head->header(QNetworkRequest::ContentLengthHeader).toLongLong(), qint64(3 << 20));
    head->deleteLater();

    // A proxy whose client has never met the upstream (no connection or session to resume).
    TailnetHttpOverrides::setLocalAuthorityCertificate(QSslCertificate());
    LocalTailnetMediaProxy fresh;
    const QUrl again = proxied(fresh, upstream_->url(QStringLiteral("/v.mp4")));
    RawHttpExchange refused(fresh.server()->boundPort(), get(targetOf(again), hostOf(fresh)));
    const auto response = refused.wait();
    // The authority is put back before the checks, since a failing QVERIFY returns at once and
    // would leave the later tests without it.
    TailnetHttpOverrides::setLocalAuthorityCertificate(test::testTlsIdentity().authority);
    QVERIFY(response);
    QCOMPARE(response->status, 502);
  }

  // A player that goes away in the middle of a body ends its connection and the upstream request.
  void playerLeavingMidwayEndsTheExchange() {
    LocalTailnetMediaProxy proxy;
    const QUrl url = proxied(proxy, upstream_->url(QStringLiteral("/big.mp4")));
    RawHttpExchange exchange(proxy.server()->boundPort(), get(targetOf(url), hostOf(proxy)));
    // Waiting for this much puts the abort inside the body, after the head has been answered.
    QTRY_VERIFY_WITH_TIMEOUT(exchange.received() > 100000, 5000);
    QCOMPARE(proxy.server()->connectionCount(), 1);
    exchange.abort();
    // The closed connection is noticed only while the event loop runs, hence the retrying
    // comparison.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.server()->connectionCount(), 0, 5000);
    // The server goes on serving.
    RawHttpExchange next(
        proxy.server()->boundPort(),
        get(targetOf(proxied(proxy, upstream_->url(QStringLiteral("/v.mp4")))), hostOf(proxy)));
    const auto response = next.wait();
    QVERIFY(response);
    QCOMPARE(response->status, 200);
  }

  // Concurrent callers share one start; a closed server is replaced on its port, or on another
  // one when that port is taken.
  void startsOnceAndRestarts() {
    test::LogCapture log;
    LocalTailnetMediaProxy proxy;
    // Both calls are made before either is awaited, so the second cannot count on a finished
    // start; startCount() must still end at 1.
    const core::Task<core::Outcome<QUrl>> a = proxy.baseUri();
    const core::Task<core::Outcome<QUrl>> b = proxy.baseUri();
    const auto first = awaitTask(a);
    const auto second = awaitTask(b);
    QVERIFY(first && second && first->ok() && second->ok());
    QCOMPARE(first->value(), second->value());
    QCOMPARE(first->value().toString(),
             QStringLiteral("http://127.0.0.1:%1").arg(proxy.server()->boundPort()));
    QCOMPARE(proxy.startCount(), 1);
    const int port = first->value().port();

    // server() is null straight after this, and nothing restarts until the next baseUri().
    proxy.server()->shutdown(false);
    QVERIFY(!proxy.server());
    QCOMPARE(log.count(QStringLiteral("LocalTailnetMediaProxy server closed, will restart on next "
                                      "request")),
             1);
    const auto restarted = awaitTask(proxy.baseUri());
    QVERIFY(restarted && restarted->ok());
    QCOMPARE(restarted->value().port(), port);
    QCOMPARE(proxy.startCount(), 2);

    proxy.server()->shutdown(false);
    // The order matters: the port can be taken only once the server has let it go, and it must be
    // taken before baseUri() tries to bind it again.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(port)));
    const auto elsewhere = awaitTask(proxy.baseUri());
    QVERIFY(elsewhere && elsewhere->ok());
    QVERIFY(elsewhere->value().port() != port);
    QCOMPARE(proxy.startCount(), 3);
  }

  // Becoming active again checks the server: a live one stays, a dead one is replaced on the same
  // port before the next URL is given out, and that URL works.
  void recheckAfterResume() {
    test::LogCapture log;
    LocalTailnetMediaProxy proxy;
    const QUrl before = proxied(proxy, upstream_->url(QStringLiteral("/v.mp4")));
    // Kept to tell whether the check leaves the very same server object in place; an equal port
    // would not prove that.
    const QPointer<chat::MediaProxyHttpServer> live = proxy.server();

    proxy.applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!proxy.isRecheckPending());
    proxy.applicationStateChanged(Qt::ApplicationActive);
    QTRY_VERIFY_WITH_TIMEOUT(!proxy.isRecheckPending(), 5000);
    QCOMPARE(proxy.server(), live.data());
    QCOMPARE(proxy.startCount(), 1);

    // The listening socket dies under the server, as it may while the application is away.
    QCOMPARE(::shutdown(int(live->socketDescriptor()), SHUT_RDWR), 0);
    // The server object still exists with its dead socket, so server() alone does not reveal the
    // loss; becoming active triggers the check that does.
    proxy.applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(proxy.isRecheckPending());
    // Requested while the check is pending. Finishing at once would give out the address of a
    // server that no longer accepts connections.
    const core::Task<core::Outcome<QUrl>> next =
        proxy.proxiedUri(QUrl(upstream_->url(QStringLiteral("/v.mp4"))));
    QVERIFY(!next.isFinished()); // it waits for the check
    const auto after = awaitTask(next);
    QVERIFY(after && after->ok());
    QCOMPARE(after->value().port(), before.port());
    QCOMPARE(proxy.startCount(), 2);
    QCOMPARE(log.count(QStringLiteral("LocalTailnetMediaProxy: server dead after resume, "
                                      "restarting")),
             1);
    // A matching port is not enough; a full request shows that the replacement accepts the key and
    // Host of the new URL.
    RawHttpExchange exchange(quint16(after->value().port()),
                             get(targetOf(after->value()), hostOf(proxy)));
    const auto response = exchange.wait();
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(response->body.size(), 100000);
  }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file needs
// its meta-object code in the same translation unit.
YORB_TEST(LocalTailnetMediaProxyTest)
#include "LocalTailnetMediaProxyTest.moc"
