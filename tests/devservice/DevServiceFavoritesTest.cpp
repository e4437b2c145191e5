// The stand-in's favorite sessions: add (409 the second time), the ids, the entries, remove (404
// when it is none), only for the user's own sessions and only signed in.
#include "DevService.h"
#include "DevServiceSignIn.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::httpCall;

// The one test takes a single favorite through its whole life on the default seed. Its steps
// depend on their order, since a status follows from the calls made before it.
class DevServiceFavoritesTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;
  QString token_;

  // A default argument cannot name the member token_, so "-" stands for it and is exchanged in the
  // body. An explicit empty QString is passed on as it is and makes a signed-out request.
  yorb::test::HttpResult call(const QByteArray& method, const char* path,
                              const QString& token = QStringLiteral("-")) {
    return httpCall(nam_, method, svc_->apiUrl(QString::fromLatin1(path)), std::nullopt,
                    token == u"-" ? token_ : token);
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    token_ = yorb::test::signInToken(nam_, *svc_, DevService::alice());
    QVERIFY(!token_.isEmpty());
  }
  void cleanup() { svc_.reset(); }

  void favoritesAreAddedListedAndRemoved() {
    QCOMPARE(call("POST", "/sessions/s_alice_bob/favorite").status, 200);
    const auto twice = call("POST", "/sessions/s_alice_bob/favorite");
    QCOMPARE(twice.status, 409);
    QCOMPARE(call("POST", "/sessions/s_other/favorite").status, 404);

    // Neither the repeated add nor the refused one left a trace: one id is listed.
    QCOMPARE(call("GET", "/sessions/favorites/ids").body["data"]["session_ids"],
             json::array({"s_alice_bob"}));
    const json list = call("GET", "/sessions/favorites?limit=200&offset=0").body["data"]["list"];
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0]["session_id"], json("s_alice_bob"));
    QCOMPARE(list[0]["session_type"], json(1));
    QCOMPARE(list[0]["last_msg"], json("hi"));
    QCOMPARE(list[0]["peer"]["nickname"], json("bob"));
    // The service sets this time itself, so the test can check its type but not its value.
    QVERIFY(list[0]["favorited_at"].is_number());

    QCOMPARE(call("DELETE", "/sessions/s_alice_bob/favorite").status, 200);
    // The first removal already took the entry away, so the second finds none.
    QCOMPARE(call("DELETE", "/sessions/s_alice_bob/favorite").status, 404);
    QCOMPARE(call("GET", "/sessions/favorites/ids").body["data"]["session_ids"], json::array());
    // The empty token overrides token_, which still holds alice's valid one.
    QCOMPARE(call("GET", "/sessions/favorites/ids", QString()).status, 401);
  }
};

YORB_TEST(DevServiceFavoritesTest)
#include "DevServiceFavoritesTest.moc"
