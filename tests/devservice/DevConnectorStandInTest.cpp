#include "ConnectorStandIn.h"
#include "TestRegistry.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QtTest/QtTest>

using yorb::test::ConnectorStandIn;
using yorb::test::loopbackRequest;
using Json = nlohmann::json;

// What the stand-in connector adds beyond the answers the controller tests read.
class DevConnectorStandInTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void portsServeTheirOwnPaths() {
    ConnectorStandIn standIn;
    QVERIFY2(standIn.isRunning(), qPrintable(standIn.errorString()));
    const auto health = loopbackRequest(standIn.healthPort(), "GET", QStringLiteral("/healthz"));
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body["status"], Json("ok"));
    QCOMPARE(health.body["pid"], Json(standIn.processId()));
    QCOMPARE(loopbackRequest(standIn.healthPort(), "GET", QStringLiteral("/api/agents")).status,
             404);
    QCOMPARE(loopbackRequest(standIn.healthPort(), "GET", QStringLiteral("/_control/state")).status,
             404);
    // The split holds in both directions: the health route is not found through request() either.
    QCOMPARE(standIn.request("GET", QStringLiteral("/healthz")).status, 404);
  }

  void takenPortEndsWithCode3() {
    QTcpServer taken;
    // Port 0 lets the system pick a free port. The listener stays open until the test ends, so the
    // port is still occupied when the child process tries to use it.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    QProcess process;
    process.start(qEnvironmentVariable("YORB_DEVSERVICE"),
                  {QStringLiteral("--connector"), QStringLiteral("--health-port"),
                   QString::number(taken.serverPort()), QStringLiteral("--api-port"),
                   QStringLiteral("0")});
    // The exit code only means something once the process has ended, so this wait comes first.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 3);
    QVERIFY(process.readAllStandardError().contains("cannot listen"));
  }

  void silenceHoldsOnlyTheScriptedRequest() {
    ConnectorStandIn standIn;
    QVERIFY2(standIn.isRunning(), qPrintable(standIn.errorString()));
    QVERIFY(standIn.script(QStringLiteral("/api/probe"), Json{{"silence", true}}));
    // No HTTP answer arrives, and that reads as status 0.
    QCOMPARE(loopbackRequest(standIn.apiPort(), "GET", QStringLiteral("/api/probe"), nullptr, 500)
                 .status,
             0);
    // The same request is answered now, so the first one used up the script.
    QCOMPARE(standIn.request("GET", QStringLiteral("/api/probe")).status, 200);
  }

  void badStatePatchChangesNothing() {
    ConnectorStandIn standIn(Json{{"agents", Json::array({Json{{"name", "kept"}}})}});
    QVERIFY2(standIn.isRunning(), qPrintable(standIn.errorString()));
    // The first key alone would be a plausible change, but the agents list holds a number instead
    // of an object. The health status is still "ok" below, so a patch is refused as a whole and
    // not applied key by key.
    QVERIFY(!standIn.setState(Json{{"health_status", "starting"}, {"agents", Json::array({1})}}));
    QVERIFY(!standIn.setState(Json{{"no_such_key", 1}}));
    const Json state = standIn.state();
    QCOMPARE(state["health_status"], Json("ok"));
    QCOMPARE(state["agents"][0]["name"], Json("kept"));
  }
};

YORB_TEST(DevConnectorStandInTest)
#include "DevConnectorStandInTest.moc"
