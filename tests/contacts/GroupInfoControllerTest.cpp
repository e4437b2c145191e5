// The group info page's controller: reading the members, building the rows, the load and its
// failures, and the rows kept current by friend and member changes.
#include "ImTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "contacts/FriendService.h"
#include "contacts/GroupInfoController.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionSnapshot.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::contacts;
using Json = nlohmann::json;

namespace {

// The nickname and the avatar address carry spaces at both ends; the rows built for this user must
// show them trimmed.
auth::AuthUser me() {
  auth::AuthUser user;
  user.id = QStringLiteral("u_me");
  user.username = QStringLiteral("mine");
  user.nickname = QStringLiteral(" Me Myself ");
  user.avatarUrl = QStringLiteral(" https://a/me.png ");
  return user;
}

agents::Agent agent(const char* id, const char* name, const char* avatar = "") {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromLatin1(name);
  a.profile.avatarUrl = QString::fromLatin1(avatar);
  return a;
}

// Type and role are JSON values, not numbers, so a test can also send them as text, as with "2"
// for an agent. The nickname is present even when it is empty.
Json member(const char* id, Json type, const char* nickname = "", Json role = 1) {
  return Json{{"member_id", id}, {"member_type", type}, {"nickname", nickname}, {"role", role}};
}

// A coroutine that is done at once. It takes the result by value, so its own frame holds it and
// the caller's copy may go.
core::Task<im::SessionDetailResult> answer(im::SessionDetailResult result) {
  co_return result;
}

// A result that carries data is read as a successful load; loadFailures() builds its failed ones
// by leaving data unset.
im::SessionDetailResult detailOf(Json data) {
  im::SessionDetailResult r;
  r.data = std::move(data);
  return r;
}

// Answers once the gate opens; the state lives in the frame, not in the caller's lambda.
core::Task<im::SessionDetailResult> detailWhenOpen(std::shared_ptr<bool> gate) {
  // Looks at the gate again after each short delay. The shared pointer is a by-value parameter, so
  // the flag stays valid for this loop even after the controller and its lambda are gone.
  while (!*gate)
    co_await core::delay(1);
  co_return detailOf(Json{{"session_type", 2}, {"members", Json::array({member("u1", 1)})}});
}

} // namespace

class GroupInfoControllerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::ImHarness> h_;
  // Points at the service placed in the harness's registry, so it is of use only as long as h_
  // lives.
  FriendService* friends_ = nullptr;
  QObject agentOwner_;
  QProperty<QList<agents::Agent>> ownAgents_;
  int agentRefreshes_ = 0;
  // One queued result for each expected load, taken from the front. A load with nothing queued
  // gets an empty result, so every load that should succeed needs its own entry.
  QList<im::SessionDetailResult> details_;
  QStringList detailIds_;
  QStringList opened_;
  // Declared last and so destroyed first: the controller holds pointers to the agent members above
  // and to the harness's chat service.
  std::unique_ptr<GroupInfoController> c_;

  // Builds the controller without starting it; open() also calls onInit(), which begins the load.
  // The reference is valid until the next make() or cleanup().
  GroupInfoController& make(bool withDetail = true) {
    GroupInfoController::Environment env;
    env.chat = h_->im.get();
    env.currentUser = [] { return std::optional<auth::AuthUser>(me()); };
    env.agents.owner = &agentOwner_;
    env.agents.own = &ownAgents_;
    // Stands in for the agent refresh: counts the call and publishes one agent. The spaces in "
    // Known " let a test see that the row trims the name.
    env.agents.refresh = [this]() -> core::Task<void> {
      ++agentRefreshes_;
      ownAgents_ = QList<agents::Agent>{agent("a_known", " Known ", "https://a/k.png")};
      co_return;
    };
    // Writes a call down as "route|nickname|peer_type", so one string comparison covers the route
    // and both arguments.
    env.openRoute = [this](QString name, QVariantMap args) {
      opened_ << name + u'|' + args.value("nickname").toString() + u'|' +
                     args.value("peer_type").toString();
    };
    // Without this the function stays unset, which is how a test plays a page that has no session
    // service.
    if (withDetail)
      env.fetchSessionDetail = [this](QString id) {
        detailIds_ << id;
        return answer(details_.isEmpty() ? im::SessionDetailResult{} : details_.takeFirst());
      };
    c_ = std::make_unique<GroupInfoController>(h_->registry, std::move(env));
    return *c_;
  }

  GroupInfoController& open(QVariantMap args, bool withDetail = true) {
    GroupInfoController& c = make(withDetail);
    c.onInit(args, {});
    return c;
  }

  static QStringList names(const GroupInfoController& c) {
    QStringList out;
    for (const GroupMemberItem& row : c.members.value())
      out << row.displayName;
    return out;
  }

private Q_SLOTS:
  void init() {
    // With an empty table a text key comes back as itself, so the tests can expect keys such as
    // "common_error" as the error text.
    i18n::setTranslationTable({});
    h_ = std::make_unique<test::ImHarness>();
    friends_ = h_->registry.put(new FriendService);
    // One test object runs all the test functions, so what an earlier one left in these members
    // has to be cleared here.
    ownAgents_ = QList<agents::Agent>();
    agentRefreshes_ = 0;
    details_.clear();
    detailIds_.clear();
    opened_.clear();
  }
  void cleanup() {
    // The controller goes first, since it uses the registry and the chat service that h_ holds.
    c_.reset();
    friends_ = nullptr;
    h_.reset();
  }

  void parseMembers() {
    const Json list = Json::array(
        {Json{{"member_id", " 42 "}, {"member_type", "2"}, {"role", 3.7}, {"nickname", " N "}},
         Json{{"member_id", 7}, {"member_type", "x"}}, Json{{"member_type", 1}},
         Json{{"member_id", "  "}}, "loose", Json{{"member_id", "u1"}, {"role", "2"}}});
    const QList<GroupMember> read = GroupInfoController::parseMembers(list);
    // Three of the six entries survive. " 42 " is trimmed, type "2" is read as 2, role 3.7 is cut
    // to 3; the number 7 becomes the id "7", and type "x" becomes 0, as does a missing type or
    // role. The entries with no id, with a blank id or that are not objects are dropped.
    const QList<GroupMember> expected{{"42", 2, 3, "N"}, {"7", 0, 0, ""}, {"u1", 0, 2, ""}};
    QCOMPARE(read, expected);
    // A single member object that is not inside an array gives no members, not one.
    QVERIFY(GroupInfoController::parseMembers(Json{{"member_id", "u1"}}).isEmpty());
  }

  // The rows walk down the order in which a name is chosen. The nickname in the group comes first,
  // then the name from the agent list, the own account, the friend list or the profile cache. What
  // is left is "Agent" for an agent and the bare id for a person.
  void buildMemberItem_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<bool>("isFriend");
    QTest::addColumn<bool>("isMe");
    QTest::newRow("agent nickname") << "a_known" << qint64(2) << "Nick"
                                    << "Nick"
                                    << ""
                                    << "https://a/k.png" << false << false;
    QTest::newRow("agent from the list") << "a_known" << qint64(2) << ""
                                         << "Known"
                                         << ""
                                         << "https://a/k.png" << false << false;
    QTest::newRow("agent nobody knows") << "a_gone" << qint64(2) << ""
                                        << "Agent"
                                        << ""
                                        << "" << false << false;
    QTest::newRow("me") << "u_me" << qint64(1) << ""
                        << "Me Myself"
                        << "mine"
                        << "https://a/me.png" << false << true;
    // The group nickname replaces only the shown name; username and avatar still come from the
    // account.
    QTest::newRow("me with a group nickname") << "u_me" << qint64(1) << "Boss"
                                              << "Boss"
                                              << "mine"
                                              << "https://a/me.png" << false << true;
    QTest::newRow("friend") << "u_f" << qint64(1) << ""
                            << "Fay"
                            << "fay"
                            << "https://a/f.png" << true << false;
    QTest::newRow("cached profile") << "u_p" << qint64(1) << ""
                                    << "Pat"
                                    << "pat"
                                    << "" << false << false;
    QTest::newRow("nobody knows") << "u_x" << qint64(1) << ""
                                  << "u_x"
                                  << ""
                                  << "" << false << false;
    // Type 0 is what parseMembers() gives for a type it cannot read, so such a member is still
    // looked up among the friends.
    QTest::newRow("unknown type like a person") << "u_f" << qint64(0) << ""
                                                << "Fay"
                                                << "fay"
                                                << "https://a/f.png" << true << false;
  }
  void buildMemberItem() {
    QFETCH(QString, id);
    QFETCH(qint64, type);
    QFETCH(QString, nickname);
    ownAgents_ = QList<agents::Agent>{agent("a_known", " Known ", " https://a/k.png ")};
    auto fay = Friend::fromJson(Json{{"user_id", "u_f"},
                                     {"username", "fay"},
                                     {"nickname", "Fay"},
                                     {"avatar_url", "https://a/f.png"}});
    QVERIFY(fay.ok());
    friends_->friends.replaceAll({*fay});
    // The cached profile has no avatar entry, and the row must then show an empty one.
    friends_->profileCache.insert(QStringLiteral("u_p"),
                                  {{QStringLiteral("nickname"), QStringLiteral("Pat")},
                                   {QStringLiteral("username"), QStringLiteral("pat")}});
    // onInit() is not called, so no load runs and the item depends only on the agents, friends and
    // profiles set above.
    GroupInfoController& c = make();
    const GroupMemberItem item = c.buildMemberItem(GroupMember{id, type, 1, nickname});
    QTEST(item.displayName, "name");
    QTEST(item.username, "username");
    QTEST(item.avatarUrl, "avatar");
    QTEST(item.isFriend, "isFriend");
    QTEST(item.isMe, "isMe");
  }

  void loadFailures_data() {
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("withDetail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("error");
    // An id of spaces only counts as none and has its own error, although a session service is
    // there.
    QTest::newRow("no id") << "  " << true << "" << Json() << "session_error_session_id_required";
    QTest::newRow("no session service") << "g1" << false << "" << Json() << "common_unknown_error";
    // A message of spaces only counts as no message, so the general error is shown in its place.
    QTest::newRow("failed without a message")
        << "g1" << true << " " << Json() << "common_unknown_error";
    QTest::newRow("failed with a message") << "g1" << true << "Forbidden" << Json() << "Forbidden";
    QTest::newRow("a private session")
        << "g1" << true << "" << Json{{"session_type", 1}, {"members", Json::array()}}
        << "common_error";
    // A detail without a session_type is not taken for a group: it ends in the same error as the
    // private session with type 1.
    QTest::newRow("no type") << "g1" << true << "" << Json{{"title", "x"}} << "common_error";
  }
  void loadFailures() {
    QFETCH(QString, sessionId);
    QFETCH(bool, withDetail);
    QFETCH(QString, message);
    QFETCH(Json, data);
    im::SessionDetailResult result;
    result.message = message;
    // A null column leaves the data unset, which marks a failed load; setting a JSON null here
    // would be a different case.
    if (!data.is_null()) result.data = data;
    details_ << result;
    GroupInfoController& c = open({{"session_id", sessionId}, {"title", "T"}}, withDetail);
    QTRY_VERIFY(!c.loading.value());
    QTEST(c.errorText.value(), "error");
    QVERIFY(c.members.value().isEmpty());
  }

  void aGroupLoadsItsNameAndRows() {
    Json members = Json::array();
    // The temporary byte array lives until the end of this statement, and member() copies the text
    // into JSON before that.
    for (int i = 0; i < 12; ++i)
      members.push_back(member(QStringLiteral("u%1").arg(i).toUtf8().constData(), 1, "n"));
    members.push_back(member("a_known", "2"));
    members.push_back(Json{{"member_type", 1}});
    // Type and members are deliberately loose: session_type is the text "2", as is the agent's
    // member_type, and the last entry has no id. Twelve people and one agent make the 13 rows
    // expected below.
    details_ << detailOf(
        Json{{"session_type", "2"}, {"group_name", " Crew "}, {"members", members}});
    GroupInfoController& c = open({{"session_id", " g1 "}});
    QTRY_VERIFY(!c.loading.value());
    // The route's " g1 " is trimmed before the detail is asked for, and it is asked for once.
    QCOMPARE(detailIds_, QStringList{"g1"});
    QCOMPARE(c.title.value(), QStringLiteral("Crew"));
    QCOMPARE(c.members.value().size(), 13);
    QVERIFY(c.errorText.value().isEmpty());
    // An agent member with no agents known refreshes them once, and the row takes the name.
    QCOMPARE(agentRefreshes_, 1);
    QCOMPARE(c.members.value().last().displayName, QStringLiteral("Known"));
  }

  // group_name decides as soon as it holds text, even blank text: " " names nothing, and the title
  // from the route stays. Only when it is null or absent is the detail's title used, trimmed.
  void theNameKeepsWhenTheDetailNamesNothing_data() {
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("title");
    QTest::newRow("blank group_name wins over title")
        << Json{{"session_type", 2}, {"group_name", " "}, {"title", "Other"}} << "Route";
    QTest::newRow("null group_name takes title")
        << Json{{"session_type", 2}, {"group_name", nullptr}, {"title", " Other "}} << "Other";
    QTest::newRow("no group_name takes title")
        << Json{{"session_type", 2}, {"title", "Other"}} << "Other";
  }
  void theNameKeepsWhenTheDetailNamesNothing() {
    QFETCH(Json, data);
    details_ << detailOf(data);
    GroupInfoController& c = open({{"session_id", "g1"}, {"title", "Route"}});
    QTRY_VERIFY(!c.loading.value());
    QTEST(c.title.value(), "title");
    // The detail has no members at all, which gives an empty list and not a failed load. The
    // header then shows the bare title.
    QVERIFY(c.members.value().isEmpty());
    QCOMPARE(c.headerTitle(), c.title.value());
  }

  void agentsOnlyRefreshTheAgentListOnlyWhenEmpty() {
    ownAgents_ = QList<agents::Agent>{agent("a_other", "Other")};
    details_ << detailOf(Json{{"session_type", 2}, {"members", Json::array({member("a1", 2)})}});
    GroupInfoController& c = open({{"session_id", "g1"}});
    QTRY_VERIFY(!c.loading.value());
    // The list does not know a1, but it is not empty, so it is not refreshed. The row falls back
    // to "Agent".
    QCOMPARE(agentRefreshes_, 0);
    QCOMPARE(names(c), QStringList{"Agent"});
  }

  void aFailedReloadKeepsTheRows() {
    details_ << detailOf(
        Json{{"session_type", 2}, {"members", Json::array({member("u_x", 1, "Xavier")})}});
    GroupInfoController& c = open({{"session_id", "g1"}});
    QTRY_VERIFY(!c.loading.value());
    QCOMPARE(names(c), QStringList{"Xavier"});
    im::SessionDetailResult failed;
    failed.message = QStringLiteral("offline");
    details_ << failed;
    // Calls the load directly, as a reload of the open page, and takes the failed result queued
    // just above.
    QVERIFY(test::finish(c.loadGroupDetail()));
    QCOMPARE(c.errorText.value(), QStringLiteral("offline"));
    // The error text is set and the rows of the first load stay, so a page that is offline for a
    // moment does not go blank.
    QCOMPARE(names(c), QStringList{"Xavier"});
  }

  void friendChangesRefreshRowsAndKeepNames() {
    details_ << detailOf(
        Json{{"session_type", 2},
             {"members", Json::array({member("u_f", 1), member("u_y", 1, "Yan")})}});
    GroupInfoController& c = open({{"session_id", "g1"}});
    QTRY_VERIFY(!c.loading.value());
    // Nobody knows u_f yet, so its name is its id.
    QCOMPARE(names(c), (QStringList{"u_f", "Yan"}));
    QVERIFY(!c.members.value().first().isFriend);
    auto fay = Friend::fromJson(Json{
        {"user_id", "u_f"}, {"username", "fay"}, {"nickname", "Fay"}, {"avatar_url", "f.png"}});
    QVERIFY(fay.ok());
    friends_->friends.replaceAll({*fay});
    // Read straight after the list changed, without waiting: the rows have to be up to date by the
    // time replaceAll() returns.
    const GroupMemberItem row = c.members.value().first();
    QVERIFY(row.isFriend);
    QCOMPARE(row.username, QStringLiteral("fay"));
    QCOMPARE(row.avatarUrl, QStringLiteral("f.png"));
    // The name shown stays: the id became the row's nickname.
    QCOMPARE(row.displayName, QStringLiteral("u_f"));
  }

  void aMemberChangeLoadsAgain() {
    details_ << detailOf(Json{{"session_type", 2}, {"members", Json::array({member("u1", 1)})}});
    GroupInfoController& c = open({{"session_id", "g1"}});
    QTRY_VERIFY(!c.loading.value());
    // Queued before the change is announced, because the reload takes its answer from this list;
    // with nothing there it would fail.
    details_ << detailOf(
        Json{{"session_type", 2}, {"members", Json::array({member("u1", 1), member("u2", 1)})}});
    h_->im->onGroupMembersChanged(QStringLiteral("other"));
    // A change in another group must not start a load, so the count stays at the one from opening.
    QCOMPARE(detailIds_.size(), 1);
    h_->im->onGroupMembersChanged(QStringLiteral("g1"));
    QTRY_COMPARE(c.members.value().size(), 2);
    QCOMPARE(detailIds_.size(), 2);
  }

  // Only type 1 opens a page. The agent with type 2 does nothing, and neither does type 0,
  // although buildMemberItem() treats that type like a person. Three calls therefore leave one
  // route.
  void aPersonOpensTheAccountPage() {
    GroupInfoController& c = make();
    GroupMemberItem person{"u1", 1, 1, "Una", "una", "", false, false};
    c.openMember(person);
    GroupMemberItem bot{"a1", 2, 1, "Bot", "", "", false, false};
    c.openMember(bot);
    GroupMemberItem odd{"x1", 0, 1, "Odd", "", "", false, false};
    c.openMember(odd);
    QCOMPARE(opened_, QStringList{"/account-info?peer_id=u1&peer_type=1|Una|1"});
  }

  // Closing the page with a load in flight: the load ends with the controller.
  void closingDuringALoadWritesNothing() {
    // Built by hand and not with make(), because the answer must wait for the gate and the test
    // has to destroy the controller itself.
    GroupInfoController::Environment env;
    env.chat = h_->im.get();
    auto gate = std::make_shared<bool>(false);
    env.fetchSessionDetail = [gate](QString) { return detailWhenOpen(gate); };
    auto c = std::make_unique<GroupInfoController>(h_->registry, std::move(env));
    c->onInit(QVariantMap{{"session_id", "g1"}}, {});
    // Makes sure that the load is really open; otherwise the reset below would prove nothing.
    QVERIFY(c->loading.value());
    c.reset();
    *gate = true;
    QTest::qWait(20); // lets the answer arrive: it must find nothing to write into
  }
};

YORB_TEST(GroupInfoControllerTest)
#include "GroupInfoControllerTest.moc"
