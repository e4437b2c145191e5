// The stand-in's session actions: mute, pin, rename, create and open_latest over REST, and the
// history-reset exchange on the socket.
#include "DevService.h"
#include "DevServiceSignIn.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

namespace {

// payload is a json parameter, so a braced list of pairs at the call becomes an object. Answers
// repeat seq, which lets a test tell them apart by passing a value other than 7.
json frame(const char* cmd, json payload, qint64 seq = 7) {
  return json{{"cmd", cmd}, {"seq", seq}, {"payload", std::move(payload)}};
}

} // namespace

// Each test runs against a new service with the default seed and alice signed in. REST requests go
// through post, which uses her token; requests for another user take a token from tokenOf. The
// socket test signs its sockets in with connectAs, which fetches a token of its own for the
// account.
class DevServiceSessionActionsTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;
  QString token_;

  QString tokenOf(const DevSeedAccount& account) {
    return yorb::test::signInToken(nam_, *svc_, account);
  }
  // Returns true only when the service acknowledges the token with code 0; an empty token, a
  // socket that does not open, a missing ack or one without a code all give false.
  bool connectAs(const DevSeedAccount& account, FrameSocket& ws) {
    const QString token = tokenOf(account);
    if (token.isEmpty() || !ws.open(svc_->wsUrl())) return false;
    ws.send(frame("auth",
                  {{"token", token.toStdString()}, {"device_id", "d"}, {"platform", "macOS"}}, 1));
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }
  yorb::test::HttpResult post(const char* path, const json& body) {
    return httpPostJson(nam_, svc_->apiUrl(QString::fromLatin1(path)), body, token_);
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    // The login goes to the service just started, so this has to come after svc_ is set.
    token_ = tokenOf(DevService::alice());
    QVERIFY(!token_.isEmpty());
  }
  void cleanup() { svc_.reset(); }

  void actionsOnTheUsersSessions() {
    const auto muted =
        post("/sessions/mute", {{"session_id", " s_alice_bob "}, {"is_muted", true}});
    QCOMPARE(muted.status, 200);
    QCOMPARE(muted.body["data"], json({{"session_id", "s_alice_bob"}, {"is_muted", true}}));
    const auto pinned = post("/sessions/pin", {{"session_id", "s_alice_bob"}, {"is_pinned", true}});
    // The time is in milliseconds: a value in seconds, about 1.7 billion, would be far below this
    // bound.
    QVERIFY(pinned.body["data"]["pinned_at"].get<qint64>() > 1700000000000);
    const auto unpinned =
        post("/sessions/pin", {{"session_id", "s_alice_bob"}, {"is_pinned", false}});
    QCOMPARE(unpinned.body["data"]["pinned_at"], json(0));
    const auto renamed =
        post("/sessions/rename", {{"session_id", "s_alice_bob"}, {"title", " B "}});
    QCOMPARE(renamed.body["data"]["title"], json("B"));

    // Not the user's session: 404 without a code; no id: 400 with the input code.
    const auto foreign = post("/sessions/mute", {{"session_id", "s_other"}, {"is_muted", true}});
    QCOMPARE(foreign.status, 404);
    QVERIFY(!foreign.body.contains("code"));
    // An id of blanks alone is treated as missing, in line with the trimming seen above.
    const auto blank = post("/sessions/pin", {{"session_id", " "}, {"is_pinned", true}});
    QCOMPARE(blank.status, 400);
    QCOMPARE(blank.body["code"], json(10003));
    // The request carries no token and also lacks is_muted; 401 rather than 400 shows that the
    // missing sign-in decides the answer.
    QCOMPARE(
        httpPostJson(nam_, svc_->apiUrl("/sessions/mute"), {{"session_id", "s_alice_bob"}}).status,
        401);
  }

  // A new group holds its creator as its owner, so the creator may manage it.
  void createdGroupIsOwnedByItsCreator() {
    const json id =
        post("/sessions/create_group",
             {{"name", "Hikers"}, {"member_ids", json::array()}, {"member_types", json::array()}})
            .body["data"]["session_id"];
    QVERIFY(id.is_string());
    const json detail =
        yorb::test::httpCall(nam_, "GET",
                             svc_->apiUrl(QStringLiteral("/sessions/detail?session_id=") +
                                          QString::fromStdString(id.get<std::string>())),
                             std::nullopt, token_)
            .body["data"];
    // member_ids was empty, so the single member is the creator, added by the service.
    QCOMPARE(detail["members"].size(), size_t(1));
    QCOMPARE(detail["members"][0]["member_id"], json(DevService::alice().id.toStdString()));
    QCOMPARE(detail["members"][0]["role"], json(3));
  }

  void createFindsOrMakesThePrivateSession() {
    // The default seed already has this session between alice and bob, so create returns it and
    // makes no second one.
    const auto seeded = post("/sessions/create", {{"peer_id", "1002"}, {"peer_type", 1}});
    QCOMPARE(seeded.body["data"]["session_id"], json("s_alice_bob"));
    // With none yet, open_latest makes it as create does.
    const auto made = post("/sessions/open_latest", {{"peer_id", "a_1"}, {"peer_type", 2}});
    const json id = made.body["data"]["session_id"];
    QVERIFY(id.is_string());
    // Both calls have to return the id made above; a new session for each call would give
    // different ids.
    QCOMPARE(
        post("/sessions/create", {{"peer_id", "a_1"}, {"peer_type", 2}}).body["data"]["session_id"],
        id);
    QCOMPARE(post("/sessions/open_latest", {{"peer_id", "a_1"}, {"peer_type", 2}})
                 .body["data"]["session_id"],
             id);
    // The new session is the user's: it can be muted.
    QCOMPARE(post("/sessions/mute", {{"session_id", id}, {"is_muted", true}}).status, 200);
    QCOMPARE(post("/sessions/create", {{"peer_id", "a_1"}, {"peer_type", 3}}).status, 400);

    // A new session with a person is listed for both of them.
    const json withCarol = post("/sessions/open_latest", {{"peer_id", "1003"}, {"peer_type", 1}})
                               .body["data"]["session_id"];
    QVERIFY(withCarol.is_string());
    // The reply comes back as text, so the checks search it for a piece and do not depend on its
    // structure. The token is a parameter because carol's list is read too.
    const auto listed = [this](const QString& token) {
      return yorb::test::httpCall(nam_, "GET", svc_->apiUrl(QStringLiteral("/sessions/list")),
                                  std::nullopt, token)
          .body.dump();
    };
    QVERIFY(QString::fromStdString(listed(token_)).contains(QString::fromStdString(withCarol)));
    QVERIFY(QString::fromStdString(listed(tokenOf(DevService::carol())))
                .contains(QString::fromStdString(withCarol)));

    // A new session with one's own agent carries the agent's name as the peer's.
    const json agent = post("/agents/create", {{"agent_name", "Scout"}}).body["data"]["id"];
    QVERIFY(agent.is_string());
    QCOMPARE(post("/sessions/open_latest", {{"peer_id", agent}, {"peer_type", 2}}).status, 200);
    // dump writes no blanks after colons by default, so the searched text has none either.
    QVERIFY(QString::fromStdString(listed(token_)).contains(u"\"nickname\":\"Scout\""));
  }

  void historyResetsAreAcknowledgedSpreadAndListed() {
    FrameSocket device, otherDevice, stranger;
    QVERIFY(connectAs(DevService::alice(), device));
    QVERIFY(connectAs(DevService::alice(), otherDevice));
    QVERIFY(connectAs(DevService::bob(), stranger));

    device.send(frame("session_history_reset",
                      {{"session_id", " s_alice_bob "}, {"deleted_at", 1766300000000}}));
    const auto ack = device.waitFor("session_history_reset_ack");
    QVERIFY(ack);
    QCOMPARE((*ack)["seq"], json(7));
    QCOMPARE((*ack)["payload"]["code"], json(0));
    const auto sync = otherDevice.waitFor("session_history_reset_sync");
    QVERIFY(sync);
    QCOMPARE((*sync)["payload"],
             json({{"session_id", "s_alice_bob"}, {"deleted_at", 1766300000000}}));

    // An older mark keeps the newer one.
    device.send(frame("session_history_reset",
                      {{"session_id", "s_alice_bob"}, {"deleted_at", 1766200000000}}));
    // 1766200000000 is below the stored 1766300000000. The ack is awaited before the query, so the
    // list below shows the state after both resets.
    QVERIFY(device.waitFor("session_history_reset_ack"));
    device.send(frame("session_history_resets_query", json::object(), 9));
    const auto listed = device.waitFor("session_history_resets_query_ack");
    QVERIFY(listed);
    QCOMPARE((*listed)["seq"], json(9));
    QCOMPARE((*listed)["payload"]["resets"],
             json::array({{{"session_id", "s_alice_bob"}, {"deleted_at", 1766300000000}}}));

    // Not a session of the user, or no mark: refused.
    stranger.send(frame("session_history_reset",
                        {{"session_id", "s_alice_bob"}, {"deleted_at", 1766300000000}}));
    // Bob's name is in the session id, but the default seed does not list the session for him, so
    // he is refused with 4003.
    const auto refused = stranger.waitFor("session_history_reset_ack");
    QVERIFY(refused);
    QCOMPARE((*refused)["payload"]["code"], json(4003));
    // deleted_at is missing, which gives the input code 10003 instead of 4003.
    stranger.send(frame("session_history_reset", {{"session_id", "s_x"}}));
    const auto invalid = stranger.waitFor("session_history_reset_ack");
    QVERIFY(invalid);
    QCOMPARE((*invalid)["payload"]["code"], json(10003));
  }
};

YORB_TEST(DevServiceSessionActionsTest)
#include "DevServiceSessionActionsTest.moc"
