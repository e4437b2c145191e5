// The stand-in's user settings: GET gives the whole object (no preferred_language before the user
// chose one), PUT takes exactly one member of a known shape and answers the whole object.
#include "DevService.h"
#include "DevServiceSignIn.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::httpCall;

// Each test, and each data row, works on a new service signed in as Alice, so no setting carries
// over from one to the next.
class DevServiceUserSettingsTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;
  QString token_;

  // An empty body is passed on as no body at all. The token is read at the time of the call, so a
  // test can change who is asking by changing token_.
  yorb::test::HttpResult call(const QByteArray& method, const QByteArray& body = {}) {
    return httpCall(nam_, method, svc_->apiUrl("/users/settings"),
                    body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body), token_);
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    token_ = yorb::test::signInToken(nam_, *svc_, DevService::alice());
    QVERIFY(!token_.isEmpty());
  }
  void cleanup() { svc_.reset(); }

  void oneMemberAtATime_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("language") << QByteArray("{\"preferred_language\":\"de\"}") << 200;
    QTest::newRow("unknown language") << QByteArray("{\"preferred_language\":\"it\"}") << 400;
    QTest::newRow("two members")
        << QByteArray("{\"preferred_language\":\"de\",\"chat\":{\"allow_group_invite\":true}}")
        << 400;
    // This row and the next mark the upper limit of the setting: 3 is taken and 4 is refused.
    QTest::newRow("friend add 3") << QByteArray("{\"chat\":{\"friend_add_setting\":3}}") << 200;
    QTest::newRow("friend add 4") << QByteArray("{\"chat\":{\"friend_add_setting\":4}}") << 400;
    // The text "0" is not converted to a boolean.
    QTest::newRow("invite as text")
        << QByteArray("{\"chat\":{\"allow_group_invite\":\"0\"}}") << 400;
    // Null is a valid value here and must come back as null, not as a missing key.
    QTest::newRow("agent cleared")
        << QByteArray("{\"chat\":{\"voice_brain_agent_id\":null}}") << 200;
    // The rule of one member for each request also holds inside chat, where this body has two
    // keys.
    QTest::newRow("two chat keys")
        << QByteArray("{\"chat\":{\"voice_brain_realtime\":true,\"allow_group_invite\":true}}")
        << 400;
  }
  void oneMemberAtATime() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Holds for every row, even after the one that sets a language, because init() has started a
    // new service.
    QVERIFY(!call("GET").body["data"].contains("preferred_language"));
    const auto put = call("PUT", body);
    QCOMPARE(put.status, status);
    if (status != 200) return;
    const json sent = json::parse(body.toStdString());
    const json data = put.body["data"];
    // A separate GET must agree with the PUT's answer, which shows that the value was stored and
    // not merely echoed.
    QCOMPARE(data, call("GET").body["data"]);
    if (sent.contains("preferred_language"))
      QCOMPARE(data["preferred_language"], sent["preferred_language"]);
    else
      for (const auto& [key, value] : sent["chat"].items())
        QCOMPARE(data["chat"][key], value);
  }

  void onlySignedIn() {
    // With an empty token httpCall sends no Authorization header.
    token_.clear();
    QCOMPARE(call("GET").status, 401);
  }
};

YORB_TEST(DevServiceUserSettingsTest)
#include "DevServiceUserSettingsTest.moc"
