// The stand-in's group requests and AI delegate commands: role rules (a plain member's admin call
// answers 403 with 4003, only the owner hands over or changes roles), the member refusals by the
// group's settings (40031, 40032, 40033), a removal told to the removed user, and
// delegate_start / delegate_stop answered with delegate_ack on every socket of the user, with
// delegate_list reporting what is kept.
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

// Builds one command frame. Tests that send several on one socket give each its own seq.
json frame(const char* cmd, json payload, qint64 seq = 7) {
  return json{{"cmd", cmd}, {"seq", seq}, {"payload", std::move(payload)}};
}

// member_type 1 is a person, and an agent has 2. Of the roles 3 is the owner, 2 an admin and 1 a
// plain member. No nickname is given, so one seen later comes from the service.
json person(const char* id, int role) {
  return json{{"member_id", id}, {"member_type", 1}, {"role", role}};
}

// alice (1001) owns "s_team" with bob (1002) as a member; both hold it; carol refuses invites.
QByteArray teamSeed() {
  // Two members and a threshold of three leave room for one more invitation by a plain member,
  // which the invitation test relies on.
  const json team{{"session_id", "s_team"},
                  {"type", "group"},
                  {"title", "Team"},
                  {"allow_member_invite", true},
                  {"member_invite_threshold", 3},
                  {"invite_rejected_ids", json::array({"1003"})},
                  {"members", json::array({person("1001", 3), person("1002", 1)})}};
  // The loop puts the same group into bob's account too. He needs it there to act in the group and
  // to have access that can be revoked.
  json doc = json::parse(DevService::seedWithSession(team).toStdString());
  for (json& account : doc["accounts"])
    if (account.value("id", "") == "1002") account["sessions"].push_back(team);
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

// The seed makes alice the owner and bob a plain member, and each test starts from that state. The
// helpers take the acting account, so a test can send one request as different users and compare
// the answers.
class DevServiceGroupsAndDelegatesTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;

  QString tokenOf(const DevSeedAccount& account) {
    return yorb::test::signInToken(nam_, *svc_, account);
  }
  // Each call signs in for itself, so two sockets of one user hold separate logins. False covers a
  // failed login, a socket that does not open and a refused auth frame alike.
  bool connectAs(const DevSeedAccount& account, FrameSocket& ws) {
    const QString token = tokenOf(account);
    if (token.isEmpty() || !ws.open(svc_->wsUrl())) return false;
    ws.send(
        frame("auth", {{"token", token.toStdString()}, {"device_id", "d"}, {"platform", "x"}}, 1));
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }
  yorb::test::HttpResult post(const DevSeedAccount& as, const char* path, const json& body) {
    return httpPostJson(nam_, svc_->apiUrl(QString::fromLatin1(path)), body, tokenOf(as));
  }
  // Asks as alice, who stays in the group in these tests while bob may be removed. An answer
  // without members gives an empty array, so a size check fails instead of throwing.
  json members() {
    QUrl url = svc_->apiUrl(QStringLiteral("/sessions/detail"));
    url.setQuery(QStringLiteral("session_id=s_team"));
    const auto detail =
        yorb::test::httpCall(nam_, "GET", url, std::nullopt, tokenOf(DevService::alice()));
    return detail.body["data"].value("members", json::array());
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(teamSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void cleanup() { svc_.reset(); }

  void rolesDecideWhoChangesWhat() {
    const DevSeedAccount alice = DevService::alice();
    const DevSeedAccount bob = DevService::bob();
    // Bob makes this very request again after his promotion, and it then succeeds: the role alone
    // makes the difference.
    const auto refused = post(bob, "/sessions/speaking/all_muted",
                              {{"session_id", "s_team"}, {"all_members_muted", true}});
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.body["code"], json(4003));
    // A plain member cannot hand over a group that is not his, even to its owner.
    QCOMPARE(
        post(bob, "/sessions/owner/transfer", {{"session_id", "s_team"}, {"member_id", "1001"}})
            .body["code"],
        json(4003));
    // No member_id is given: bob changes his own nickname, which needs no role. An empty one is
    // accepted.
    QCOMPARE(post(bob, "/sessions/members/nickname", {{"session_id", "s_team"}, {"nickname", ""}})
                 .body["code"],
             json(0));
    // The owner may not leave before handing over.
    QCOMPARE(post(alice, "/sessions/leave", {{"session_id", "s_team"}}).body["code"], json(4003));
    // Role 2 makes bob an admin, and the last two checks depend on it. The final one then shows
    // the limit of that role: he still gets 403 for muting alice.
    const auto role =
        post(alice, "/sessions/members/role",
             {{"session_id", "s_team"}, {"member_id", "1002"}, {"member_type", 1}, {"role", 2}});
    QCOMPARE(role.body["code"], json(0));
    // An admin now: bob mutes everybody.
    QCOMPARE(post(bob, "/sessions/speaking/all_muted",
                  {{"session_id", "s_team"}, {"all_members_muted", true}})
                 .body["data"],
             json({{"all_members_muted", true}}));
    // Nobody acts on the owner.
    QCOMPARE(post(bob, "/sessions/members/speaking",
                  {{"session_id", "s_team"},
                   {"member_id", "1001"},
                   {"member_type", 1},
                   {"is_speak_muted", true}})
                 .status,
             403);
  }

  // The three refusals need this order of steps, since the second depends on the member added
  // before it and the third on a changed setting.
  void invitationsFollowTheGroupsSettings() {
    const DevSeedAccount bob = DevService::bob();
    // Adds one person as bob, a plain member, to whom the invitation settings apply. It returns
    // the code, or -1 if the answer has none.
    const auto add = [&](const char* id) {
      return post(bob, "/sessions/members/add",
                  {{"session_id", "s_team"},
                   {"member_ids", json::array({id})},
                   {"member_types", json::array({1})}})
          .body.value("code", -1);
    };
    // There is still room with two members, so this refusal comes from the list of those who
    // refuse invitations.
    QCOMPARE(add("1003"), 40033);
    // u9 needs no account in the seed to be added, and makes the group three.
    QCOMPARE(add("u9"), 0);
    QCOMPARE(add("u10"), 40032); // three members and a threshold of three
    // Changes the setting through the control request, without a user's role being asked.
    QVERIFY(svc_->request(
                    "POST", "/_control/group",
                    json{{"session_id", "s_team"}, {"settings", {{"allow_member_invite", false}}}})
                .ok());
    // The group is still at its threshold, yet the code is now 40031 and not 40032: the ban on
    // invitations is looked at first.
    QCOMPARE(add("u10"), 40031);
    // Of the four attempts one succeeded, so alice, bob and u9 are the members.
    QCOMPARE(members().size(), std::size_t(3));
  }

  // An added person is listed under his account's nickname, never under his id; an agent or a
  // person without an account here has no nickname, so the client names them itself.
  void anAddedMemberCarriesHisAccountsNickname() {
    const DevSeedAccount alice = DevService::alice();
    // Bob has to leave first: his seeded entry was written without a nickname, and only a new add
    // shows what the service fills in.
    QCOMPARE(post(alice, "/sessions/members/remove",
                  {{"session_id", "s_team"},
                   {"member_ids", json::array({"1002"})},
                   {"member_types", json::array({1})}})
                 .body.value("code", -1),
             0);
    // member_ids and member_types are read in parallel by position, so a_helper is added as type
    // 2, an agent, between two persons.
    QCOMPARE(post(alice, "/sessions/members/add",
                  {{"session_id", "s_team"},
                   {"member_ids", json::array({"1002", "a_helper", "u9"})},
                   {"member_types", json::array({1, 2, 1})}})
                 .body.value("code", -1),
             0);
    QMap<QString, QString> nicknames;
    // The "?" tells an entry without a nickname field from one whose nickname is empty, which is
    // what the checks below expect.
    for (const json& m : members())
      nicknames[QString::fromStdString(m.value("member_id", ""))] =
          QString::fromStdString(m.value("nickname", "?"));
    QCOMPARE(nicknames.value(QStringLiteral("1002")), QStringLiteral("bob"));
    QCOMPARE(nicknames.value(QStringLiteral("a_helper")), QString());
    QCOMPARE(nicknames.value(QStringLiteral("u9")), QString());
  }

  void aRemovalIsToldToTheRemovedUser() {
    FrameSocket bobSocket;
    // Bob must be connected before the removal, so that his socket is there to receive the
    // message.
    QVERIFY(connectAs(DevService::bob(), bobSocket));
    const auto removed = post(DevService::alice(), "/sessions/members/remove",
                              {{"session_id", "s_team"},
                               {"member_ids", json::array({"1002"})},
                               {"member_types", json::array({1})}});
    QCOMPARE(removed.body["data"], json({{"removed_count", 1}}));
    const auto revoked = bobSocket.waitFor("session_access_revoked");
    QVERIFY(revoked);
    QCOMPARE((*revoked)["payload"]["session_id"], json("s_team"));
    // Of the two seeded members alice alone is left.
    QCOMPARE(members().size(), std::size_t(1));
  }

  void delegatesAreAcknowledgedOnEverySocket() {
    FrameSocket first;
    FrameSocket second;
    // Both sockets are alice's, and both must be signed in before the command is sent, or one
    // would miss the acknowledgement.
    QVERIFY(connectAs(DevService::alice(), first));
    QVERIFY(connectAs(DevService::alice(), second));
    // The zero is not taken literally: the acknowledgement reports ten replies, so a client must
    // use the value in the answer and not the one it sent.
    first.send(
        frame("delegate_start",
              {{"session_id", "s_team"}, {"agent_id", "a_notes"}, {"max_consecutive_replies", 0}}));
    // The command went out on the first socket alone, but the same payload is expected on both.
    for (FrameSocket* ws : {&first, &second}) {
      const auto ack = ws->waitFor("delegate_ack");
      QVERIFY(ack);
      QCOMPARE((*ack)["payload"], json({{"session_id", "s_team"},
                                        {"agent_id", "a_notes"},
                                        {"active", true},
                                        {"max_consecutive_replies", 10}}));
    }
    first.send(frame("delegate_list", json::object(), 8));
    const auto list = first.waitFor("delegate_list_resp");
    QVERIFY(list);
    // One start leaves one entry, however many sockets were told about it.
    QCOMPARE((*list)["payload"]["delegates"].size(), std::size_t(1));
    first.send(frame("delegate_stop", {{"session_id", "s_team"}}, 9));
    // Read from the second socket, which did not send the stop. The payload has no agent_id or
    // limit, just the session and active set to false.
    const auto stopped = second.waitFor("delegate_ack");
    QVERIFY(stopped);
    QCOMPARE((*stopped)["payload"], json({{"session_id", "s_team"}, {"active", false}}));
    // A session that is not the user's gets an error, never an acknowledgement.
    first.send(frame("delegate_start", {{"session_id", "s_other"}, {"agent_id", "a_notes"}}, 10));
    QVERIFY(first.waitFor("delegate_error"));
  }
};

YORB_TEST(DevServiceGroupsAndDelegatesTest)
#include "DevServiceGroupsAndDelegatesTest.moc"
