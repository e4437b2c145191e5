/*
 * Runs a DevService on a seed of 26 sessions and checks the conversation pages it serves over
 * HTTP. Before each test init() starts a service with that seed and signs alice in; the tests then
 * read pages through get(), which sends the token held in token_. Changes reach the service by
 * several ways: HTTP posts for pins and mutes, control requests for pushed messages, and a web
 * socket for reads. After a change a test fetches the page again and compares it. A test that
 * needs another seed calls start() once more, which replaces both the service and the token.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpCall;

namespace {

// Base of the seed's times; what counts is the order of the offsets. Among the unpinned sessions
// p2 (+90) is the newest, then v1 (+80) and p1 (+50), with g0 to g21 below them. Pushed messages
// use +500 and +900 to be newer than the whole seed.
constexpr qint64 kT = 1766300000000;

// alice's sessions: two with peer 1002 (one muted), a pinned group, a visitor and 22 groups more,
// so the conversations take two pages.
QByteArray seed() {
  json doc = json::parse(DevService::defaultSeed().toStdString());
  // p1 and p2 share peer_type 1 and peer_id 1002, so they form one conversation, private:1:1002.
  // g_pin and v1 have no peer_id and are keyed by session, as in session:g_pin. These 4 sessions
  // and the 22 groups below make 25 conversations: 20 on the first page, 5 on the second. g_pin is
  // older than the three private sessions, so its first place comes from the pin and not from its
  // time.
  json sessions = json::array({json{{"session_id", "p1"},
                                    {"type", "private"},
                                    {"peer_id", "1002"},
                                    {"peer_type", 1},
                                    {"updated_at", kT + 50},
                                    {"unread_count", 2}},
                               json{{"session_id", "p2"},
                                    {"type", "private"},
                                    {"peer_id", "1002"},
                                    {"peer_type", 1},
                                    {"updated_at", kT + 90},
                                    {"unread_count", 3},
                                    {"is_muted", true},
                                    {"last_message", "latest"}},
                               json{{"session_id", "g_pin"},
                                    {"type", "group"},
                                    {"is_pinned", true},
                                    {"pinned_at", kT},
                                    {"updated_at", kT}},
                               json{{"session_id", "v1"},
                                    {"type", "private"},
                                    {"is_visitor", true},
                                    {"updated_at", kT + 80}}});
  // Each group is 1000 older than the one before it, from g0 at kT - 1000 to g21 at kT - 22000,
  // which makes g21 the last conversation of the list.
  for (int i = 0; i < 22; ++i)
    sessions.push_back(json{{"session_id", "g" + std::to_string(i)},
                            {"type", "group"},
                            {"updated_at", kT - 1000 * (i + 1)}});
  // The assignment replaces the account's own sessions instead of adding to them, so the counts in
  // the tests do not depend on the default seed.
  for (json& account : doc["accounts"])
    if (account["id"] == "1001") account["sessions"] = sessions;
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

// The stand-in's conversation pages: sessions grouped per private peer, in list order, paged by
// an opaque cursor.
class DevServiceConversationsTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;
  // Belongs to the service now in svc_; start() fetches a new one along with each new service.
  QString token_;

  // Path and query are joined to the base URL as text, so callers write the query, cursor
  // included, into the argument. The token is read at the time of the call: a test can clear
  // token_ and see the answer to a signed-out request.
  yorb::test::HttpResult get(const QString& pathAndQuery) {
    return httpCall(nam_, "GET", QUrl(svc_->baseUrl().toString() + pathAndQuery), std::nullopt,
                    token_);
  }

  // A failed QVERIFY returns from this method, not from the test that called it. A test calling it
  // must look at QTest::currentTestFailed() before going on; when init() is the caller, Qt Test
  // skips the test function itself.
  void start(const QByteArray& seed) {
    // The new service is built before the assignment destroys the old one, so on a second start
    // both exist for a moment.
    svc_ = std::make_unique<DevService>(seed);
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    const auto login =
        svc_->request("POST", "/v1/auth/login",
                      json{{"account", DevService::alice().username.toStdString()},
                           {"password", DevService::alice().password.toStdString()}});
    // If the data lacks access_token this gives an empty text, which the next check turns into a
    // failure.
    token_ = QString::fromStdString(login.data().value("access_token", ""));
    QVERIFY(!token_.isEmpty());
  }

private Q_SLOTS:
  // Qt Test calls this before each test function, so a pin, mute or read made by one test is gone
  // in the next.
  void init() { start(seed()); }
  void cleanup() { svc_.reset(); }

  // An agent is no friend to pin: the pin of its chat's session pins the conversation.
  void agentChatIsPinnedBySession() {
    // The added session, at kT - 100000, is older than g21. By time alone it would be the last of
    // 26 conversations and on the second page, so finding it among the first 20 shows that the pin
    // moved it.
    json doc = json::parse(seed().toStdString());
    for (json& account : doc["accounts"])
      if (account["id"] == "1001")
        account["sessions"].push_back(json{{"session_id", "p_agent"},
                                           {"type", "private"},
                                           {"peer_id", "a_1"},
                                           {"peer_type", 2},
                                           {"updated_at", kT - 100000}});
    start(QByteArray::fromStdString(doc.dump()));
    // Without this check the requests below could go to a service that is not running, or go out
    // with an empty token.
    if (QTest::currentTestFailed()) return;
    const auto pin = httpCall(
        nam_, "POST", QUrl(svc_->baseUrl().toString() + "/sessions/pin"),
        QByteArray::fromStdString(json{{"session_id", "p_agent"}, {"is_pinned", true}}.dump()),
        token_);
    QCOMPARE(pin.body["code"], json(0));
    // The list is kept in a variable so that the loop does not refer into a temporary result.
    const json list = get("/sessions/conversations?limit=20").body["data"]["list"];
    // Stays null if no key matches; the is_object() check reports that before a field is read.
    json agent;
    for (const json& c : list)
      if (c["group_key"] == "private:2:a_1") agent = c;
    QVERIFY(agent.is_object());
    QCOMPARE(agent["is_pinned"], json(true));
  }

  void pagesGroupPeersInListOrder() {
    const auto first = get("/sessions/conversations?limit=20");
    QCOMPARE(first.status, 200);
    const json data = first.body["data"];
    QCOMPARE(data["list"].size(), 20u);
    QCOMPARE(data["has_more"], json(true));
    const json& pinned = data["list"][0];
    QCOMPARE(pinned["group_key"], json("session:g_pin"));
    QCOMPARE(pinned["conversation_type"], json("group"));
    QCOMPARE(pinned["is_pinned"], json(true));
    const json& peer = data["list"][1];
    QCOMPARE(peer["group_key"], json("private:1:1002"));
    // p2 is the newer thread, kT + 90 against kT + 50, and also gives the preview text checked
    // below.
    QCOMPARE(peer["latest_session_id"], json("p2"));
    // The sum over both threads, the muted one included: 2 + 3.
    QCOMPARE(peer["unread"], json(5));
    // The muted p2 adds nothing to the badge, which leaves the 2 of p1.
    QCOMPARE(peer["badge_unread"], json(2));
    QCOMPARE(peer["thread_count"], json(2));
    // One muted thread of two does not mute the whole conversation.
    QCOMPARE(peer["is_muted"], json(false));
    QCOMPARE(peer["last_msg"], json("latest"));
    QCOMPARE(peer["peer"]["id"], json("1002"));
    QCOMPARE(data["list"][2]["group_key"], json("session:v1"));
    QCOMPARE(data["list"][2]["is_visitor"], json(true));

    // The cursor goes back unchanged and with the same limit; the test does not look into it.
    const QString cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
    QVERIFY(!cursor.isEmpty());
    const json rest = get("/sessions/conversations?limit=20&cursor=" + cursor).body["data"];
    QCOMPARE(rest["list"].size(), 5u); // 25 conversations in all
    QCOMPARE(rest["has_more"], json(false));
    QCOMPARE(rest["next_cursor"], json(""));
    // The first page holds the pin, the peer, the visitor and g0 to g16, so g17 to g21 take places
    // 0 to 4 here.
    QCOMPARE(rest["list"][4]["group_key"], json("session:g21"));
  }

  // A page follows what happened since the seed: a message received (preview, time, unread, the
  // conversation first after the pinned one), a mute, then the read.
  void pagesFollowMessagesActionsAndReads() {
    // In the seed g5 lies at kT - 6000, at index 8. The push at kT + 500 takes it past the peer's
    // kT + 90 and leaves just the pin ahead of it, hence index 1 in the checks below.
    const json pushed = svc_->request("POST", "/_control/messages/push",
                                      json{{"user_id", "1001"},
                                           {"message",
                                            {{"session_id", "g5"},
                                             {"sender_id", "1002"},
                                             {"sender_type", 1},
                                             {"msg_type", 1},
                                             {"content", "a new book"},
                                             {"created_at", kT + 500}}}})
                            .data();
    QVERIFY(pushed.is_object());
    // Fetches the page again at each call, so a check sees the state after the latest action. It
    // returns a copy, because the response it reads from ends with the call.
    const auto conversation = [this](int at) {
      return get("/sessions/conversations?limit=20").body["data"]["list"][at];
    };
    json g5 = conversation(1);
    QCOMPARE(g5["group_key"], json("session:g5"));
    QCOMPARE(g5["last_msg"], json("a new book"));
    QCOMPARE(g5["last_msg_time"], json(kT + 500));
    QCOMPARE(g5["unread"], json(1));

    const auto muted =
        yorb::test::httpPostJson(nam_, svc_->apiUrl("/sessions/mute"),
                                 json{{"session_id", "g5"}, {"is_muted", true}}, token_);
    QCOMPARE(muted.status, 200);
    g5 = conversation(1);
    QCOMPARE(g5["is_muted"], json(true));
    // The mute alone empties the badge; the message is still unread at this point.
    QCOMPARE(g5["badge_unread"], json(0));

    FrameSocket ws;
    QVERIFY(ws.open(svc_->wsUrl()));
    // The socket has to be signed in before it can report a read, so the test waits for the
    // acknowledgement before sending session_read.
    ws.send(json{
        {"cmd", "auth"},
        {"seq", 1},
        {"payload", {{"token", token_.toStdString()}, {"device_id", "d"}, {"platform", "macOS"}}}});
    QVERIFY(ws.waitFor("auth_ack"));
    // The read mark is the id the push returned, the newest message of g5, so no unread message is
    // left after it.
    ws.send(json{{"cmd", "session_read"},
                 {"seq", 2},
                 {"payload", {{"session_id", "g5"}, {"last_read_msg_id", pushed["msg_id"]}}}});
    // Waiting for this answer keeps the order: the page is fetched over HTTP, apart from the
    // socket, and could otherwise be built before the read is handled.
    const auto read = ws.waitFor("session_read_ack");
    QVERIFY(read);
    QCOMPARE((*read)["payload"]["code"], json(0));
    QCOMPARE(conversation(1)["unread"], json(0));
  }

  // A pinned thread keeps its place but is not the latest: the person's tile follows the thread
  // that had the newest message.
  void pinnedThreadIsNotTheLatest() {
    // p1 is the older thread. If a pin decided which thread is the latest, the tile would now show
    // p1, where the checks expect p2 and its text.
    const auto pin = httpCall(
        nam_, "POST", QUrl(svc_->baseUrl().toString() + "/sessions/pin"),
        QByteArray::fromStdString(json{{"session_id", "p1"}, {"is_pinned", true}}.dump()), token_);
    QCOMPARE(pin.body["code"], json(0));
    // Gives null when the tile is missing, and the comparisons then fail.
    const auto peer = [this] {
      const json list = get("/sessions/conversations?limit=20").body["data"]["list"];
      for (const json& c : list)
        if (c["group_key"] == "private:1:1002") return c;
      return json();
    };
    QCOMPARE(peer()["latest_session_id"], json("p2"));
    QCOMPARE(peer()["last_msg"], json("latest"));
    // The message goes to the unpinned thread: the latest id must stay p2 while preview and time
    // change. It leaves out sender_type and msg_type and is still expected to be accepted.
    QVERIFY(svc_->request("POST", "/_control/messages/push",
                          json{{"user_id", "1001"},
                               {"message",
                                {{"session_id", "p2"},
                                 {"sender_id", "1002"},
                                 {"content", "newer still"},
                                 {"created_at", kT + 900}}}})
                .ok());
    QCOMPARE(peer()["latest_session_id"], json("p2"));
    QCOMPARE(peer()["last_msg"], json("newer still"));
    QCOMPARE(peer()["last_msg_time"], json(kT + 900));
  }

  void scriptedRateLimitAnswersOnce() {
    // The script covers one request: the first call gets the 429, and the same call right after it
    // gets 200.
    QVERIFY(svc_->failNext("/sessions/conversations", json{{"status", 429}, {"msg", "slow"}}));
    QCOMPARE(get("/sessions/conversations").status, 429);
    QCOMPARE(get("/sessions/conversations").status, 200);
    // Nothing has to be restored afterwards, as init() signs in again for the next test.
    token_.clear();
    QCOMPARE(get("/sessions/conversations").status, 401);
  }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// it must come after the class.
YORB_TEST(DevServiceConversationsTest)
#include "DevServiceConversationsTest.moc"
