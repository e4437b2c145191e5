/*
 * Checks which host strings count as tailnet addresses and which requests get the extra
 * certificate authority. The address test feeds a table of literal hosts to the check. The trust
 * test sets and then clears the authority, and after each step configures fresh requests and looks
 * at their CA list. The authority outlives each call, so the steps depend on their order and the
 * last one clears it again.
 */
#include "TestRegistry.h"

#include "core/net/TailnetHttpOverrides.h"

#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>
#include <QtTest/QtTest>

using yorb::core::TailnetHttpOverrides;

namespace {
// A self-signed stand-in for the local certificate authority.
const char kLocalAuthorityPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATegAwIBAgIULXshyEvIYcd5F55guRvLxQvQl+wwCgYIKoZIzj0EAwIw
HTEbMBkGA1UEAwwSWW9yYiBUZXN0IExvY2FsIENBMCAXDTI2MTIyMTE5NTg0N1oY
DzIxMjYxMTI3MTk1ODQ3WjAdMRswGQYDVQQDDBJZb3JiIFRlc3QgTG9jYWwgQ0Ew
WTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAASixMzAwrEXdnVJxki5sgdW9Y+v6JV4
iaVp8jkKSp68w6uaBGd64OsXk/PIQpZJvNX+bTkWLzatzcvRrUUpPpQRo1MwUTAd
BgNVHQ4EFgQUtNrRvBgnEGJ8WSmS1IXhq47jOecwHwYDVR0jBBgwFoAUtNrRvBgn
EGJ8WSmS1IXhq47jOecwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBF
AiAV+RTdc03pIfpGyVND+eJQfJaGxhXZYcRIumwIQS2SlQIhAMvJWjWiyMuru1qy
WnaOTkwX2OzohPIlRuNKsSiy6fJp
-----END CERTIFICATE-----
)";

// Only inspects the TLS configuration that configureRequest leaves on the request; nothing is
// sent, so the hosts need not exist.
bool trusts(const QString& url, const QSslCertificate& authority) {
  QNetworkRequest request{QUrl(url)};
  TailnetHttpOverrides::configureRequest(request);
  return request.sslConfiguration().caCertificates().contains(authority);
}
} // namespace

class TailnetHttpOverridesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void address_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tailnet");
    QTest::newRow("lowest") << "100.64.0.0" << true;
    QTest::newRow("highest") << "100.127.255.255" << true;
    QTest::newRow("second part 63") << "100.63.1.1" << false;
    QTest::newRow("second part 128") << "100.128.1.1" << false;
    QTest::newRow("first part 101") << "101.64.1.1" << false;
    QTest::newRow("part over 255") << "100.64.1.256" << false;
    QTest::newRow("three parts") << "100.64.1" << false;
    QTest::newRow("empty part") << "100.64..1" << false;
    // A plain integer parse would read "+64" as 64 and accept this host.
    QTest::newRow("sign") << "100.+64.1.1" << false;
    // Begins with four valid parts, so a check of the prefix alone would accept it.
    QTest::newRow("name") << "100.64.1.1.example.com" << false;
  }
  void address() {
    QFETCH(QString, host);
    QFETCH(bool, tailnet);
    QCOMPARE(TailnetHttpOverrides::isTailnetAddress(host), tailnet);
  }

  // Until the connector area hands over its authority nothing extra is trusted; then only
  // HTTPS requests to tailnet hosts trust it. Nothing is ever accepted by issuer name.
  void trustsOnlyTheLocalAuthorityForTailnetHosts() {
    const QSslCertificate authority(QByteArray(kLocalAuthorityPem), QSsl::Pem);
    // With a PEM that did not parse, the negative checks below could pass without proving
    // anything.
    QVERIFY(!authority.isNull());
    TailnetHttpOverrides::install();
    QVERIFY(!trusts("https://100.100.1.2:8443/x", authority));

    TailnetHttpOverrides::setLocalAuthorityCertificate(authority);
    QVERIFY(trusts("https://100.100.1.2:8443/x", authority));
    QVERIFY(!trusts("https://10.0.0.1/x", authority));
    QVERIFY(!trusts("https://example.com/x", authority));
    QVERIFY(!trusts("http://100.100.1.2/x", authority));
    TailnetHttpOverrides::setLocalAuthorityCertificate(QSslCertificate());
    QVERIFY(!trusts("https://100.100.1.2:8443/x", authority));
  }
};

YORB_TEST(TailnetHttpOverridesTest)
#include "TailnetHttpOverridesTest.moc"
