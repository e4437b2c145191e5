// The service stand-in's friends family: the lists and their changes as seen by both users, the
// user search and profiles, friend_sync pages from the event log, and a pushed friend_event when
// another user sends a request.
#include "DevFriendSeed.h"
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpCall;
using yorb::test::httpPostJson;

// The tests use these ids: alice 1001, bob 1002, carol 1003, dave 1004, erin 1005. Each test gets
// a fresh service from init(), but within a test the steps build on one another, so moving one
// changes the lists and event numbers expected later.
class DevServiceFriendsTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;

  // Signs in anew at each call and keeps no token, so a request made through call() is preceded by
  // a login of its own.
  QString tokenOf(const DevSeedAccount& account) {
    const auto r = httpPostJson(nam_, svc_->apiUrl("/auth/login"),
                                json{{"account", account.username.toStdString()},
                                     {"password", account.password.toStdString()}});
    return QString::fromStdString(r.body["data"].value("access_token", ""));
  }
  // {status, code, data} of one call as `account`.
  json call(const DevSeedAccount& account, const QByteArray& method, const QString& path,
            const json& body = nullptr) {
    // A null body means that none is sent, as for GET and DELETE; call() can therefore not send a
    // JSON null.
    const auto r = httpCall(nam_, method, svc_->apiUrl(path),
                            body.is_null() ? std::nullopt
                                           : std::optional(QByteArray::fromStdString(body.dump())),
                            tokenOf(account));
    // If the answer is not a JSON object, code and data become null, so a comparison fails on them
    // instead of an exception ending the test.
    return json{{"status", r.status},
                {"code", r.body.is_object() ? r.body.value("code", json()) : json()},
                {"data", r.body.is_object() ? r.body.value("data", json()) : json()}};
  }
  // Keeps the order of the service's list, so the comparisons in the tests check the order as well
  // as the members.
  json friendIds(const DevSeedAccount& account) {
    json ids = json::array();
    // Held in a variable because the loop below refers into it; a temporary would be gone before
    // the first step.
    const json reply = call(account, "GET", "/friends/list");
    for (const json& f : reply["data"]["list"])
      ids.push_back(f["user_id"]);
    return ids;
  }
  // True only for an acknowledgement with code 0. A missing code counts as -1 and so as a refusal.
  bool connect(const DevSeedAccount& account, FrameSocket& ws) {
    if (!ws.open(svc_->wsUrl())) return false;
    ws.send(json{
        {"cmd", "auth"},
        {"seq", 1},
        {"payload",
         {{"token", tokenOf(account).toStdString()}, {"device_id", "d"}, {"platform", "macOS"}}}});
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(yorb::test::devFriendSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void cleanup() { svc_.reset(); }

  void listsAndTheirChanges() {
    const DevSeedAccount alice = DevService::alice(), bob = DevService::bob();
    // Friendship is seeded on both sides: alice lists bob and bob lists alice.
    QCOMPARE(friendIds(alice), json({"1002"}));
    QCOMPARE(friendIds(bob), json({"1001"}));
    // Carol's request is still open, which is status 0; the accepted one below has status 1.
    const json requests = call(alice, "GET", "/friends/requests")["data"]["list"];
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0]["from_user_id"], json("1003"));
    QCOMPARE(requests[0]["status"], json(0));
    QVERIFY(requests[0]["created_at"].is_number_integer());
    QCOMPARE(call(alice, "GET", "/friends/list", nullptr)["status"], json(200));
    // Calls httpCall directly, since call() would sign in first.
    QCOMPARE(httpCall(nam_, "GET", svc_->apiUrl("/friends/list")).status, 401);

    // Dave accepts at once; a request to oneself or to nobody is refused.
    QCOMPARE(call(alice, "POST", "/friends/request",
                  {{"to_user_id", "1004"}, {"message", ""}})["data"]["status"],
             json(1));
    // The accepted request shows in both lists at once, dave's included, without a call from dave.
    QCOMPARE(friendIds(alice), json({"1002", "1004"}));
    QCOMPARE(friendIds(yorb::test::devDave()), json({"1001"}));
    // Oneself is a bad request (400), while an unknown id is not found (404).
    QCOMPARE(call(alice, "POST", "/friends/request", {{"to_user_id", "1001"}})["status"],
             json(400));
    QCOMPARE(call(alice, "POST", "/friends/request", {{"to_user_id", "4040"}})["status"],
             json(404));

    // Erin asks bob; bob accepts once.
    const json sent = call(yorb::test::devErin(), "POST", "/friends/request",
                           {{"to_user_id", 1002}, {"message", "hello"}});
    const std::string id = sent["data"]["request_id"];
    // "yes" is not a boolean and is refused. The request stays open, since the proper accept that
    // follows still succeeds.
    QCOMPARE(
        call(bob, "POST", "/friends/handle", {{"request_id", id}, {"accept", "yes"}})["status"],
        json(400));
    QCOMPARE(call(bob, "POST", "/friends/handle", {{"request_id", id}, {"accept", true}})["code"],
             json(0));
    // The request is settled by now, so a second answer is refused, whichever way it decides.
    QCOMPARE(
        call(bob, "POST", "/friends/handle", {{"request_id", id}, {"accept", false}})["status"],
        json(400));
    QCOMPARE(friendIds(bob), json({"1001", "1005"}));

    const json remarked =
        call(alice, "POST", "/friends/remark", {{"friend_user_id", "1002"}, {"remark_name", "B"}});
    QCOMPARE(remarked["data"]["remark_name"], json("B"));
    QCOMPARE(remarked["data"]["user_id"], json("1002"));
    QCOMPARE(call(alice, "POST", "/friends/pin",
                  {{"friend_user_id", "1002"}, {"is_pinned", true}})["code"],
             json(0));
    // Erin is bob's friend by now but not alice's, so alice has nothing to pin.
    QCOMPARE(call(alice, "POST", "/friends/pin",
                  {{"friend_user_id", "1005"}, {"is_pinned", true}})["status"],
             json(404));

    // Removing a friend works on both sides: dave's list is empty afterwards, and a second removal
    // finds nobody.
    QCOMPARE(call(alice, "DELETE", "/friends/1004")["code"], json(0));
    QCOMPARE(friendIds(yorb::test::devDave()), json::array());
    QCOMPARE(call(alice, "DELETE", "/friends/1004")["status"], json(404));
    // Blocking carol drops her request, and she cannot ask again.
    QCOMPARE(call(alice, "POST", "/friends/block", {{"blocked_user_id", "1003"}})["code"], json(0));
    // The list is empty because carol's was the one request waiting for alice: dave's was accepted
    // at once, and erin's went to bob.
    QCOMPARE(call(alice, "GET", "/friends/requests")["data"]["list"], json::array());
    QCOMPARE(
        call(DevService::carol(), "POST", "/friends/request", {{"to_user_id", "1001"}})["status"],
        json(403));
  }

  void searchAndProfiles() {
    const DevSeedAccount alice = DevService::alice();
    // The capital A finds carol and dave, so case does not matter and a match may lie inside the
    // name.
    const json hits = call(alice, "GET", "/users/search?keyword=A")["data"]["list"];
    json names = json::array();
    for (const json& h : hits)
      names.push_back(h["username"]);
    // Alice herself is never a hit.
    QCOMPARE(names, json({"carol", "dave"}));
    // A keyword of one space gives an empty list, not all users.
    QCOMPARE(call(alice, "GET", "/users/search?keyword=%20")["data"]["list"], json::array());

    const json erin = call(alice, "GET", "/users/1005/profile")["data"];
    QCOMPARE(erin["nickname"], json("Erin"));
    // The spaces at both ends are kept: the profile text is passed on untrimmed.
    QCOMPARE(erin["introduction"], json("  likes maps  "));
    QCOMPARE(erin["is_visitor"], json(false));
    // A visitor has a profile too, with an empty nickname instead of an error.
    const json visitor = call(alice, "GET", "/users/9000001/profile")["data"];
    QCOMPARE(visitor["is_visitor"], json(true));
    QCOMPARE(visitor["nickname"], json(""));
    QCOMPARE(call(alice, "GET", "/users/007/profile")["status"], json(404));
  }

  void syncPagesAndPushedEvents() {
    FrameSocket alice;
    QVERIFY(connect(DevService::alice(), alice));
    // With one event per page, the two events in alice's seeded log cannot fit in one answer, so
    // has_more must be true.
    QVERIFY(svc_->request("POST", "/_control/friends/sync_page_size", json{{"size", 1}}).ok());
    // last_event_seq names the last event already known, so "0" asks from the start. It is sent as
    // text here and as a number further down, and both are taken.
    alice.send(json{{"cmd", "friend_sync"}, {"seq", 5}, {"payload", {{"last_event_seq", "0"}}}});
    auto page = alice.waitFor("friend_sync_resp");
    QVERIFY(page);
    // The answer carries the seq of its request.
    QCOMPARE((*page)["seq"], json(5));
    QCOMPARE((*page)["payload"]["has_more"], json(true));
    QCOMPARE((*page)["payload"]["max_event_seq"], json(1));
    QCOMPARE((*page)["payload"]["events"][0]["event"], json("friend_added"));
    QCOMPARE((*page)["payload"]["events"][0]["friend"]["user_id"], json("1002"));

    // Erin asks alice: pushed at once, and next in the log.
    QVERIFY(svc_->request("POST", "/_control/friends/request",
                          json{{"from_user_id", "1005"}, {"to_user_id", "1001"}})
                .ok());
    const auto pushed = alice.waitFor("friend_event");
    QVERIFY(pushed);
    QCOMPARE((*pushed)["payload"]["event"], json("friend_request_received"));
    // Numbers 1 and 2 are taken by the seeded events, so erin's request is the third in alice's
    // log.
    QCOMPARE((*pushed)["payload"]["event_seq"], json(3));
    QCOMPARE((*pushed)["payload"]["request"]["from_user_id"], json("1005"));

    // The new size applies to the socket that is already open. Asking after 1 now returns events 2
    // and 3 in one page, with nothing more to come.
    QVERIFY(svc_->request("POST", "/_control/friends/sync_page_size", json{{"size", 50}}).ok());
    alice.send(json{{"cmd", "friend_sync"}, {"seq", 6}, {"payload", {{"last_event_seq", 1}}}});
    page = alice.waitFor("friend_sync_resp");
    QVERIFY(page);
    QCOMPARE((*page)["payload"]["has_more"], json(false));
    QCOMPARE((*page)["payload"]["max_event_seq"], json(3));
    QCOMPARE((*page)["payload"]["events"].size(), size_t(2));
    // Past the end: nothing, and the end mark stays where it was asked.
    alice.send(json{{"cmd", "friend_sync"}, {"seq", 7}, {"payload", {{"last_event_seq", "9"}}}});
    page = alice.waitFor("friend_sync_resp");
    QVERIFY(page);
    QCOMPARE((*page)["payload"]["events"], json::array());
    QCOMPARE((*page)["payload"]["max_event_seq"], json(9));

    // Any event, however malformed, joins the log and is pushed; the controls check their input.
    const json odd{{"event", "friend_added"}, {"friend", {{"user_id", "1009"}, {"username", 5}}}};
    // The number is 4 although the client has just asked from 9: the log counts on from its own
    // end, not from what a client claims to know.
    const auto appended =
        svc_->request("POST", "/_control/friends/event", json{{"user_id", "1001"}, {"event", odd}});
    QCOMPARE(appended.data(), json({{"event_seq", 4}}));
    const auto oddPush = alice.waitFor("friend_event");
    QVERIFY(oddPush);
    // The numeric username arrives as it was sent, which lets a test give a client malformed
    // events.
    QCOMPARE((*oddPush)["payload"]["friend"]["username"], json(5));
    // The event's content is not checked, but its receiver is: an unknown user is refused.
    QCOMPARE(
        svc_->request("POST", "/_control/friends/event", json{{"user_id", "4040"}, {"event", odd}})
            .status,
        400);
    // A page of no events could not move a sync forward, so zero is refused.
    QCOMPARE(svc_->request("POST", "/_control/friends/sync_page_size", json{{"size", 0}}).status,
             400);
  }
};

YORB_TEST(DevServiceFriendsTest)
#include "DevServiceFriendsTest.moc"
