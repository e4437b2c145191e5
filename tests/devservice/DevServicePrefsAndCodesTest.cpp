/*
 * Runs a DevService with seeded accounts and checks, over HTTP as alice, how it answers for
 * notification preferences, friend codes and group codes. init starts a new service before each
 * test and logs alice in, so a change made by one test does not reach the next. The tests go
 * through call, which adds the stored token to the request. Two of them clear that token near the
 * end to check the refusal without a sign-in.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::httpCall;

namespace {

// alice holds a group with a code that needs encoding; bob holds it too and has a friend code.
QByteArray seed() {
  json doc = json::parse(DevService::defaultSeed().toStdString());
  const json group{{"session_id", "s_team"},
                   {"type", "group"},
                   {"title", "Launch team"},
                   {"qr_code", "team/α b"}};
  // Alice keeps her default sessions and gains the group, while bob's list is replaced, so the
  // group is his only session.
  doc["accounts"][0]["sessions"].push_back(group);
  doc["accounts"][1]["sessions"] = json::array({group});
  doc["accounts"][1]["friend_code"] = "bob-code";
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class DevServicePrefsAndCodesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevService> svc_;
  QNetworkAccessManager nam_;
  QString token_;

  yorb::test::HttpResult call(const QByteArray& method, const QString& path,
                              std::optional<json> body = std::nullopt) {
    // Without a body raw stays nullopt, which keeps "no body" distinct from an empty one.
    std::optional<QByteArray> raw;
    if (body) raw = QByteArray::fromStdString(body->dump());
    return httpCall(nam_, method, QUrl(svc_->baseUrl().toString() + path), raw, token_);
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    const auto login = svc_->request(
        "POST", "/v1/auth/login",
        json{{"account", "alice"}, {"password", DevService::alice().password.toStdString()}});
    QVERIFY(login.ok());
    token_ = QString::fromStdString(login.data().at("access_token").get<std::string>());
  }

  // Seven events at first; a PUT changes the ones it names and keeps the rest; bad bodies and
  // missing tokens are refused.
  void notificationPrefs() {
    auto list = call("GET", "/notification-prefs");
    QCOMPARE(list.status, 200);
    QCOMPARE(list.body.at("data").size(), std::size_t(7));
    // The position in the list matters: index 5 is read again after the PUT to see the change.
    QCOMPARE(list.body.at("data").at(5),
             (json{{"event_key", "agent_online"}, {"enabled", false}, {"channels", {"push"}}}));

    // The change names no channels, so the later comparison with ["push"] shows that a field not
    // sent keeps its value.
    const json change{
        {"prefs", json::array({json{{"event_key", "agent_online"}, {"enabled", true}}})}};
    auto put = call("PUT", "/notification-prefs", change);
    QCOMPARE(put.status, 200);
    QCOMPARE(put.body.at("code"), json(0));
    list = call("GET", "/notification-prefs");
    QCOMPARE(list.body.at("data").at(5).at("enabled"), json(true));
    QCOMPARE(list.body.at("data").at(5).at("channels"), json::array({"push"}));
    QCOMPARE(list.body.at("data").at(0).at("enabled"), json(true));

    // The four bodies hold an empty list, an entry without enabled, an empty event_key, and
    // channels given as text instead of an array.
    for (const json& bad :
         {json{{"prefs", json::array()}}, json{{"prefs", json::array({json{{"event_key", "x"}}})}},
          json{{"prefs", json::array({json{{"event_key", ""}, {"enabled", true}}})}},
          json{{"prefs", json::array({json{
                             {"event_key", "x"}, {"enabled", true}, {"channels", "push"}}})}}}) {
      const auto refused = call("PUT", "/notification-prefs", bad);
      QCOMPARE(refused.status, 400);
      QCOMPARE(refused.body.at("code"), json(10003));
    }
    token_.clear();
    QCOMPARE(call("GET", "/notification-prefs").status, 401);
  }

  void friendCodes() {
    auto found = call("GET", "/friends/qr/resolve/bob-code");
    QCOMPARE(found.status, 200);
    QCOMPARE(found.body.at("data").at("user_id"), json(DevService::bob().id.toStdString()));
    QCOMPARE(found.body.at("data").at("is_self"), json(false));
    // Without a friend code of its own, the username is the code.
    QCOMPARE(call("GET", "/friends/qr/resolve/alice").body.at("data").at("is_self"), json(true));
    const auto unknown = call("GET", "/friends/qr/resolve/nobody");
    QCOMPARE(unknown.status, 404);
    QCOMPARE(unknown.body.at("code"), json(10004));
  }

  // The code arrives as one encoded segment and is matched decoded.
  void groupCodes() {
    // %2F is the slash, %CE%B1 the two UTF-8 bytes of α and %20 the space; a plain slash would
    // split the code into two path segments.
    const auto found = call("GET", "/sessions/group/qr/resolve/team%2F%CE%B1%20b");
    QCOMPARE(found.status, 200);
    const json data = found.body.at("data");
    QCOMPARE(data.at("code"), json("team/α b"));
    QCOMPARE(data.at("session_id"), json("s_team"));
    QCOMPARE(data.at("group_name"), json("Launch team"));
    // The count is 2 because the seed puts the group in both alice's and bob's sessions.
    QCOMPARE(data.at("member_count"), json(2));
    QCOMPARE(data.at("is_member"), json(true));
    // A session id is not accepted in place of the code: s_team exists but is answered with 10004,
    // like an unknown code.
    QCOMPARE(call("GET", "/sessions/group/qr/resolve/s_team").body.at("code"), json(10004));
    token_.clear();
    QCOMPARE(call("GET", "/sessions/group/qr/resolve/x").status, 401);
  }
};

YORB_TEST(DevServicePrefsAndCodesTest)
#include "DevServicePrefsAndCodesTest.moc"
