#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::httpPostJson;

namespace {

QString login(QNetworkAccessManager& nam, const DevService& svc) {
  const auto alice = DevService::alice();
  const auto reply = httpPostJson(nam, svc.apiUrl(QStringLiteral("/auth/login")),
                                  json{{"account", alice.username.toStdString()},
                                       {"password", alice.password.toStdString()},
                                       {"device_id", "d"},
                                       {"platform", "linux"}});
  return QString::fromStdString(reply.body["data"].value("access_token", ""));
}

} // namespace

class DevServiceLinkTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void answersScriptedVerdicts() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QNetworkAccessManager nam;
    const QString token = login(nam, svc);
    QVERIFY(!token.isEmpty());
    const QUrl check = svc.apiUrl(QStringLiteral("/link/check"));

    QCOMPARE(httpPostJson(nam, check, json{{"urls", {"https://a.example"}}}).status, 401);
    QCOMPARE(httpPostJson(nam, check, json{{"urls", "x"}}, token).status, 400);

    auto reply = httpPostJson(nam, check, json{{"urls", {"https://A.example/p"}}}, token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(
        reply.body["data"]["results"],
        json::parse("[{\"url\":\"https://A.example/p\",\"verdict\":\"clean\","
                    "\"canonical_host\":\"a.example\",\"reason\":\"\",\"rule_source\":\"\"}]"));

    QVERIFY(svc.request("POST", "/_control/link/verdicts",
                        json{{"url", "https://A.example/p"},
                             {"verdict", "MALICIOUS"},
                             {"reason", "phishing"},
                             {"rule_source", "list"}})
                .ok());
    QCOMPARE(svc.request("POST", "/_control/link/verdicts", json{{"url", "x"}}).status, 400);
    reply = httpPostJson(nam, check, json{{"urls", {"https://A.example/p", "https://b.example"}}},
                         token);
    const json results = reply.body["data"]["results"];
    QCOMPARE(results.size(), std::size_t(2));
    QCOMPARE(results[0]["verdict"], "MALICIOUS");
    QCOMPARE(results[0]["reason"], "phishing");
    QCOMPARE(results[1]["verdict"], "clean");

    QVERIFY(svc.request("POST", "/_control/link/verdicts", json{{"clear", true}}).ok());
    reply = httpPostJson(nam, check, json{{"urls", {"https://A.example/p"}}}, token);
    QCOMPARE(reply.body["data"]["results"][0]["verdict"], "clean");
  }
};

YORB_TEST(DevServiceLinkTest)
#include "DevServiceLinkTest.moc"
