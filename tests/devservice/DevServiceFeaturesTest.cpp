/*
 * Checks the feature lists a DevService serves from its seed: a general one for signed-out callers
 * and one per account behind a token. Each test edits the default seed, starts its own service
 * from it and looks either at the answers or at whether the service runs at all.
 */
#include "DevService.h"
#include "TestRegistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;

class DevServiceFeaturesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Signed out the seed's list; signed in the user's own, which needs the user's token.
  void listsPerSession() {
    json seed = json::parse(DevService::defaultSeed().toStdString());
    seed["features"] = json::array({"region_select"});
    // The first account has to be alice's, because the login below is hers and the last check
    // expects this list.
    seed["accounts"][0]["features"] = json::array({"voice_call", "agent_share"});
    DevService svc(QByteArray::fromStdString(seed.dump()));
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));

    DevService::Reply open = svc.request("GET", "/v1/features");
    QVERIFY(open.ok());
    QCOMPARE(open.data(), (json{{"features", {"region_select"}}}));
    QCOMPARE(svc.request("GET", "/v1/users/features").status, 401);

    const auto login = svc.request(
        "POST", "/v1/auth/login",
        json{{"account", "alice"}, {"password", DevService::alice().password.toStdString()}});
    QVERIFY(login.ok());
    // The control client sends no token: ask as the service's own test client would.
    QNetworkAccessManager nam;
    // The token goes into the header by hand, in the Bearer form.
    QNetworkRequest request(svc.apiUrl("/users/features"));
    request.setRawHeader(
        "Authorization",
        "Bearer " + QByteArray::fromStdString(login.data().at("access_token").get<std::string>()));
    QNetworkReply* reply = nam.get(request);
    // The macro runs the event loop while it waits; without that the reply could not finish.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    const json body = json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    QCOMPARE(body.value("code", -1), 0);
    QCOMPARE(body.at("data"), (json{{"features", {"voice_call", "agent_share"}}}));
  }

  void seedFeaturesMustBeTexts() {
    json seed = json::parse(DevService::defaultSeed().toStdString());
    // A number in the list makes the whole seed invalid: the service does not start, rather than
    // dropping the entry.
    seed["features"] = json::array({1});
    DevService svc(QByteArray::fromStdString(seed.dump()));
    QVERIFY(!svc.isRunning());
  }
};

YORB_TEST(DevServiceFeaturesTest)
#include "DevServiceFeaturesTest.moc"
