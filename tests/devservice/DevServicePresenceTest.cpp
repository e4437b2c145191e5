// The stand-in's read receipts and presence: session_read with its answer and what the other
// sockets are told, and activities set, pushed and listed.
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

namespace {

// The default seed with bob also in alice's session "s_alice_bob".
QByteArray sharedSessionSeed() {
  // Accounts are matched by id, so their order in the seed does not matter. Bob's session list is
  // replaced, and the other accounts stay as they are.
  json seed = json::parse(DevService::defaultSeed().toStdString());
  for (json& account : seed["accounts"])
    if (account.value("id", "") == DevService::bob().id.toStdString())
      account["sessions"] = json::array({{{"session_id", "s_alice_bob"}, {"type", "private"}}});
  return QByteArray::fromStdString(seed.dump());
}

// Answers repeat the seq of the request, so the default of 7 is what a test looks for in an ack.
json frame(const char* cmd, json payload, qint64 seq = 7) {
  return json{{"cmd", cmd}, {"seq", seq}, {"payload", std::move(payload)}};
}

// The commands the socket received, up to the answer of a ping sent now: the service writes to
// each socket in order, so whatever it pushed before has arrived by then.
std::vector<std::string> receivedUpToNow(FrameSocket& ws) {
  ws.send(json{{"cmd", "ping"}, {"seq", 1}});
  std::vector<std::string> cmds;
  // This marker matches no expected list, so a missing pong shows up as a failed comparison
  // instead of an empty list that could pass.
  if (!ws.waitFor("pong")) return {"<no pong>"};
  // ws.frames still holds the frames waitFor has returned, so the result covers the socket's whole
  // life and not just the time since the last wait.
  for (const json& f : ws.frames) {
    const std::string cmd = f.value("cmd", "");
    if (cmd != "pong" && cmd != "auth_ack") cmds.push_back(cmd);
  }
  return cmds;
}

} // namespace

// Each test gets its own service in which alice and bob share s_alice_bob, and opens several
// sockets to it: two for alice, as two devices of one user, and one for bob. A request goes out on
// one socket, and the test then checks the answer there and what reached the others.
class DevServicePresenceTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;

  // Logs in over HTTP for a token, then presents it in an auth frame on the new socket. The result
  // is true only if the ack carries code 0; an ack without a code reads as -1 and counts as a
  // failure.
  bool connectAs(const DevSeedAccount& account, FrameSocket& ws) {
    const auto login = httpPostJson(nam_, svc_->apiUrl("/auth/login"),
                                    json{{"account", account.username.toStdString()},
                                         {"password", account.password.toStdString()}});
    const std::string token = login.body.value("data", json::object()).value("access_token", "");
    if (token.empty() || !ws.open(svc_->wsUrl())) return false;
    ws.send(frame("auth", {{"token", token}, {"device_id", "d"}, {"platform", "macOS"}}, 1));
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(sharedSessionSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void cleanup() { svc_.reset(); }

  void readReceipts() {
    FrameSocket reader, readerElsewhere, peer;
    QVERIFY(connectAs(DevService::alice(), reader));
    QVERIFY(connectAs(DevService::alice(), readerElsewhere));
    QVERIFY(connectAs(DevService::bob(), peer));

    // The id has blanks around it and the position is a number; the ack and both pushes carry the
    // trimmed id, and the position comes back as the text "12".
    reader.send(frame("session_read", {{"session_id", " s_alice_bob "}, {"last_read_msg_id", 12}}));
    const auto ack = reader.waitFor("session_read_ack");
    QVERIFY(ack);
    QCOMPARE((*ack)["seq"], json(7));
    QCOMPARE((*ack)["payload"],
             json({{"session_id", "s_alice_bob"}, {"code", 0}, {"last_read_msg_id", "12"}}));
    const auto sync = readerElsewhere.waitFor("unread_sync");
    QVERIFY(sync);
    QCOMPARE((*sync)["payload"], json({{"session_id", "s_alice_bob"}, {"unread_count", 0}}));
    const auto position = peer.waitFor("session_read_sync");
    QVERIFY(position);
    QCOMPARE(
        (*position)["payload"],
        json({{"session_id", "s_alice_bob"}, {"reader_id", "1001"}, {"last_read_msg_id", "12"}}));

    // An older position is answered with the newer one and told to nobody.
    reader.send(
        frame("session_read", {{"session_id", "s_alice_bob"}, {"last_read_msg_id", "011"}}));
    // "011" counts as 11, which is below the stored 12. The request still succeeds with code 0, so
    // the client learns the newer position from the answer.
    const auto older = reader.waitFor("session_read_ack");
    QVERIFY(older);
    QCOMPARE((*older)["payload"]["code"], json(0));
    QCOMPARE((*older)["payload"]["last_read_msg_id"], json("12"));

    // Text that is no number, a position of zero and a missing session id give 4001; a session
    // alice is not in gives 4003.
    const std::pair<json, int> refused[] = {
        {{{"session_id", "s_alice_bob"}, {"last_read_msg_id", "temp_1"}}, 4001},
        {{{"session_id", "s_alice_bob"}, {"last_read_msg_id", "0"}}, 4001},
        {{{"last_read_msg_id", "5"}}, 4001},
        {{{"session_id", "s_other"}, {"last_read_msg_id", "5"}}, 4003}};
    for (const auto& [payload, code] : refused) {
      reader.send(frame("session_read", payload));
      const auto answer = reader.waitFor("session_read_ack");
      QVERIFY(answer);
      QCOMPARE((*answer)["payload"]["code"], json(code));
    }
    // One push each for the whole test shows that neither the older position nor the four refused
    // requests reached these sockets.
    QCOMPARE(receivedUpToNow(readerElsewhere), std::vector<std::string>{"unread_sync"});
    QCOMPARE(receivedUpToNow(peer), std::vector<std::string>{"session_read_sync"});
    // Six answers: the first read, the older one and the four refusals. No unread_sync is among
    // them, so the sending socket does not get that push.
    QCOMPARE(receivedUpToNow(reader), std::vector<std::string>(6, "session_read_ack"));
  }

  void activitiesArePushedAndListed() {
    FrameSocket viewer, viewerElsewhere, peer, stranger;
    QVERIFY(connectAs(DevService::alice(), viewer));
    QVERIFY(connectAs(DevService::alice(), viewerElsewhere));
    QVERIFY(connectAs(DevService::bob(), peer));
    QVERIFY(connectAs(DevService::carol(), stranger));

    viewer.send(frame("session_activity_set",
                      {{"session_id", "s_alice_bob"}, {"kind", "viewing"}, {"active", true}}));
    const auto pushed = peer.waitFor("session_activity_sync");
    QVERIFY(pushed);
    const json& a = (*pushed)["payload"];
    QCOMPARE(a.size(), size_t(13));
    QCOMPARE(a["actor_id"], json("1001"));
    QCOMPARE(a["actor_type"], json("human"));
    QCOMPARE(a["active"], json(true));
    QVERIFY(a["expires_at"].get<qint64>() > a["updated_at"].get<qint64>());
    QVERIFY(viewerElsewhere.waitFor("session_activity_sync"));

    peer.send(frame("session_activity_list", {{"session_id", "s_alice_bob"}}));
    const auto listed = peer.waitFor("session_activity_list_resp");
    QVERIFY(listed);
    QCOMPARE((*listed)["payload"]["activities"], json::array({a}));
    stranger.send(frame("session_activity_list", {{"session_id", "s_alice_bob"}}));
    const auto hidden = stranger.waitFor("session_activity_list_resp");
    QVERIFY(hidden);
    QCOMPARE((*hidden)["payload"]["activities"], json::array());

    // Unknown kinds and sessions the user is not in are dropped.
    stranger.send(frame("session_activity_set",
                        {{"session_id", "s_alice_bob"}, {"kind", "viewing"}, {"active", true}}));
    viewer.send(frame("session_activity_set",
                      {{"session_id", "s_alice_bob"}, {"kind", "dancing"}, {"active", true}}));
    viewer.send(frame("session_activity_set",
                      {{"session_id", "s_alice_bob"}, {"kind", "viewing"}, {"active", false}}));
    // Had the unknown kind been passed on, peer would have received that frame first, with active
    // true, and the check would fail.
    const auto ended = peer.waitFor("session_activity_sync");
    QVERIFY(ended);
    QCOMPARE((*ended)["payload"]["active"], json(false));
    QCOMPARE((*ended)["payload"]["expires_at"], json(0));
    peer.send(frame("session_activity_list", {{"session_id", "s_alice_bob"}}));
    const auto empty = peer.waitFor("session_activity_list_resp");
    QVERIFY(empty);
    QCOMPARE((*empty)["payload"]["activities"], json::array());
    // The sender gets neither a copy of its own activity nor an answer to the dropped request.
    QCOMPARE(receivedUpToNow(viewer), std::vector<std::string>());
  }
};

YORB_TEST(DevServicePresenceTest)
#include "DevServicePresenceTest.moc"
