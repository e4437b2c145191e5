/*
 * Takes a QR login through its states, from pending_scan over scanned and confirmed to consumed,
 * and down the cancelled branch. The device that wants to sign in uses the /v1/auth/qr paths with
 * a session id and poll token; the phone is played through the /_control/qr paths with a user id.
 * Each test creates its own service, and the order of calls matters because the checks depend on
 * the state the previous call left.
 */
#include "DevService.h"
#include "TestRegistry.h"

#include <QUrlQuery>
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
    // The same body is sent before the confirmation, after it and once more at the end; only the
    // middle try may succeed.
    const json exchange{{"qr_session_id", sid}, {"poll_token", poll}};
    const QString status = QStringLiteral("/v1/auth/qr/status?session_id=%1&poll_token=%2")
                               .arg(QString::fromStdString(sid), QString::fromStdString(poll));

    DevService::Reply early = svc.request("POST", "/v1/auth/qr/exchange", exchange);
    QCOMPARE(early.status, 400);
    QCOMPARE(early.body.value("code", 0), 10003);
    // The refused try does not use up the code: it still waits for a scan.
    QCOMPARE(svc.request("GET", status).data().value("status", ""), std::string("pending_scan"));

    // The code is a QR login link naming the session and a QR token; the phone sends both.
    const QUrl link(QString::fromStdString(qr.value("qr_text", "")));
    QCOMPARE(link.scheme() + "://" + link.host() + link.path(),
             QStringLiteral("yorb://auth/qr-login"));
    const std::string qt = QUrlQuery(link).queryItemValue("qt").toStdString();
    QCOMPARE(QUrlQuery(link).queryItemValue("sid").toStdString(), sid);
    // A scan with the wrong qt is refused without spoiling the session, as the same call with the
    // right one then succeeds.
    QCOMPARE(svc.request("POST", "/_control/qr/scan",
                         json{{"qr_session_id", sid}, {"qt", "wrong"}, {"user_id", "1001"}})
                 .status,
             400);
    QVERIFY(svc.request("POST", "/_control/qr/scan",
                        json{{"qr_session_id", sid}, {"qt", qt}, {"user_id", "1001"}})
                .ok());
    const json scanned = svc.request("GET", status).data();
    QCOMPARE(scanned.value("status", ""), std::string("scanned"));
    QCOMPARE(scanned["scanner_user"]["nickname"], json("Alice"));
    QVERIFY(svc.request("POST", "/_control/qr/confirm",
                        json{{"qr_session_id", sid}, {"qt", qt}, {"user_id", "1001"}})
                .ok());
    QCOMPARE(svc.request("GET", status).data().value("status", ""), std::string("confirmed"));
    // A copy is changed, so exchange keeps the real poll token for the call that has to succeed.
    json wrongPoll = exchange;
    wrongPoll["poll_token"] = "guess";
    QCOMPARE(svc.request("POST", "/v1/auth/qr/exchange", wrongPoll).status, 400);

    const DevService::Reply grant = svc.request("POST", "/v1/auth/qr/exchange", exchange);
    QVERIFY(grant.ok());
    QCOMPARE(grant.data()["user"]["id"], json("1001"));
    QVERIFY(!grant.data().value("refresh_token", "").empty());
    QCOMPARE(svc.request("POST", "/v1/auth/qr/exchange", exchange).status, 400);
    // The status stays readable after the exchange and reports the code as used.
    QCOMPARE(svc.request("GET", status).data().value("status", ""), std::string("consumed"));
  }

  // A cancelled code cannot be confirmed or exchanged any more.
  void cancelledCodeStaysCancelled() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const json qr = svc.request("POST", "/v1/auth/qr/create").data();
    // No qt is sent here, and cancel accepts the request without it.
    const json phone{{"qr_session_id", qr.value("qr_session_id", "")}, {"user_id", "1002"}};
    QVERIFY(svc.request("POST", "/_control/qr/cancel", phone).ok());
    QCOMPARE(svc.request("POST", "/_control/qr/confirm", phone).status, 400);
    const QString status = QStringLiteral("/v1/auth/qr/status?session_id=%1&poll_token=%2")
                               .arg(QString::fromStdString(qr.value("qr_session_id", "")),
                                    QString::fromStdString(qr.value("poll_token", "")));
    QCOMPARE(svc.request("GET", status).data().value("status", ""), std::string("canceled"));
    // The poll token is the one the service issued, so the refusal cannot come from a wrong token.
    const json exchange{{"qr_session_id", qr.value("qr_session_id", "")},
                        {"poll_token", qr.value("poll_token", "")}};
    QCOMPARE(svc.request("POST", "/v1/auth/qr/exchange", exchange).status, 400);
  }
};

YORB_TEST(DevServiceQrTest)
#include "DevServiceQrTest.moc"
