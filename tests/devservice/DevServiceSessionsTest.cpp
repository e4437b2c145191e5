#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QFile>
#include <QImage>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::httpCall;

// The session reads of the stand-in, on the demo seed: demo has a pinned private session with
// Ada, a group and a private agent session; Ada has none.
class DevServiceSessionsTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  // Held by pointer because each test gets its own instance: init() creates it and cleanup()
  // destroys it, while nam_ lasts for the whole class.
  std::unique_ptr<DevService> svc_;
  // Both tokens belong to the current instance in svc_, so init() fetches them again each time.
  QString demo_;
  QString ada_;

  // A reply without an access_token yields an empty string instead of failing here; init() turns
  // that into a failed check.
  QString tokenOf(const char* account, const char* password) {
    const auto reply =
        svc_->request("POST", "/v1/auth/login", json{{"account", account}, {"password", password}});
    return QString::fromStdString(reply.data().value("access_token", ""));
  }

  // The path is appended to the base URL as plain text, so callers write special characters
  // already encoded, such as %20 for a space. An empty token makes httpCall leave out the
  // Authorization header, which is how a signed-out read is made.
  yorb::test::HttpResult get(const QString& pathAndQuery, const QString& token) {
    return httpCall(nam_, "GET", QUrl(svc_->baseUrl().toString() + pathAndQuery), std::nullopt,
                    token);
  }

  // Keeps the order of the reply, so comparing the result checks sorting as well as membership. An
  // entry without a session_id becomes an empty string and is not skipped, so it still breaks the
  // comparison.
  static QStringList idsOf(const json& list) {
    QStringList ids;
    for (const json& s : list)
      ids << QString::fromStdString(s.value("session_id", ""));
    return ids;
  }

private Q_SLOTS:
  // Qt Test runs this before every test function and every data row. When a check here fails, the
  // test itself is not run, so the tests can rely on a running service and two tokens.
  void init() {
    QFile seed(QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/demo-seed.json"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    svc_ = std::make_unique<DevService>(seed.readAll());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    demo_ = tokenOf("demo", "demo1234");
    ada_ = tokenOf("ada", "ada12345");
    QVERIFY(!demo_.isEmpty() && !ada_.isEmpty());
  }
  void cleanup() { svc_.reset(); }

  // Walks the nine seeded sessions two at a time: offsets 0, 2, 4 and 6 give full pages and offset
  // 8 gives the single one left.
  void listPagesInListOrder() {
    QCOMPARE(get("/sessions/list", {}).status, 401);
    const auto first = get("/sessions/list?limit=2&offset=0", demo_);
    QCOMPARE(first.status, 200);
    const json data = first.body["data"];
    // The parentheses around the list keep the preprocessor from splitting the macro's arguments
    // at the commas inside the braces. The one-element list at offset 8 has no comma and needs
    // none.
    QCOMPARE(idsOf(data["list"]), (QStringList{"s_demo_ada", "s_demo_diagrams"}));
    QCOMPARE(data["has_more"], json(true));
    // The cursor is not a position within the pages: it is already 9 here although only two
    // sessions were returned. It is the same value that syncFollowsTheCursor() ends on.
    QCOMPARE(data["cursor"], json(9));
    const json ada = data["list"][0];
    QCOMPARE(ada["session_type"], json(1));
    // Ids are JSON text. A reply with the number 100002 would not compare equal.
    QCOMPARE(ada["peer"]["id"], json("100002"));
    QCOMPARE(ada["peer"]["nickname"], json("Ada"));
    QCOMPARE(ada["unread"], json(1));
    QCOMPARE(ada["last_msg"], json("Photos and a clip from Saturday's harbour walk"));
    QCOMPARE(ada["is_pinned"], json(true));
    QCOMPARE(data["list"][1]["session_type"], json(2));

    const auto rest = get("/sessions/list?limit=2&offset=2", demo_).body["data"];
    // Ada's other threads come next, the muted one second.
    QCOMPARE(idsOf(rest["list"]), (QStringList{"s_demo_ada_trip", "s_demo_ada_budget"}));
    QCOMPARE(rest["list"][1]["is_muted"], json(true));
    QCOMPARE(rest["has_more"], json(true));
    const auto more = get("/sessions/list?limit=2&offset=4", demo_).body["data"];
    QCOMPARE(idsOf(more["list"]), (QStringList{"s_demo_team", "s_demo_assistant"}));
    QCOMPARE(more["list"][0]["is_muted"], json(true));
    QCOMPARE(more["has_more"], json(true));
    const auto later = get("/sessions/list?limit=2&offset=6", demo_).body["data"];
    QCOMPARE(idsOf(later["list"]), (QStringList{"s_demo_voice", "s_demo_claude"}));
    const auto last = get("/sessions/list?limit=2&offset=8", demo_).body["data"];
    QCOMPARE(idsOf(last["list"]), QStringList{"s_demo_claude_login"});
    // Offset 8 plus the one session returned makes 9, so nothing is left to fetch.
    QCOMPARE(last["has_more"], json(false));
    // No limit: a page of 40; the other user sees only their own.
    QCOMPARE(get("/sessions/list", demo_).body["data"]["list"].size(), 9u);
    QCOMPARE(get("/sessions/list", ada_).body["data"]["list"].size(), 0u);
  }

  // Demo pinned Ada as a friend: her tile is pinned from the first list read, as it is after a
  // pin by hand, and her friend entry says so too.
  void demoPinnedFriendListsPinnedFromTheStart() {
    const json conversations = get("/sessions/conversations?limit=20", demo_).body["data"]["list"];
    QVERIFY(!conversations.empty());
    // The last part of the key is Ada's id, so this shows that the pinned tile in first place is
    // hers.
    QCOMPARE(conversations[0]["group_key"], json("private:1:100002"));
    QCOMPARE(conversations[0]["is_pinned"], json(true));
    // The same stamp has to come back as friend_pinned_at on Ada's sessions below, so that the
    // tile and the session list agree.
    QCOMPARE(conversations[0]["pinned_at"], json(1766300000000));
    const json sessions = get("/sessions/list?limit=50", demo_).body["data"]["list"];
    QCOMPARE(sessions.size(), 9u);
    // The pin belongs to the friend and not to one session, so every session with Ada carries it,
    // and the others must say false and 0. Indexing a const json requires the key to exist, so the
    // loop also relies on every session, the group included, having a peer with an id.
    for (const json& s : sessions) {
      const bool withAda = s["peer"]["id"] == "100002";
      QCOMPARE(s["friend_is_pinned"], json(withAda));
      QCOMPARE(s["friend_pinned_at"], json(withAda ? 1766300000000 : 0));
    }
    const json friends = get("/friends/list", demo_).body["data"]["list"];
    QCOMPARE(friends.size(), 1u);
    QCOMPARE(friends[0]["is_pinned"], json(true));
    // Ada did not pin demo.
    QCOMPARE(get("/friends/list", ada_).body["data"]["list"][0]["is_pinned"], json(false));
  }

  // The pictures and the clip of the demo's media message are served from the start.
  void seededMediaIsServed() {
    const auto picture = svc_->request("GET", QStringLiteral("/media/harbour-walk.png"));
    QCOMPARE(picture.status, 200);
    // Bytes that do not decode give a null image of size 0 by 0, so this comparison checks the
    // format as well as the dimensions.
    QCOMPARE(QImage::fromData(picture.raw).size(), QSize(1600, 1067));
    // The clip and the voice note are the real files beside the tests, so players decode them.
    for (const char* name : {"harbour-walk.mp4", "harbour-voice.m4a"}) {
      // The clip is served under another name than its fixture: harbour-walk.mp4 comes from
      // harbour-clip.mp4. The voice note has the same name in both places.
      const QString fixture = QString::fromUtf8(name) == u"harbour-walk.mp4"
                                  ? QStringLiteral("harbour-clip.mp4")
                                  : QStringLiteral("harbour-voice.m4a");
      QFile file(QStringLiteral(YORB_SOURCE_DIR "/tests/fixtures/media/") + fixture);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const auto served = svc_->request("GET", QStringLiteral("/media/") + QString::fromUtf8(name));
      QCOMPARE(served.status, 200);
      QCOMPARE(served.raw, file.readAll());
    }

    QCOMPARE(svc_->request("GET", QStringLiteral("/media/nothing.png")).status, 404);
  }

  // The cursor marks the last change handed over, and since excludes it. From 0 with a limit of 2
  // come two sessions and cursor 2; from 2 come the other seven and cursor 9; from 9 comes
  // nothing.
  void syncFollowsTheCursor() {
    const json first = get("/sessions/sync?since=0&limit=2", demo_).body["data"];
    // The order differs from the list's: the trip thread is second here, while /sessions/list puts
    // s_demo_diagrams there.
    QCOMPARE(idsOf(first["list"]), (QStringList{"s_demo_ada", "s_demo_ada_trip"}));
    QCOMPARE(first["cursor"], json(2));
    QCOMPARE(first["has_more"], json(true));
    // With nothing deleted the member is still present as an empty array, neither null nor left
    // out.
    QCOMPARE(first["deleted_session_ids"], json::array());
    const json next = get("/sessions/sync?since=2&limit=200", demo_).body["data"];
    QCOMPARE(idsOf(next["list"]),
             (QStringList{"s_demo_ada_budget", "s_demo_assistant", "s_demo_team", "s_demo_diagrams",
                          "s_demo_voice", "s_demo_claude", "s_demo_claude_login"}));
    QCOMPARE(next["cursor"], json(9));
    QCOMPARE(next["has_more"], json(false));
    // A client that is up to date gets its own cursor back, so it can store the answer and ask
    // again without starting over.
    const json none = get("/sessions/sync?since=9", demo_).body["data"];
    QCOMPARE(none["list"].size(), 0u);
    QCOMPARE(none["cursor"], json(9));
  }

  void detailReplies_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("asAda");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("private") << "session_id=s_demo_ada" << false << 200
                             << QStringList{"100001", "100002"};
    // The encoded space before the id shows that the service trims it before looking the session
    // up.
    QTest::newRow("group") << "session_id=%20s_demo_team" << false << 200
                           << QStringList{"100001",   "100002",  "100003", "100004",
                                          "a_writer", "a_notes", "a_voice"};
    QTest::newRow("unknown") << "session_id=nope" << false << 404 << QStringList{};
    // Ada asks for demo's session and gets the same answer as for an id that does not exist.
    QTest::newRow("not a member") << "session_id=s_demo_ada" << true << 404 << QStringList{};
    // The id is a single space, so trimming leaves nothing. That counts as bad input with 400, not
    // as an unknown session with 404.
    QTest::newRow("no id") << "session_id=%20" << false << 400 << QStringList{};
  }
  void detailReplies() {
    QFETCH(QString, query);
    QFETCH(bool, asAda);
    QFETCH(int, status);
    QFETCH(QStringList, members);
    const auto reply = get("/sessions/detail?" + query, asAda ? ada_ : demo_);
    QCOMPARE(reply.status, status);
    if (status == 200) {
      QStringList ids;
      for (const json& m : reply.body["data"]["members"])
        ids << QString::fromStdString(m.value("member_id", ""));
      // Compared in order, so the members have to arrive in the sequence the row gives.
      QCOMPARE(ids, members);
    } else if (status == 404) {
      // No code of the service's own: the client reads it as a lost access.
      QVERIFY(!reply.body.contains("code"));
    } else {
      QCOMPARE(reply.body["code"], json(10003));
    }
  }

  // The seeded group's detail carries roles, mutes and invite settings; the group control route
  // changes them, removes a member and scripts the detail's answer code.
  void theGroupDetailFollowsItsControlRoute() {
    // Gives a copy of the member, or a null json when the id is not in the group. The null is what
    // the check after the removal looks for, and reading a field of it gives null, so a missing
    // member fails a comparison instead of crashing.
    const auto member = [](const json& data, const char* id) {
      for (const json& m : data["members"])
        if (m.value("member_id", "") == id) return m;
      return json();
    };
    json data = get("/sessions/detail?session_id=s_demo_team", demo_).body["data"];
    // Agrees with the seven ids in the "group" row of detailReplies_data().
    QCOMPARE(data["member_count"], json(7));
    QCOMPARE(data["allow_member_invite"], json(true));
    QCOMPARE(data["member_invite_threshold"], json(50));
    QCOMPARE(data["all_members_muted"], json(false));
    QCOMPARE(member(data, "100001")["role"], json(2));
    QCOMPARE(member(data, "a_writer")["member_type"], json(2));

    // Hands back the whole reply, so that accepted calls can be checked with ok() and refused ones
    // by their status.
    const auto control = [this](const json& body) {
      return svc_->request("POST", "/_control/group", body);
    };
    QVERIFY(control(json{{"session_id", "s_demo_team"},
                         {"settings", {{"all_members_muted", true}}},
                         {"member", {{"member_id", "100001"}, {"is_speak_muted", true}}}})
                .ok());
    // data is a snapshot of one reply, so the detail has to be read again after each change.
    data = get("/sessions/detail?session_id=s_demo_team", demo_).body["data"];
    QCOMPARE(data["all_members_muted"], json(true));
    QCOMPARE(member(data, "100001")["is_speak_muted"], json(true));

    // Four requests the route refuses: an unknown setting, a member change that names no
    // member_id, an unknown session and a detail_code it does not take.
    QCOMPARE(control(json{{"session_id", "s_demo_team"}, {"settings", {{"colour", 1}}}}).status,
             400);
    QCOMPARE(control(json{{"session_id", "s_demo_team"}, {"member", {{"role", 3}}}}).status, 400);
    QCOMPARE(control(json{{"session_id", "nope"}}).status, 400);
    QCOMPARE(control(json{{"session_id", "s_demo_team"}, {"detail_code", 5}}).status, 400);

    QVERIFY(control(json{{"session_id", "s_demo_team"}, {"remove_member_id", "a_notes"}}).ok());
    data = get("/sessions/detail?session_id=s_demo_team", demo_).body["data"];
    // The count follows the member list: seven less the removed one.
    QCOMPARE(data["member_count"], json(6));
    QVERIFY(member(data, "a_notes").is_null());

    // A scripted 4004 is answered as HTTP 404 with the code in the body, whereas the plain 404 in
    // detailReplies() has no code.
    QVERIFY(control(json{{"session_id", "s_demo_team"}, {"detail_code", 4004}}).ok());
    auto refused = get("/sessions/detail?session_id=s_demo_team", demo_);
    QCOMPARE(refused.status, 404);
    QCOMPARE(refused.body["code"], json(4004));
    // Removed, the user no longer has the group.
    QVERIFY(control(json{{"session_id", "s_demo_team"}, {"remove_member_id", "100001"}}).ok());
    QCOMPARE(get("/sessions/detail?session_id=s_demo_team", demo_).status, 404);
    // The list is not affected by the scripted detail answer above, so it shows the removal on its
    // own.
    QVERIFY(!idsOf(get("/sessions/list", demo_).body["data"]["list"]).contains("s_demo_team"));
  }

  void failuresAreScriptable() {
    // The script applies to one request: the first read gets 429 with the given msg, and the one
    // after it succeeds again.
    QVERIFY(svc_->failNext("/sessions/list", json{{"status", 429}, {"msg", "slow down"}}));
    const auto limited = get("/sessions/list", demo_);
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.body["msg"], json("slow down"));
    QCOMPARE(get("/sessions/list", demo_).status, 200);
  }

  // What a fresh sign-in shows agrees with itself: every chat holds at least as many messages of
  // others as it counts unread, and its newest message is its preview; the demo cards the agent
  // posts are counted and held alike.
  void demoUnreadCountsMatchTheChats() {
    // Used before and after the cards are posted. A failing QVERIFY inside a lambda returns from
    // the lambda only, so the caller has to ask whether the test has failed.
    const auto check = [this] {
      const json sessions = get("/sessions/list?limit=50", demo_).body["data"]["list"];
      QVERIFY(!sessions.empty());
      for (const json& s : sessions) {
        const std::string id = s["session_id"];
        const json page = get(QStringLiteral("/messages/history?session_id=%1&limit=100")
                                  .arg(QString::fromStdString(id)),
                              demo_)
                              .body["data"]["messages"];
        qint64 others = 0;
        // Each comparison adds 0 or 1, so this counts the messages not sent by demo, whose id is
        // 100001. A message without a sender_id counts as someone else's.
        for (const json& m : page)
          others += m.value("sender_id", std::string()) != "100001";
        // A bound and not an equality, because messages of others that were already read stay in
        // the history.
        QVERIFY2(s["unread"].get<qint64>() <= others, id.c_str());
        // The preview is the newest message's text (a message with files previews its words).
        if (!page.empty())
          QVERIFY2(
              page[0].value("content", std::string()).starts_with(s["last_msg"].get<std::string>()),
              id.c_str());
      }
    };
    check();
    // Without this the test would go on after a failure inside check().
    if (QTest::currentTestFailed()) return;
    // Posts two cards, one of each kind, into the agent session, whose unread count is expected to
    // be 2 at the end.
    for (const char* kind : {"progress", "thinking"})
      QVERIFY(svc_->request("POST", "/_control/messages/agent_card",
                            json{{"user_id", "100001"},
                                 {"session_id", "s_demo_assistant"},
                                 {"kind", kind},
                                 {"payload", json::object()}})
                  .ok());
    // The cards must have reached the history and the preview too, not just the counter.
    check();
    // Stays null when the session is not found, and the unread comparison then fails because null
    // is not 2.
    json assistant;
    const json sessions = get("/sessions/list?limit=50", demo_).body["data"]["list"];
    for (const json& s : sessions)
      if (s["session_id"] == "s_demo_assistant") assistant = s;
    QCOMPARE(assistant["unread"], json(2));
  }
};

// A Q_OBJECT class declared in a .cpp file needs its moc output included in that same file, hence
// the include that follows.
YORB_TEST(DevServiceSessionsTest)
#include "DevServiceSessionsTest.moc"
