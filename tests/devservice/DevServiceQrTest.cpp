#include "DevService.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;

class DevServiceQrTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A code is exchanged once, and only after another device confirmed it with its poll token.
  void exchangeNeedsAConfirmedSession() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const DevService::Reply created =
        svc.request("POST", "/v1/auth/qr/create", json{{"device_label", "web_desktop"}});
    QVERIFY(created.ok());
    const json qr = created.data();
    const std::string sid = qr.value("qr_session_id", "");
    const std::string poll = qr.value("poll_token", "");
    QVERIFY(!sid.empty() && !poll.empty() && qr.value("expires_in", 0) > 0);
    const json exchange{{"qr_session_id", sid}, {"poll_token", poll}};
    const QString status = QStringLiteral("/v1/auth/qr/status?session_id=%1&poll_token=%2")
                               .arg(QString::fromStdString(sid), QString::fromStdString(poll));

    DevService::Reply early = svc.request("POST", "/v1/auth/qr/exchange", exchange);
    QCOMPARE(early.status, 400);
    QCOMPARE(early.body.value("code", 0), 10003);
    QCOMPARE(svc.request("GET", status).data().value("status", ""), std::string("pending_scan"));

    QVERIFY(svc.request("POST", "/_control/qr/confirm",
                        json{{"qr_session_id", sid}, {"user_id", "1001"}})
                .ok());
    QCOMPARE(svc.request("GET", status).data().value("status", ""), std::string("confirmed"));
    json wrongPoll = exchange;
    wrongPoll["poll_token"] = "guess";
    QCOMPARE(svc.request("POST", "/v1/auth/qr/exchange", wrongPoll).status, 400);

    const DevService::Reply grant = svc.request("POST", "/v1/auth/qr/exchange", exchange);
    QVERIFY(grant.ok());
    QCOMPARE(grant.data()["user"]["id"], json("1001"));
    QVERIFY(!grant.data().value("refresh_token", "").empty());
    QCOMPARE(svc.request("POST", "/v1/auth/qr/exchange", exchange).status, 400);
  }
};

YORB_TEST(DevServiceQrTest)
#include "DevServiceQrTest.moc"
