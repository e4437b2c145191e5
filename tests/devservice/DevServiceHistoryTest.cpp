#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::httpCall;

namespace {

// alice's session with bob holds messages 1..5 (oldest first) in the seed; bob is a member too.
QByteArray seed() {
  json doc = json::parse(DevService::defaultSeed().toStdString());
  for (json& account : doc["accounts"]) {
    if (account["id"] == "1002")
      account["sessions"] = json::array({json{{"session_id", "s_alice_bob"},
                                              {"type", "private"},
                                              {"peer_id", "1001"},
                                              {"peer_type", 1},
                                              {"last_message", "m5"}}});
    if (account["id"] != "1001") continue;
    json messages = json::array();
    for (int i = 1; i <= 5; ++i)
      messages.push_back(json{{"msg_id", std::to_string(i)},
                              {"session_id", "s_alice_bob"},
                              {"content", "m" + std::to_string(i)},
                              {"created_at", 1766300000000 + i}});
    account["sessions"][0]["messages"] = messages;
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

// The history pages of the stand-in: newest first, before an id, limits and access.
class DevServiceHistoryTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;
  QString alice_;

  QString tokenOf(const yorb::test::DevSeedAccount& who) {
    const auto reply = svc_->request(
        "POST", "/v1/auth/login",
        json{{"account", who.username.toStdString()}, {"password", who.password.toStdString()}});
    return QString::fromStdString(reply.data().value("access_token", ""));
  }

  yorb::test::HttpResult history(const QString& query, const QString& token) {
    return httpCall(nam_, "GET", QUrl(svc_->baseUrl().toString() + "/messages/history?" + query),
                    std::nullopt, token);
  }
  static QStringList idsOf(const json& reply) {
    QStringList ids;
    for (const json& m : reply["data"]["messages"])
      ids << QString::fromStdString(m.value("msg_id", ""));
    return ids;
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    alice_ = tokenOf(DevService::alice());
    QVERIFY(!alice_.isEmpty());
  }
  void cleanup() { svc_.reset(); }

  void pagesNewestFirst_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("hasMore");
    QTest::newRow("newest") << "session_id=s_alice_bob&before_id=0&limit=2" << QStringList{"5", "4"}
                            << true;
    QTest::newRow("before 3") << "session_id=s_alice_bob&before_id=3&limit=20"
                              << QStringList{"2", "1"} << false;
    QTest::newRow("no limit") << "session_id=s_alice_bob&before_id=0"
                              << QStringList{"5", "4", "3", "2", "1"} << false;
    QTest::newRow("before an id not held")
        << "session_id=s_alice_bob&before_id=10&limit=3" << QStringList{"5", "4", "3"} << true;
  }
  void pagesNewestFirst() {
    QFETCH(QString, query);
    const auto reply = history(query, alice_);
    QCOMPARE(reply.status, 200);
    QFETCH(QStringList, ids);
    QFETCH(bool, hasMore);
    QCOMPARE(idsOf(reply.body), ids);
    QCOMPARE(reply.body["data"]["has_more"], json(hasMore));
  }

  void refusals() {
    QCOMPARE(history("session_id=s_alice_bob", {}).status, 401);
    QCOMPARE(history("session_id=%20", alice_).body["code"], json(10003));
    const auto stranger = history("session_id=nope", alice_);
    QCOMPARE(stranger.status, 404);
    QVERIFY(!stranger.body.contains("code"));
  }

  void controlAddsNewerMessages() {
    const auto added = svc_->request(
        "POST", "/_control/messages/add",
        json{{"session_id", "s_alice_bob"},
             {"messages", json::array({json{{"msg_id", "6"}, {"created_at", 1766300000006}}})}});
    QVERIFY(added.ok());
    QCOMPARE(idsOf(history("session_id=s_alice_bob&before_id=0&limit=1", alice_).body),
             QStringList{"6"});
  }

  // A pushed message is served from the history too (once, though every member got it), so a
  // client that skipped its inbox still sees what it was counted unread for. An edit or revoke of
  // the newest message gives every member's preview the newest message left.
  void pushesEditsAndRevokesFollowHistoryAndPreview() {
    const QString bob = tokenOf(DevService::bob());
    const json six{{"msg_id", "6"},
                   {"session_id", "s_alice_bob"},
                   {"sender_id", "1001"},
                   {"sender_type", 1},
                   {"msg_type", 1},
                   {"content", "six"},
                   {"created_at", 1766300000006}};
    const auto push = [this](const char* user, const char* cmd, const json& message) {
      return svc_
          ->request("POST", "/_control/messages/push",
                    json{{"user_id", user}, {"cmd", cmd}, {"message", message}})
          .ok();
    };
    const auto preview = [this](const QString& token) {
      const auto list = httpCall(nam_, "GET", QUrl(svc_->baseUrl().toString() + "/sessions/list"),
                                 std::nullopt, token);
      for (const json& s : list.body["data"]["list"])
        if (s["session_id"] == "s_alice_bob") return QString::fromStdString(s["last_msg"]);
      return QStringLiteral("<none>");
    };
    QVERIFY(push("1001", "push_msg", six));
    QVERIFY(push("1002", "push_msg", six));
    const auto newest = history("session_id=s_alice_bob&before_id=0&limit=2", bob).body;
    QCOMPARE(idsOf(newest), (QStringList{"6", "5"}));
    QVERIFY(!newest["data"]["messages"][0].contains("inbox_seq"));

    json edited = six;
    edited["content"] = "six, edited";
    QVERIFY(push("1001", "push_edit", edited));
    QVERIFY(push("1002", "push_edit", edited));
    QCOMPARE(preview(alice_), QStringLiteral("six, edited"));
    QCOMPARE(preview(bob), QStringLiteral("six, edited"));
    QCOMPARE(
        history("session_id=s_alice_bob&limit=1", alice_).body["data"]["messages"][0]["content"],
        json("six, edited"));

    const auto revoked =
        yorb::test::httpPostJson(nam_, svc_->apiUrl("/messages/delete"),
                                 json{{"session_id", "s_alice_bob"}, {"msg_id", "6"}}, alice_);
    QCOMPARE(revoked.status, 200);
    QCOMPARE(idsOf(history("session_id=s_alice_bob&limit=1", alice_).body), QStringList{"5"});
    QCOMPARE(preview(alice_), QStringLiteral("m5"));
    QCOMPARE(preview(bob), QStringLiteral("m5"));
  }

  // An edit or revoke of a message the history never held leaves a seeded preview alone.
  void unknownEditKeepsSeededPreview() {
    QVERIFY(svc_->request("POST", "/_control/messages/push",
                          json{{"user_id", "1001"},
                               {"cmd", "push_revoke"},
                               {"message", {{"session_id", "s_alice_bob"}, {"msg_id", "77"}}}})
                .ok());
    const auto list = httpCall(nam_, "GET", QUrl(svc_->baseUrl().toString() + "/sessions/list"),
                               std::nullopt, alice_);
    QCOMPARE(list.body["data"]["list"][0]["last_msg"], json("hi"));
  }
};

YORB_TEST(DevServiceHistoryTest)
#include "DevServiceHistoryTest.moc"
