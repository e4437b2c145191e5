// The chat controller's group part: the detail as members and settings, nickname sanitising, the
// role predicates, the invite rules and texts, whether I may speak, and the removal flow (once,
// its text, where it leaves to).
#include "ChatTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agents/AgentService.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The type and role are taken as Json, not as numbers, so a test can send them in the loose shapes
// a server may use, such as the string "1" for a type.
Json member(const QString& id, Json type, Json role, Json extra = Json::object()) {
  Json m{{"member_id", id.toStdString()}, {"member_type", type}, {"role", role}};
  // Written after the base fields, so an extra with the same name wins. memberMenuEntries relies
  // on this being harmless: it passes an object that holds "role" as the extra and the same role
  // as the argument.
  for (const auto& [key, value] : extra.items())
    m[key] = value;
  return m;
}

// A chat opened as a group whose detail answers the data map (or the code); the signed-in user
// is "me".
struct GroupChat {
  ChatFixture f;
  // What the detail read answers. It is read anew at each request, so a test edits it in place and
  // then calls refresh() to make the controller see the change.
  Json data;

  // Signs in as "me" and prepares the answer, but does not open the chat. Between this and open()
  // a test can still replace data, register services or record events that must come first.
  explicit GroupChat(Json members, Json settings = Json::object()) {
    // QVERIFY leaves the function it stands in when it fails. Inside the lambda that ends the
    // lambda alone, so the failure is recorded and the remaining members are still set up.
    [&] { QVERIFY(f.h.connectAndAuthenticate()); }();
    auth::AuthUser me;
    me.id = QStringLiteral("me");
    f.user = me;
    // Session type 2 is the group and 1 the private chat, as the later change to {"session_type",
    // 1} shows.
    data = Json{{"session_type", 2}, {"title", "Team"}, {"members", std::move(members)}};
    // Settings are laid over the defaults last, so a test can add keys such as "member_count" or
    // replace the title.
    for (const auto& [key, value] : settings.items())
      data[key] = value;
    // The lambda keeps the address of this object, so a GroupChat must stay where it was built: a
    // copy or a move would go on answering from the old data.
    f.detail = [this](const QString&) -> std::optional<Json> { return data; };
  }
  // Opens the chat shown as a group and then forces a detail read, so the members and settings are
  // in place when it returns. Changes to data made after this need another refresh().
  chat::ChatController& open() {
    chat::ChatController& c = f.openAs(QStringLiteral("group"));
    refresh();
    return c;
  }
  // True says that the read came to its end, not that the server granted it: lostAccessCodes
  // expects true for a read that fails with code 500 as well.
  bool refresh(bool force = true) { return awaitDone(f.c->refreshGroupInfo(force)); }
  chat::ChatGroupDelegate& group() { return f.c->group(); }
};

} // namespace

class ChatGroupTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each test function and each data row. Just this one key gets a text, so the other
  // expected texts in this class are the bare keys. The placeholder is filled with the threshold:
  // 50 gives "at most 50".
  void init() {
    i18n::setTranslationTable({{QStringLiteral("chat_member_invite_threshold_reached"),
                                QStringLiteral("at most @count")}});
  }

  // Feeds the loose shapes a detail can have: padded ids and names, numbers and flags as strings,
  // an entry that is no object and one with a blank id. The expectations are the normalised forms.
  void theDetailBecomesMembersAndSettings() {
    GroupChat g(
        Json::array({member(" me ", 1, 2, {{"nickname", "Me"}, {"group_nickname", " Boss "}}),
                     member("u2", "1", 1, {{"is_speak_muted", "true"}}), member("a1", 2, 1),
                     Json("junk"), member("  ", 1, 1)}),
        Json{{"member_count", "3"},
             {"all_members_muted", 1},
             {"allow_member_invite", true},
             {"member_invite_threshold", 50}});
    chat::ChatController& c = g.open();
    // Five entries give three members: "me", "u2" and "a1". The plain string is dropped, and so is
    // the entry whose id has nothing left after trimming.
    QCOMPARE(c.members().size(), 3);
    QCOMPARE(c.memberCount(), 3);
    QVERIFY(c.allMembersMuted());
    QVERIFY(c.allowMemberInvite());
    QCOMPARE(c.memberInviteThreshold(), 50);
    // Member type 2 marks an agent; "u2" stays out although its type came as the string "1".
    QCOMPARE(c.agentMemberIds(), (QSet<QString>{"a1"}));
    // Found through the entry sent as " me ", so the id has to be trimmed before it is compared
    // with the signed-in user's; the nickname loses its spaces too.
    QCOMPARE(c.myGroupNickname(), QStringLiteral("Boss"));
    QCOMPARE(c.myRole(), 2);
    QVERIFY(c.findUserMember(QStringLiteral(" u2 ")));
    // The flag was sent as the string "true" and is stored as a real boolean. Comparing with
    // Json(true) would fail if the raw string had been kept.
    QCOMPARE(c.findUserMember(QStringLiteral("u2"))->at("is_speak_muted"), Json(true));
    QVERIFY(!c.findUserMember(QStringLiteral("a1"))); // an agent is not found as a user
    QVERIFY(c.findMember(QStringLiteral("a1"), 2));

    // No "members" key: the members go; an empty list replaces them by none.
    g.data.erase("members");
    QVERIFY(g.refresh());
    QVERIFY(c.members().isEmpty());
    QVERIFY(c.agentMemberIds().isEmpty());
    QVERIFY(c.memberDisplayNames().isEmpty());
    // The count is the detail's own "member_count", still "3" in the data, and not the length of
    // the member list, which is empty by now.
    QCOMPARE(c.memberCount(), 3);

    // A detail that says private turns the chat into one and clears the group.
    g.data = Json{{"session_type", 1}};
    QVERIFY(g.refresh());
    QCOMPARE(c.sessionType(), QStringLiteral("private"));
    QCOMPARE(c.memberCount(), 0);
    QVERIFY(!c.allMembersMuted());
    // Role 0 stands for having no role here; the roles used below run from 1 for a member through
    // 2 for an admin to 3 for the owner.
    QCOMPARE(c.myRole(), 0);
  }

  void visitorInformationComesWithTheFlag() {
    GroupChat g(Json::array());
    // Set before open(), so the very first read already carries the visitor. The chat is opened as
    // a group, yet the answer says private.
    g.data = Json{{"session_type", 1},
                  {"is_visitor", true},
                  {"visitor_info", {{"site_name", " Shop "}, {"visitor_name", "Eve"}}}};
    chat::ChatController& c = g.open();
    QVERIFY(c.bindableIsVisitor().value());
    QCOMPARE(c.visitorSiteName(), QStringLiteral("Shop"));
    // The visitor_info object stays in the answer and just the flag goes off. The name must still
    // become empty, which shows that the flag decides and not the presence of the information.
    g.data["is_visitor"] = false;
    QVERIFY(g.refresh());
    QVERIFY(!c.bindableIsVisitor().value());
    QCOMPARE(c.visitorName(), QString());
  }

  void nicknamesThatRepeatTheGroupTitleAreDropped_data() {
    QTest::addColumn<QStringList>("nicknames");
    QTest::addColumn<QStringList>("kept");
    // The title passed to the builder is " Team  A ", with a doubled inner space. "Team A " equals
    // it once both are normalised, and as two members carry that name, both nicknames are emptied.
    QTest::newRow("two members named as the group")
        << QStringList{"Team A ", "Team A "} << QStringList{"", ""};
    // A single member with the group's name keeps it, trimmed: the name has to be both equal to
    // the title and repeated before it is dropped.
    QTest::newRow("one member named as the group")
        << QStringList{"Team A "} << QStringList{"Team A"};
    // Repetition alone is no reason to drop a nickname either; two people may share a name that is
    // not the title.
    QTest::newRow("two Bobs") << QStringList{"Bob", "Bob"} << QStringList{"Bob", "Bob"};
    // The two spellings differ from each other as raw text, so the repeat is counted on the
    // normalised names.
    QTest::newRow("spacing differs") << QStringList{"Team  A", " Team A"} << QStringList{"", ""};
    QTest::newRow("blank") << QStringList{"  "} << QStringList{""};
  }
  // Calls the member builder directly with a list of normalised titles, so neither a controller
  // nor a connection is involved.
  void nicknamesThatRepeatTheGroupTitleAreDropped() {
    QFETCH(QStringList, nicknames);
    QFETCH(QStringList, kept);
    Json list = Json::array();
    // Ids run from 1 upwards, so the entries differ by id even where the nicknames are equal and
    // none can be taken for a duplicate of another.
    for (int i = 0; i < nicknames.size(); ++i)
      list.push_back(
          member(QString::number(i + 1), 1, 1, {{"nickname", nicknames[i].toStdString()}}));
    const QList<Json> members =
        chat::buildGroupMembers(list, {chat::normalizeMemberName(QStringLiteral(" Team  A "))});
    QStringList names;
    // at() throws on a missing key, so this also requires that a dropped nickname remains in the
    // entry as an empty string.
    for (const Json& m : members)
      names << QString::fromStdString(m.at("nickname").get<std::string>());
    QCOMPARE(names, kept);
  }

  void rolePredicates_data() {
    QTest::addColumn<int>("myRole");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("allowed");
    const QStringList none;
    QTest::newRow("owner, member")
        << 3 << "u2" << 1 << 1 << QStringList{"speak", "transfer", "remove", "make admin"};
    QTest::newRow("owner, admin") << 3 << "u2" << 1 << 2
                                  << QStringList{"speak", "transfer", "remove", "revoke admin"};
    // Ownership gives no power over another owner: not even speaking can be changed.
    QTest::newRow("owner, other owner") << 3 << "u2" << 1 << 3 << none;
    QTest::newRow("owner, self") << 3 << "me" << 1 << 3 << none;
    // An agent can be silenced or removed but can't become owner or admin, so the two role changes
    // are missing even for the owner.
    QTest::newRow("owner, agent") << 3 << "a1" << 2 << 1 << QStringList{"speak", "remove"};
    QTest::newRow("admin, member") << 2 << "u2" << 1 << 1 << QStringList{"speak", "remove"};
    QTest::newRow("admin, agent") << 2 << "a1" << 2 << 1 << QStringList{"speak", "remove"};
    // An admin acts on plain members and agents, and not on those of equal or higher role.
    QTest::newRow("admin, admin") << 2 << "u2" << 1 << 2 << none;
    QTest::newRow("admin, owner") << 2 << "u2" << 1 << 3 << none;
    QTest::newRow("admin, self") << 2 << "me" << 1 << 2 << none;
    // The one right a plain member has over another entry: taking out an agent of their own. It
    // rests on the agent's ownerId, not on the role; the next row has an agent owned by "u2" and
    // allows nothing.
    QTest::newRow("member, own agent") << 1 << "mine" << 2 << 1 << QStringList{"remove"};
    QTest::newRow("member, foreign agent") << 1 << "a1" << 2 << 1 << none;
    QTest::newRow("member, user") << 1 << "u2" << 1 << 1 << none;
    // My role 0 makes the test leave out my own entry, so the group's members do not include me.
    QTest::newRow("not a member") << 0 << "u2" << 1 << 1 << none;
  }
  void rolePredicates() {
    QFETCH(int, myRole);
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(int, role);
    QFETCH(QStringList, allowed);
    Json members = Json::array();
    if (myRole > 0) members.push_back(member(QStringLiteral("me"), 1, myRole));
    // In the "self" rows the entry under test is my own, which has just been added; a second one
    // would put the same person in the list twice.
    if (id != u"me") members.push_back(member(id, type, role));
    GroupChat g(members);
    // Registered before the chat is opened. The registry takes over the service, and the pointer
    // is kept to fill in the agents that the ownership check needs.
    auto* agents = g.f.h.registry.put(std::make_unique<agents::AgentService>());
    agents::Agent mine;
    mine.id = QStringLiteral("mine");
    mine.ownerId = QStringLiteral("me");
    agents::Agent foreign;
    foreign.id = QStringLiteral("a1");
    foreign.ownerId = QStringLiteral("u2");
    agents->agents = QList<agents::Agent>{mine, foreign};
    g.open();
    // Takes the entry from the controller instead of building one, so the predicates get a member
    // in the normalised form they meet in use.
    const std::optional<Json> m = g.f.c->findMember(id, type);
    QVERIFY(m);
    chat::ChatGroupDelegate& d = g.group();
    QStringList got;
    // These checks run in the same order as the names in the data rows; a check moved here needs
    // its name moved in every row.
    if (d.canSetMemberSpeaking(*m)) got << "speak";
    if (d.canTransferOwnerTo(*m)) got << "transfer";
    if (d.canRemoveMember(*m)) got << "remove";
    if (d.canMakeAdmin(*m)) got << "make admin";
    if (d.canRevokeAdmin(*m)) got << "revoke admin";
    QCOMPARE(got, allowed);
    // Leaving is for members and admins. The owner can't leave, and without an entry of my own
    // there is nothing to leave.
    QCOMPARE(d.canLeaveGroup(), myRole == 1 || myRole == 2);
    QCOMPARE(d.isOwner(), myRole == 3);
  }

  // The member row's menu: the entries the role allows, in menu order; an owner has no "leave".
  void memberMenuEntries_data() {
    QTest::addColumn<int>("myRole");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("extra"); // the member's other fields, as JSON
    QTest::addColumn<bool>("allMuted");
    QTest::addColumn<QStringList>("values");
    const QString plain = QStringLiteral("{\"role\":1}");
    // For a plain member the owner sees "promote", and for an admin "demote" in the same place;
    // the two exclude each other.
    QTest::newRow("owner, member")
        << 3 << "u2" << 1 << plain << false << QStringList{"transfer", "promote", "mute", "remove"};
    QTest::newRow("owner, admin") << 3 << "u2" << 1 << "{\"role\":2}" << false
                                  << QStringList{"transfer", "demote", "mute", "remove"};
    // A member muted personally gets "unmute" and no speaking exemption, although everyone is
    // muted.
    QTest::newRow("owner, muted member, all muted")
        << 3 << "u2" << 1 << "{\"role\":1,\"is_speak_muted\":true}" << true
        << QStringList{"transfer", "promote", "unmute", "remove"};
    // The exemption is offered only while all are muted: this member has it, so the entry takes it
    // back. The next row's member lacks it and gets "allow_speaking" instead.
    QTest::newRow("owner, allowed member, all muted")
        << 3 << "u2" << 1 << "{\"role\":1,\"can_speak_when_all_muted\":true}" << true
        << QStringList{"transfer", "promote", "mute", "remove_allow_speaking", "remove"};
    QTest::newRow("admin, member, all muted")
        << 2 << "u2" << 1 << plain << true << QStringList{"mute", "allow_speaking", "remove"};
    // The editable flag puts the two receive modes at the head of the menu. Transfer and promotion
    // are absent because the entry is an agent.
    QTest::newRow("owner, editable agent")
        << 3 << "a1" << 2 << "{\"role\":1,\"agent_receive_editable\":true}" << false
        << QStringList{"agent_receive_normal", "agent_receive_mention_only", "mute", "remove"};
    // The owner's own row is empty, since leaving is the one entry a person gets on their own row
    // and the owner can't leave.
    QTest::newRow("owner, self") << 3 << "me" << 1 << "{}" << false << QStringList{};
    QTest::newRow("admin, self") << 2 << "me" << 1 << "{}" << false << QStringList{"leave"};
    QTest::newRow("member, self") << 1 << "me" << 1 << "{}" << true << QStringList{"leave"};
    QTest::newRow("member, member") << 1 << "u2" << 1 << plain << true << QStringList{};
  }
  void memberMenuEntries() {
    QFETCH(int, myRole);
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(QString, extra);
    QFETCH(bool, allMuted);
    QFETCH(QStringList, values);
    const Json fields = Json::parse(extra.toStdString());
    Json members = Json::array({member(QStringLiteral("me"), 1, myRole)});
    // In the "self" rows my entry already exists and the extra fields go unused. For others the
    // role is read from the fields, 1 if absent, and the same fields are added as extras.
    if (id != u"me") members.push_back(member(id, type, fields.value("role", 1), fields));
    GroupChat g(members, Json{{"all_members_muted", allMuted}});
    chat::ChatController& c = g.open();
    const std::optional<Json> m = c.findMember(id, type);
    QVERIFY(m);
    QStringList got;
    for (const chat::GroupMemberMenuEntry& entry : chat::groupMemberMenuEntries(c, *m)) {
      got << entry.value;
      // Leaving is the entry marked as a warning; "remove" and "transfer" are not.
      QCOMPARE(entry.warning, entry.value == u"leave");
    }
    QCOMPARE(got, values);
  }

  void outsideAGroupNothingDependsOnTheRole() {
    GroupChat g(Json::array({member("me", 1, 3, {{"is_speak_muted", true}}), member("u2", 1, 1)}));
    chat::ChatController& c = g.open();
    QCOMPARE(g.group().myRole(), 3);
    // Changes the type without a new read, so the members stay in the controller, and the lookup
    // on the next line still finds "u2". What follows therefore tests the type check and not an
    // emptied list.
    c.setSessionType(QStringLiteral("private"));
    const Json other = *c.findUserMember(QStringLiteral("u2"));
    QCOMPARE(g.group().myRole(), 0);
    QVERIFY(!g.group().canSetMemberSpeaking(other));
    QVERIFY(!g.group().canRemoveMember(other));
    QVERIFY(!g.group().canInviteMembers());
    // The agent is not in the member list; the entry is passed straight in with the editable flag
    // set, so the refusal can't come from a missing flag.
    QVERIFY(!g.group().canEditAgentReceive(member("a1", 2, 1, {{"agent_receive_editable", true}})));
    QCOMPARE(c.speakBlockReason(), QString());
  }

  void inviteRules_data() {
    QTest::addColumn<int>("myRole");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("canInvite");
    QTest::addColumn<QString>("blocked");
    // The threshold is the last count at which inviting works: 50 of 50 is allowed and 51 is not.
    QTest::newRow("at the threshold") << 1 << true << 50 << 50 << true << "";
    QTest::newRow("over the threshold") << 1 << true << 50 << 51 << false << "at most 50";
    // A threshold of 0 stops a plain member without giving a reason, so the caller gets false
    // together with an empty text and must cope with both.
    QTest::newRow("threshold 0") << 1 << true << 0 << 3 << false << "";
    QTest::newRow("invites off") << 1 << false << 50 << 3 << false << "chat_member_invite_disabled";
    // Admins and the owner pass both limits: invites are off, the threshold is 0 and the count 99,
    // and inviting is still allowed.
    QTest::newRow("admin, invites off") << 2 << false << 0 << 99 << true << "";
    QTest::newRow("owner") << 3 << false << 0 << 99 << true << "";
  }
  void inviteRules() {
    QFETCH(int, myRole);
    QFETCH(bool, allow);
    QFETCH(int, threshold);
    QFETCH(int, count);
    // The list holds a single entry while member_count says up to 99; the rule goes by the stated
    // count, so no long list is needed.
    GroupChat g(Json::array({member("me", 1, myRole)}), Json{{"allow_member_invite", allow},
                                                             {"member_invite_threshold", threshold},
                                                             {"member_count", count}});
    g.open();
    QTEST(g.group().canInviteMembers(), "canInvite");
    QTEST(g.group().inviteBlockedText(), "blocked");
  }

  void addMembersErrors_data() {
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("threshold") << 50 << true << qint64(40032) << "x"
                               << "at most 50";
    // With threshold 0 there is no number to put in the text, so the server's own message is used,
    // trimmed from " full " to "full".
    QTest::newRow("threshold 0 falls through") << 0 << true << qint64(40032) << " full "
                                               << "full";
    QTest::newRow("disabled") << 50 << true << qint64(40031) << "x"
                              << "chat_member_invite_disabled";
    QTest::newRow("target rejects") << 50 << true << qint64(40033) << "x"
                                    << "chat_target_group_invite_rejected";
    // Invites are switched off locally, and that reason comes before the server's message "x",
    // even for a code that has no text of its own.
    QTest::newRow("blocked text first") << 50 << false << qint64(500) << "x"
                                        << "chat_member_invite_disabled";
    // The message is blank after trimming, so the general failure text steps in.
    QTest::newRow("no message") << 50 << true << qint64(500) << " "
                                << "chat_add_members_failed";
  }
  void addMembersErrors() {
    QFETCH(int, threshold);
    QFETCH(bool, allow);
    QFETCH(qint64, code);
    QFETCH(QString, message);
    // The count stays at 3, well under 50, so the threshold can't block by itself; the local block
    // comes from the allow flag alone.
    GroupChat g(Json::array({member("me", 1, 1)}), Json{{"allow_member_invite", allow},
                                                        {"member_invite_threshold", threshold},
                                                        {"member_count", 3}});
    g.open();
    QTEST(g.group().addMembersErrorText(code, message), "text");
  }

  void speakBlockReason_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("exempt");
    QTest::addColumn<bool>("allMuted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("member") << 1 << false << false << false << "";
    QTest::newRow("muted member") << 1 << true << false << false
                                  << "chat_send_blocked_member_muted";
    QTest::newRow("muted admin") << 2 << true << false << false << "chat_send_blocked_member_muted";
    // Both reasons hold at once and the personal mute is the one reported. A role frees nobody
    // from a personal mute, the owner included.
    QTest::newRow("muted owner") << 3 << true << false << true << "chat_send_blocked_member_muted";
    QTest::newRow("all muted, member")
        << 1 << false << false << true << "chat_send_blocked_all_members_muted";
    // The exemption lifts the mute on everyone for this member, and the two rows below show that
    // an admin and the owner need no exemption.
    QTest::newRow("all muted, exempt member") << 1 << false << true << true << "";
    QTest::newRow("all muted, admin") << 2 << false << false << true << "";
    QTest::newRow("all muted, owner") << 3 << false << false << true << "";
  }
  void speakBlockReason() {
    QFETCH(int, role);
    QFETCH(bool, muted);
    QFETCH(bool, exempt);
    QFETCH(bool, allMuted);
    GroupChat g(
        Json::array({member("me", 1, role,
                            {{"is_speak_muted", muted}, {"can_speak_when_all_muted", exempt}})}),
        Json{{"all_members_muted", allMuted}});
    chat::ChatController& c = g.open();
    QTEST(c.speakBlockReason(), "reason");
    // A refused send keeps the text and says why.
    ToastCapture toasts;
    g.f.type(QStringLiteral("hello"));
    // The submit must succeed exactly when there is no reason, so one line covers the allowed rows
    // and the refused ones.
    QCOMPARE(c.submitComposer(), c.speakBlockReason().isEmpty());
    if (!c.speakBlockReason().isEmpty()) {
      QCOMPARE(c.composerText().text(), QStringLiteral("hello"));
      QCOMPARE(toasts.size(), 1);
      // A captured toast is its text followed by a flag, which is true for a refused send and
      // false for the removal notice further down.
      QCOMPARE(toasts[0], (QVariantList{c.speakBlockReason(), true}));
    }
  }

  void aUserWithoutAMemberEntryMaySpeak() {
    GroupChat g(Json::array({member("u2", 1, 1)}), Json{{"all_members_muted", true}});
    chat::ChatController& c = g.open();
    QCOMPARE(c.speakBlockReason(), QString());
  }

  // Both the revision reaction and a refresh that answers 4003 see the removal: one toast.
  void theRemovalRunsOnce() {
    GroupChat g(Json::array({member("me", 1, 1)}));
    chat::ChatController& c = g.open();
    // The tests that expect a recorded revocation to take effect call this after open() and before
    // recording it. The ones that go by the detail's error code do without it.
    g.f.h.clock->advance(0);
    ToastCapture toasts;
    g.f.h.im->recordSessionRevocation(QStringLiteral("s1"), QStringLiteral("removed"));
    // The reaction comes through the event loop and not inside the call above, so the count is
    // polled.
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("chat_removed_from_group"), false}));
    QVERIFY(c.members().isEmpty());
    // The second road to the same removal: a forced read refused with 4003. A third signal
    // follows, and neither may add a toast.
    g.f.detailCode = 4003;
    QVERIFY(g.refresh(true));
    g.f.h.im->recordSessionRevocation(QStringLiteral("s1"), QStringLiteral("removed"));
    // A toast that must not come can't be waited for, so a late one gets 50 ms to show up before
    // the count is checked.
    QTest::qWait(50);
    QCOMPARE(toasts.size(), 1);
  }

  // A detail read on its way when the removal lands answers with the members as they were: the
  // chat still shows none.
  void aReadAnsweredAfterTheRemovalShowsNoMembers() {
    GroupChat g(Json::array({member("me", 1, 1), member("u2", 1, 1)}));
    chat::ChatController& c = g.open();
    g.f.h.clock->advance(0);
    QCOMPARE(c.members().size(), 2);
    ToastCapture toasts;
    bool removed = false;
    g.f.detail = [&g, &removed](const QString&) -> std::optional<Json> {
      // exchange() hands back the old value, so the revocation is recorded during the first read
      // only; later reads just answer.
      if (!std::exchange(removed, true))
        g.f.h.im->recordSessionRevocation(QStringLiteral("s1"), QStringLiteral("removed"));
      // The answer still lists both members, as if read before the removal. Applying it would
      // bring them back into the chat.
      return g.data;
    };
    QVERIFY(g.refresh(true));
    // Makes sure that the detail was really asked for; without that, the revocation would not have
    // happened and the test would prove nothing.
    QVERIFY(removed);
    QTRY_COMPARE(toasts.size(), 1);
    QVERIFY(c.members().isEmpty());
    QCOMPARE(c.memberCount(), 0);
  }

  void removalText_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("banned") << "group_banned"
                            << "chat_group_banned";
    QTest::newRow("removed") << "removed"
                             << "chat_removed_from_group";
    // The reason is compared with its case, so "Group_Banned" is not the ban and gets the general
    // removal text.
    QTest::newRow("banned, other case") << "Group_Banned"
                                        << "chat_removed_from_group";
  }
  void removalText() {
    QFETCH(QString, reason);
    GroupChat g(Json::array({member("me", 1, 1)}));
    g.open();
    g.f.h.clock->advance(0);
    ToastCapture toasts;
    g.f.h.im->recordSessionRevocation(QStringLiteral("s1"), reason);
    QTRY_COMPARE(toasts.size(), 1);
    QTEST(toasts[0][0].toString(), "text");
  }

  // A revocation recorded before the chat became ready is not acted on.
  void anEarlierRemovalIsNotActedOn() {
    GroupChat g(Json::array({member("me", 1, 1)}));
    // Recorded before open(), unlike in the other removal tests, where the chat is already open.
    g.f.h.im->recordSessionRevocation(QStringLiteral("s1"), QStringLiteral("removed"));
    ToastCapture toasts;
    chat::ChatController& c = g.open();
    g.f.h.clock->advance(0);
    QTest::qWait(20);
    QCOMPARE(toasts.size(), 0);
    // Not only is the toast missing: the member list has to survive too, so the early removal left
    // no trace.
    QCOMPARE(c.members().size(), 1);
  }

  void lostAccessCodes_data() {
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("toasts");
    QTest::newRow("group, 4003") << "group" << qint64(4003) << 1;
    QTest::newRow("group, 4004") << "group" << qint64(4004) << 1;
    QTest::newRow("group, other failure") << "group" << qint64(500) << 0;
    // A forced read of a chat shown as private takes the answer like any other.
    QTest::newRow("private, 4003") << "private" << qint64(4003) << 0;
  }
  void lostAccessCodes() {
    QFETCH(QString, shownAs);
    QFETCH(qint64, code);
    GroupChat g(Json::array({member("me", 1, 1)}));
    // Opens through the fixture and not through open(), which would always show a group and read
    // the detail once with success.
    g.f.openAs(shownAs);
    ToastCapture toasts;
    g.f.detailCode = code;
    QVERIFY(g.refresh(true));
    // QTEST compares with the column's own type, an int, hence the cast of the size.
    QTEST(int(toasts.size()), "toasts");
  }

  void theRemovalLeavesTheChat_data() {
    QTest::addColumn<QStringList>("stack");
    QTest::addColumn<QString>("after");
    // The chat lies on top of home and is popped. In the next row nothing lies below it, so home
    // has to be opened in its place.
    QTest::newRow("opened from home") << QStringList{"/home", "/chat"} << "/home";
    QTest::newRow("nothing to pop") << QStringList{"/chat"} << "/home";
    // The chat page is not on the stack, so the user is already elsewhere; the removal must not
    // pull them from the contacts tab to "/home".
    QTest::newRow("already on a home tab") << QStringList{"/home/contacts"} << "/home/contacts";
  }
  void theRemovalLeavesTheChat() {
    QFETCH(QStringList, stack);
    core::ServiceRegistry registry;
    QList<core::RouteDefinition> table;
    for (const char* name : {"/home", "/home/contacts", "/chat"}) {
      core::RouteDefinition route;
      route.name = QString::fromLatin1(name);
      table.append(route);
    }
    core::Router router(registry, table);
    // The chat reaches the router through this global root. It points to a local object, so it is
    // set back to null at the end, before the router goes out of scope.
    core::Router::setRoot(&router);
    for (const QString& name : stack)
      router.toNamed(name);
    {
      // The inner block destroys the chat while the router is still the root, so nothing in the
      // chat outlives the router it navigates with.
      GroupChat g(Json::array({member("me", 1, 1)}));
      g.open();
      g.f.detailCode = 4003;
      QVERIFY(g.refresh(true));
      QTEST(router.currentRouteName(), "after");
    }
    core::Router::setRoot(nullptr);
  }
};

YORB_TEST(ChatGroupTest)
#include "ChatGroupTest.moc"
