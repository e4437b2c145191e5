// The group session requests against the local service: both reply families read every kind of
// answer (refusals with and without a code, malformed success, no reply at all), the bodies carry
// exactly the keys they should, and the service's role rules answer a plain member's admin call
// with 4003.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "contacts/GroupSessionApi.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using Json = nlohmann::json;

namespace {

// Builds a member of type 1 whose nickname equals the id. The seed uses role 3 for the owner and 1
// for a plain member.
Json person(const char* id, int role) {
  return Json{{"member_id", id}, {"member_type", 1}, {"role", role}, {"nickname", id}};
}

// alice (1001) owns "s_team" with bob (1002) as a plain member; both hold it.
QByteArray teamSeed() {
  const Json team{
      {"session_id", "s_team"},
      {"type", "group"},
      {"title", "Team"},
      {"allow_member_invite", true},
      {"member_invite_threshold", 50},
      {"members", Json::array({person("1001", 3), person("1002", 1),
                               Json{{"member_id", "a_writer"}, {"member_type", 2}, {"role", 1}}})}};
  // The seed comes back as text, so it is parsed to put the same session into account 1002 as
  // well. Without that, bob would be listed as a member but would not hold the session.
  Json doc = Json::parse(DevService::seedWithSession(team).toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1002") account["sessions"].push_back(team);
  return QByteArray::fromStdString(doc.dump());
}

// Sorted, so the expected lists can be written alphabetically and compared whole: an extra key
// fails as surely as a missing one.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items())
    keys << QString::fromStdString(key);
  keys.sort();
  return keys;
}

} // namespace

// Each test function and data row gets a fresh service, seed and client from init(), so scripted
// replies, recorded requests and changed settings do not leak from one into the next.
class GroupSessionApiDevServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SignedInService> dev_;
  // Declared after dev_, so it is destroyed first, the same order cleanup() keeps.
  std::unique_ptr<http::HttpClient> client_;

  // Made anew for each call around the current client. The temporary lives to the end of the full
  // expression, so in awaitTask(api().leaveGroup(...)) it is still there while the task runs.
  contacts::GroupSessionApi api() const { return contacts::GroupSessionApi(client_.get()); }
  // An empty spec scripts nothing and counts as success, which leaves the row to the service's own
  // rules.
  bool script(const QString& path, const QString& spec) {
    return spec.isEmpty() || dev_->service.failNext(path, Json::parse(spec.toStdString()));
  }
  // Gives a null value unless exactly one request reached the path, so a missing or repeated
  // request fails the comparison that follows.
  Json onlyBody(const QString& path) {
    const Json requests = dev_->requests(path);
    return requests.size() == 1 ? requests[0]["body"] : Json();
  }

private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    dev_ = std::make_unique<SignedInService>(teamSeed());
    QVERIFY2(dev_->ready(), qPrintable(dev_->service.errorString()));
    client_ = std::make_unique<http::HttpClient>(
        http::HttpClientOptions::at(dev_->service.baseUrl().toString()));
    // The binder takes the client's raw pointer, so the client has to exist first and must not be
    // replaced afterwards without binding again.
    dev_->binder()(client_.get());
  }
  void cleanup() {
    // The client goes before the service it talks to.
    client_.reset();
    dev_.reset();
  }

  // One row, both families: the invite setting (code family) and a role change (data family).
  void replyFamilies_data() {
    QTest::addColumn<QString>("spec"); // the scripted reply of both paths; empty: the service's
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("data");
    QTest::addColumn<bool>("sent");
    QTest::newRow("success") << QString() << "s_team" << 0 << true << true;
    // Blanks count as no session id: the call is refused locally with 10003, and the service must
    // see no request.
    QTest::newRow("blank session id") << QString() << "   " << 10003 << false << false;
    // The families part here. A code of "0" as text is read as success by the code family, but an
    // empty data object leaves the data family without a value.
    QTest::newRow("textual zero with empty data")
        << "{\"status\":200,\"body\":\"{\\\"code\\\":\\\"0\\\",\\\"data\\\":{}}\"}"
        << "s_team" << 0 << false << true;
    // Null data is a failure for both families: the code family turns it into 50001 although the
    // reply's code is 0.
    QTest::newRow("null data") << "{\"status\":200,\"body\":\"{\\\"code\\\":0,\\\"data\\\":null}\"}"
                               << "s_team" << 50001 << false << true;
    QTest::newRow("200 refusal passes its code")
        << "{\"status\":200,\"code\":40031,\"msg\":\"no invites\"}"
        << "s_team" << 40031 << false << true;
    // The HTTP status wins over a body that claims success: 403 with code 0 becomes 4003. A
    // nonzero code of the reply's own, such as 40031 below, takes precedence over the status.
    QTest::newRow("403 with code 0") << "{\"status\":403,\"body\":\"{\\\"code\\\":0}\"}"
                                     << "s_team" << 4003 << false << true;
    QTest::newRow("403 without a body") << "{\"status\":403,\"body\":\"\"}"
                                        << "s_team" << 4003 << false << true;
    QTest::newRow("403 with its own code")
        << "{\"status\":403,\"code\":40031,\"msg\":\"no invites\"}"
        << "s_team" << 40031 << false << true;
    QTest::newRow("404") << "{\"status\":404,\"body\":\"\"}"
                         << "s_team" << 4004 << false << true;
    // Nothing is scripted here: the 4004 is the service's own answer for a session that is not in
    // the seed.
    QTest::newRow("not the user's session") << QString() << "s_other" << 4004 << false << true;
    QTest::newRow("500") << "{\"status\":500,\"body\":\"\"}"
                         << "s_team" << 50001 << false << true;
    // The body is valid JSON but an array, so there is no code to read and the result is 50001.
    QTest::newRow("200 that is not an object") << "{\"status\":200,\"body\":\"[1]\"}"
                                               << "s_team" << 50001 << false << true;
  }
  void replyFamilies() {
    QFETCH(QString, spec);
    QFETCH(QString, sessionId);
    QFETCH(int, code);
    QFETCH(bool, data);
    QFETCH(bool, sent);
    // Both paths are scripted before either call, so the two families read the same reply.
    QVERIFY(script(QStringLiteral("/sessions/members/invite_setting"), spec));
    QVERIFY(script(QStringLiteral("/sessions/members/role"), spec));
    const auto invite = awaitTask(api().setMemberInvite(false, sessionId));
    QVERIFY(invite);
    QCOMPARE(*invite, qint64(code));
    const auto role = awaitTask(api().setMemberRole(QStringLiteral("1002"), 2, sessionId));
    QVERIFY(role);
    // Two optionals are nested here: the outer one is awaitTask's, the inner one the data family's
    // answer. A refusal leaves the inner one empty, so the code itself is not visible in this
    // family.
    QCOMPARE(role->has_value(), data);
    // Counted even for refused calls, which separates a local refusal (0 requests) from one the
    // service gave (1). The cast gives QCOMPARE the same type on both sides.
    QCOMPARE(dev_->requests(QStringLiteral("/sessions/members/invite_setting")).size(),
             std::size_t(sent ? 1 : 0));
    QCOMPARE(dev_->requests(QStringLiteral("/sessions/members/role")).size(),
             std::size_t(sent ? 1 : 0));
  }

  void noReplyIsAFailureOfBothFamilies() {
    // Nothing listens on the discard port of loopback.
    http::HttpClient unreachable(
        http::HttpClientOptions::at(QStringLiteral("http://127.0.0.1:9/v1")));
    const contacts::GroupSessionApi api(&unreachable);
    // The calls in this test cover three result shapes: a bare code, a result with code and
    // message, and an optional that is empty on failure.
    QCOMPARE(awaitTask(api.leaveGroup(QStringLiteral("s_team"))), std::optional<qint64>(50001));
    const auto added = awaitTask(api.addMembers({QStringLiteral("1003")}, {1}, "s_team"));
    QVERIFY(added);
    QCOMPARE(added->code, qint64(50001));
    QVERIFY(!added->message.isEmpty());
    const auto removed = awaitTask(api.removeMembers({QStringLiteral("1002")}, {1}, "s_team"));
    QVERIFY(removed);
    QVERIFY(!removed->has_value());
  }

  void addMembersWithoutIdsSendsNothing() {
    const auto added = awaitTask(api().addMembers({}, {}, QStringLiteral("s_team")));
    QVERIFY(added);
    // An empty member list shares the code and message of a missing session id, and it too is
    // caught before anything is sent.
    QCOMPARE(added->code, qint64(10003));
    QCOMPARE(added->message, i18n::tr(u"session_error_session_id_required"));
    QVERIFY(dev_->requests(QStringLiteral("/sessions/members/add")).empty());
  }

  void bodiesCarryExactlyTheirKeys() {
    const QString speaking = QStringLiteral("/sessions/members/speaking");
    // An unset optional drops its key from the body instead of sending null. Here only
    // is_speak_muted goes out; the next call sets the other argument and only
    // can_speak_when_all_muted does. The ids are trimmed on the way.
    QCOMPARE(awaitTask(api().setMemberSpeaking(std::nullopt, true, " 1002 ", 1, " s_team ")),
             std::optional<qint64>(0));
    QCOMPARE(keysOf(onlyBody(speaking)),
             (QStringList{"is_speak_muted", "member_id", "member_type", "session_id"}));
    QCOMPARE(onlyBody(speaking)["member_id"], Json("1002"));
    // onlyBody() accepts a single request per path, so the earlier one has to be forgotten before
    // the same path is called again.
    dev_->clearRequests();
    QCOMPARE(awaitTask(api().setMemberSpeaking(false, std::nullopt, "1002", 1, "s_team")),
             std::optional<qint64>(0));
    QCOMPARE(keysOf(onlyBody(speaking)),
             (QStringList{"can_speak_when_all_muted", "member_id", "member_type", "session_id"}));
    // A value of false is still a value and must be sent, unlike an unset one.
    QCOMPARE(onlyBody(speaking)["can_speak_when_all_muted"], Json(false));

    const auto role = awaitTask(api().setMemberRole("1002", 2, "s_team"));
    QVERIFY(role && role->has_value());
    QCOMPARE(
        onlyBody(QStringLiteral("/sessions/members/role")),
        (Json{{"session_id", "s_team"}, {"member_id", "1002"}, {"member_type", 1}, {"role", 2}}));

    const QString nickname = QStringLiteral("/sessions/members/nickname");
    // The nickname is sent as typed, blanks included, and an empty one keeps its key in the body.
    for (const QString& name : {QStringLiteral("  Al  "), QString()}) {
      dev_->clearRequests();
      QCOMPARE(awaitTask(api().setMyGroupNickname("s_team", name)), std::optional<qint64>(0));
      QCOMPARE(onlyBody(nickname),
               (Json{{"session_id", "s_team"}, {"nickname", name.toStdString()}}));
    }

    // Ids and types are parallel lists matched by position: "1003" has type 1 and "a_notes" type
    // 2.
    const auto added = awaitTask(api().addMembers({"1003", "a_notes"}, {1, 2}, "s_team"));
    QVERIFY(added && added->ok());
    // The default of 0 makes a reply without added_count fail the check instead of throwing.
    QCOMPARE(added->data->value("added_count", 0), 2);
    QCOMPARE(onlyBody(QStringLiteral("/sessions/members/add")),
             (Json{{"session_id", "s_team"},
                   {"member_ids", Json::array({"1003", "a_notes"})},
                   {"member_types", Json::array({1, 2})}}));
  }

  // What the service lets a plain member do: his own nickname, but no admin's change.
  void aPlainMemberIsRefusedAdminChanges() {
    // Bob signs in to the same service but needs his own client, because client_ carries the
    // session of the fixture's own account.
    SignedInAuth bob(dev_->service, DevService::bob());
    http::HttpClient client(http::HttpClientOptions::at(dev_->service.baseUrl().toString()));
    bob.clients->bindHttpClient(&client);
    const contacts::GroupSessionApi asBob(&client);
    QCOMPARE(awaitTask(asBob.setAllMembersMuted(true, "s_team")), std::optional<qint64>(4003));
    QCOMPARE(awaitTask(asBob.setMemberInvite(false, "s_team")), std::optional<qint64>(4003));
    const auto transfer = awaitTask(asBob.transferOwner("1001", "s_team"));
    // transferOwner() belongs to the data family, so its refusal shows as an empty inner optional
    // instead of a 4003.
    QVERIFY(transfer && !transfer->has_value());
    QCOMPARE(awaitTask(asBob.setMyGroupNickname("s_team", "B")), std::optional<qint64>(0));
    // Past the threshold the service refuses a member's invitation with its own code.
    QVERIFY(
        dev_->service
            .request("POST", QStringLiteral("/_control/group"),
                     Json{{"session_id", "s_team"}, {"settings", {{"member_invite_threshold", 3}}}})
            .ok());
    const auto added = awaitTask(asBob.addMembers({"1003"}, {1}, "s_team"));
    QVERIFY(added);
    // The seed lists three members and the threshold is now 3, so one more invitation by a plain
    // member gets 40032.
    QCOMPARE(added->code, qint64(40032));
    QVERIFY(
        dev_->service
            .request("POST", QStringLiteral("/_control/group"),
                     Json{{"session_id", "s_team"}, {"settings", {{"allow_member_invite", false}}}})
            .ok());
    // The threshold was not raised again, yet the code changes to 40031: the invite switch decides
    // before the threshold does.
    QCOMPARE(awaitTask(asBob.addMembers({"1003"}, {1}, "s_team"))->code, qint64(40031));
  }
};

YORB_TEST(GroupSessionApiDevServiceTest)
#include "GroupSessionApiDevServiceTest.moc"
