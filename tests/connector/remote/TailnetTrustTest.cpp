// Trust of the tailnet's local authority over loopback: the stand-in peer serves HTTPS with a
// chain under the test authority, and 127.0.0.1 counts as a tailnet host through the injected
// address rule (no test sends anything to 100.64.0.0/10).
#include "FakeFilePeer.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "TestTlsIdentity.h"

#include "connector/remote/FilePeerClient.h"
#include "connector/remote/FilePeerProtocol.h"
#include "core/net/TailnetAuthorityPin.h"
#include "core/net/TailnetHttpOverrides.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using core::TailnetHttpOverrides;
using core::Task;
using test::FakeFilePeer;

namespace {

// Runs a file peer client against an HTTPS peer on loopback to check when the peer's root is
// offered to the user, pinned and used. A test starts a peer, gives the client an `Asked` hook,
// pings, then reads both the outcome of the ping and the fingerprints the hook recorded. The
// pinned authority and the address rule are state outside the test object, so `init` sets them up
// and `cleanup` resets them around each test. `Asked` refuses unless `answer` is set, and it must
// outlive the client calls that use its hook.
struct Asked {
  QStringList fingerprints;
  bool answer = false;
  ConfirmTailnetAuthority hook() {
    // The coroutine body reads `this` through the lambda's closure, so both the closure and this
    // `Asked` must live until the body has run. The tests declare `Asked` before the client, so it
    // is destroyed after it.
    return [this](QString fingerprint, QString) -> Task<bool> {
      fingerprints << fingerprint;
      co_return answer;
    };
  }
};

// A self-signed certificate for 127.0.0.1 whose subject names `name`.
bool selfSigned(const QString& dir, const QString& name, QSslCertificate* certificate,
                QSslKey* key) {
  QProcess openssl;
  openssl.setWorkingDirectory(dir);
  // `-nodes` leaves the key unencrypted, so it can be read below without a passphrase. The address
  // goes into the alternative name because the subject is taken up by `name`. The relative file
  // names land in `dir` through the working directory.
  openssl.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", "k.pem",
                 "-out", "c.pem", "-subj", "/CN=" + name, "-addext",
                 "subjectAltName=IP:127.0.0.1"});
  // A program that cannot be started also ends here with false, as does one that runs longer than
  // 30 s.
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return false;
  QFile c(QDir(dir).filePath("c.pem")), k(QDir(dir).filePath("k.pem"));
  if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return false;
  *certificate = QSslCertificate(c.readAll());
  *key = QSslKey(k.readAll(), QSsl::Rsa);
  // Qt reports unreadable PEM as a null object, not as an error, so both results need this check.
  return !certificate->isNull() && !key->isNull();
}

} // namespace

class TailnetTrustTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeFilePeer> peer_;
  std::unique_ptr<QTemporaryDir> profile_;

  void startTlsPeer() {
    const test::TestTlsIdentity& identity = test::testTlsIdentity();
    QVERIFY2(identity.ok(), qPrintable(identity.error));
    peer_ = std::make_unique<FakeFilePeer>();
    // The root is sent along with the leaf, so the client receives the very certificate it may ask
    // the user about.
    peer_->useTls({identity.certificate, identity.authority}, identity.key);
    QVERIFY(peer_->start());
  }

private Q_SLOTS:
  void initTestCase() { TailnetHttpOverrides::install(); }
  void init() {
    core::resetTailnetAuthorityForTests();
    // Without this rule loopback is no tailnet host, and the client would fail without asking.
    TailnetHttpOverrides::setAddressRuleForTests(
        [](QStringView host) { return host == u"127.0.0.1"; });
    // A new folder for each test keeps a root stored by one test from being found by the next.
    profile_ = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    peer_.reset();
    core::resetTailnetAuthorityForTests();
    TailnetHttpOverrides::setAddressRuleForTests({});
  }

  // A /10 fixes the first octet and the top two bits of the second, so the second runs from 64
  // (01000000) to 127 (01111111). The rows with 63 and 128 lie just outside on either side.
  void tailnetAddresses_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tailnet");
    QTest::newRow("lowest") << "100.64.0.1" << true;
    QTest::newRow("highest") << "100.127.255.255" << true;
    QTest::newRow("below") << "100.63.255.255" << false;
    QTest::newRow("above") << "100.128.0.1" << false;
    QTest::newRow("three parts") << "100.64.0" << false;
    QTest::newRow("five parts") << "100.64.0.1.5" << false;
    QTest::newRow("part over 255") << "100.64.0.256" << false;
    QTest::newRow("letter") << "100.64.x.1" << false;
    QTest::newRow("host name") << "host.tailnet.ts.net" << false;
    QTest::newRow("IPv6") << "fd7a:115c:a1e0::1" << false;
    QTest::newRow("mapped IPv6") << "::ffff:100.64.0.1" << false;
  }
  void tailnetAddresses() {
    QFETCH(QString, host);
    QTEST(TailnetHttpOverrides::isTailnetAddress(host), "tailnet");
  }

  // The user is asked once about the root; refused, the request fails as a certificate error
  // ("网络错误") and is not asked about again.
  void refusedRootFailsAsANetworkError() {
    startTlsPeer();
    Asked asked;
    FilePeerClient client(peer_->baseUrl());
    client.setAuthorityFolder(profile_->path());
    client.setConfirmAuthority(asked.hook());
    const auto first = test::finish(client.ping());
    QVERIFY(first && !first->ok());
    QCOMPARE(first->error().kind, http::HttpErrorKind::badCertificate);
    QCOMPARE(remoteFileErrorText(first->error()), QStringLiteral("网络错误"));
    QCOMPARE(asked.fingerprints,
             QStringList{core::tailnetAuthorityFingerprint(test::testTlsIdentity().authority)});
    // 32 groups of two characters with a separator between them: 64 + 31 = 95.
    QCOMPARE(asked.fingerprints.first().size(), 32 * 3 - 1);
    const auto second = test::finish(client.ping());
    QVERIFY(second && !second->ok());
    QCOMPARE(asked.fingerprints.size(), 1);
    QVERIFY(!QFile::exists(QDir(profile_->path()).filePath(core::kTailnetAuthorityFileName)));
    // The handshake fails before any HTTP is sent, so two pings leave no request at the peer.
    QCOMPARE(peer_->requestsTo("/ping").size(), 0);
  }

  // Accepted, the root is stored in the profile folder and the chain verifies under it; the
  // next client (or the next start) needs no question.
  void acceptedRootIsPinnedAndKept() {
    startTlsPeer();
    Asked asked;
    asked.answer = true;
    FilePeerClient client(peer_->baseUrl());
    client.setAuthorityFolder(profile_->path());
    client.setConfirmAuthority(asked.hook());
    const auto pinged = test::finish(client.ping());
    QVERIFY(pinged && pinged->ok());
    QCOMPARE(asked.fingerprints.size(), 1);
    QCOMPARE(core::pinnedTailnetAuthority(), test::testTlsIdentity().authority);

    // Drops the pin held in memory but not the stored file, as a restart would; the load then has
    // to find the root in the folder.
    core::resetTailnetAuthorityForTests();
    QVERIFY(core::loadPinnedTailnetAuthority(profile_->path()));
    Asked again;
    FilePeerClient next(peer_->baseUrl());
    // `again` would answer no, so a question here would be recorded and would also make the ping
    // fail.
    next.setConfirmAuthority(again.hook());
    const auto later = test::finish(next.ping());
    QVERIFY(later && later->ok());
    QVERIFY(again.fingerprints.isEmpty());
  }

  // The pinned authority helps tailnet hosts only.
  void aPinnedRootDoesNotHelpOtherHosts() {
    startTlsPeer();
    QVERIFY(core::pinTailnetAuthority(profile_->path(), test::testTlsIdentity().authority));
    // The root stays pinned and the peer's chain would verify under it; only the host rule
    // changes. With `answer` true, the failure cannot come from a refusal either.
    TailnetHttpOverrides::setAddressRuleForTests([](QStringView) { return false; });
    Asked asked;
    asked.answer = true;
    FilePeerClient client(peer_->baseUrl());
    client.setConfirmAuthority(asked.hook());
    const auto pinged = test::finish(client.ping());
    QVERIFY(pinged && !pinged->ok());
    QCOMPARE(remoteFileErrorText(pinged->error()), QStringLiteral("网络错误"));
    QVERIFY(asked.fingerprints.isEmpty());
  }

  // A self-signed certificate that names the marker proves nothing by itself: without the
  // user's trust it fails, and the marker in other letter case is not even offered.
  void theMarkerAloneTrustsNothing_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("offered");
    QTest::newRow("marker") << "Yorb Tailnet Local CA" << true;
    QTest::newRow("other case") << "yorb tailnet local ca" << false;
    QTest::newRow("no marker") << "Some Host" << false;
  }
  void theMarkerAloneTrustsNothing() {
    QFETCH(QString, subject);
    QFETCH(bool, offered);
    QTemporaryDir dir;
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY(selfSigned(dir.path(), subject, &certificate, &key));
    peer_ = std::make_unique<FakeFilePeer>();
    // The single self-signed certificate is both the leaf and its own root.
    peer_->useTls({certificate}, key);
    QVERIFY(peer_->start());
    Asked asked;
    FilePeerClient client(peer_->baseUrl());
    client.setAuthorityFolder(profile_->path());
    client.setConfirmAuthority(asked.hook());
    const auto pinged = test::finish(client.ping());
    QVERIFY(pinged && !pinged->ok());
    QCOMPARE(remoteFileErrorText(pinged->error()), QStringLiteral("网络错误"));
    // The error still carries the chain the peer presented, although the connection was refused.
    QCOMPARE(pinged->error().peerCertificateChain.isEmpty(), false);
    // In the "marker" row the hook is asked once and answers no, its default; in the other rows
    // the ping fails without a question.
    QCOMPARE(asked.fingerprints.size(), offered ? 1 : 0);
    TailnetHttpOverrides::setAddressRuleForTests({});
    QCOMPARE(core::tailnetAuthorityCandidate("192.168.1.2", {certificate}).has_value(), false);
  }
};

YORB_TEST(TailnetTrustTest)
#include "TailnetTrustTest.moc"
