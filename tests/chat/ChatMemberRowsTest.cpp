// What the members panel and the invite sheet show: each row's subtitle, badges and whether it
// has a menu, the member menu's items in the cases that depend on several flags, the search by
// display or user name, and the friends and agents the invite sheet offers.
#include "ChatTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatMemberRows.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// A null type leaves the "member_type" key out altogether, which is how an entry without a type is
// made. Extras are written last and replace a base field of the same name.
Json member(const char* id, Json type, int role, Json extra = Json::object()) {
  Json m{{"member_id", id}, {"role", role}};
  if (!type.is_null()) m["member_type"] = type;
  for (const auto& [key, value] : extra.items())
    m[key] = value;
  return m;
}

contacts::Friend person(const char* id, const char* username, const char* nickname) {
  contacts::Friend f;
  f.userId = QString::fromLatin1(id);
  f.username = QString::fromLatin1(username);
  f.nickname = QString::fromLatin1(nickname);
  return f;
}

// Owned by "me" unless the caller changes ownerId afterwards, and able to do text unless another
// capability is named.
agents::Agent agent(const char* id, const char* name, const char* media = "text") {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromLatin1(name);
  a.ownerId = QStringLiteral("me");
  a.mediaCapability = QString::fromLatin1(media);
  return a;
}

// A group chat of "me" with the given members, friends bob and carol, and own agents.
struct Group {
  ChatFixture f;
  Json data;
  // Both services belong to the fixture's registry, which receives them in the constructor; these
  // pointers are for access and own nothing.
  contacts::FriendService* friends = nullptr;
  agents::AgentService* agents = nullptr;

  // Leaves a chat that is open and has read its detail once. The services are filled before
  // openAs(), so names, friends and agents are there when the members arrive.
  Group(int myRole, Json others, bool allMuted = false) {
    [&] { QVERIFY(f.h.connectAndAuthenticate()); }();
    auth::AuthUser me;
    me.id = QStringLiteral("me");
    f.user = me;
    // My own entry comes first and is added here, so the others must not contain "me", and member
    // counts include one more than a test passes in.
    Json members = Json::array({member("me", 1, myRole)});
    for (const Json& m : others)
      members.push_back(m);
    data = Json{{"session_type", 2},
                {"title", "Team"},
                {"all_members_muted", allMuted},
                {"members", members}};
    // Holds the address of this object, so a Group must not be copied or moved.
    f.detail = [this](const QString&) -> std::optional<Json> { return data; };
    friends = f.h.registry.put(std::make_unique<contacts::FriendService>());
    friends->friends.replaceAll(
        {person("bob", "bobby", "Bob"), person("carol", "carol_c", "Carol")});
    agents = f.h.registry.put(std::make_unique<agents::AgentService>());
    // The three own agents differ in what the invite sheet needs: "a2" has voice as its
    // capability, the other two have text.
    agents->agents = QList<agents::Agent>{agent("a1", "Writer"), agent("a2", "Caller", "voice"),
                                          agent("a3", "Helper")};
    // Owned by someone else and kept in the separate shared list, to show that sharing alone does
    // not make an agent a candidate.
    agents::Agent shared = agent("s1", "Shared");
    shared.ownerId = QStringLiteral("else");
    agents->sharedAgents = QList<agents::Agent>{shared};
    f.openAs(QStringLiteral("group"));
    [&] { QVERIFY(awaitDone(f.c->refreshGroupInfo(true))); }();
  }
  chat::ChatController& c() { return *f.c; }
  // The optional is dereferenced unchecked, so the id has to be a member of exactly this type; for
  // an agent pass 2.
  Json find(const char* id, qint64 type = 1) const { return *f.c->findMember(id, type); }
  QStringList menu(const char* id, qint64 type = 1) const {
    QStringList values;
    for (const chat::GroupMemberMenuEntry& e : chat::groupMemberMenuEntries(*f.c, find(id, type)))
      values << e.value;
    return values;
  }
};

} // namespace

class ChatMemberRowsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // With an empty table each text is its key, so the subtitles below spell out which keys are used
  // and in what order.
  void init() { i18n::setTranslationTable({}); }

  void rowReadsTheMember_data() {
    QTest::addColumn<int>("myRole");
    QTest::addColumn<bool>("allMuted");
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("hasMenu");
    const auto row = [](const char* name, int myRole, bool allMuted, const char* json, int type,
                        const char* subtitle, const char* role, bool hasMenu) {
      // Read as UTF-8 because the subtitles contain a middle dot; a Latin-1 conversion would split
      // it into two characters.
      QTest::newRow(name) << myRole << allMuted << QString::fromUtf8(json) << type
                          << QString::fromUtf8(subtitle) << QString::fromUtf8(role) << hasMenu;
    };
    // Without a member type the row reads as a person, but no user-only action is offered.
    row("no type", 1, false, "{\"member_id\":\"bob\",\"role\":1}", 0, "@bobby", "", false);
    // The editable flag arrives as the string "1", and the mode number 2 is shown as mention only.
    // An agent's subtitle starts with the AI label instead of a user name.
    row("legacy mode 2 reads as mentions", 1, false,
        "{\"member_id\":\"a1\",\"member_type\":2,\"role\":1,\"agent_receive_mode\":2,"
        "\"agent_receive_editable\":\"1\"}",
        2, "nav_ai · chat_agent_receive_label: chat_agent_receive_mode_mention_only", "", true);
    // Muted and exempt at once: the personal mute is stronger, so the exemption badge is left out.
    row("muted, shown as muted only", 2, true,
        "{\"member_id\":\"bob\",\"member_type\":1,\"role\":1,\"is_speak_muted\":true,"
        "\"can_speak_when_all_muted\":true}",
        1, "@bobby · chat_group_member_muted_badge", "", true);
    row("whitelisted while all muted", 2, true,
        "{\"member_id\":\"bob\",\"member_type\":1,\"role\":1,\"can_speak_when_all_muted\":1}", 1,
        "@bobby · chat_group_member_whitelisted_badge", "", true);
    // The same member as in the row above, with the mute on everyone lifted: the stored exemption
    // has no effect then and is not shown.
    row("whitelist badge only while all muted", 2, false,
        "{\"member_id\":\"bob\",\"member_type\":1,\"role\":1,\"can_speak_when_all_muted\":1}", 1,
        "@bobby", "", true);
    // "zed" is not among the friends, so no user name is known and the nickname takes its place
    // behind the "@".
    row("a stranger without user name shows the display name", 1, false,
        "{\"member_id\":\"zed\",\"member_type\":1,\"role\":3,\"nickname\":\"Zed\"}", 1, "@Zed",
        "chat_member_role_owner", false);
    row("an admin above an admin has no menu", 2, false,
        "{\"member_id\":\"bob\",\"member_type\":1,\"role\":2}", 1, "@bobby",
        "chat_member_role_admin", false);
  }
  void rowReadsTheMember() {
    QFETCH(int, myRole);
    QFETCH(bool, allMuted);
    QFETCH(QString, json);
    QFETCH(int, type);
    QFETCH(QString, subtitle);
    QFETCH(QString, role);
    QFETCH(bool, hasMenu);
    const Json m = Json::parse(json.toStdString());
    // The parsed entry goes through the detail read like a real one, so the row is built from the
    // normalised member and not from this JSON.
    Group g(myRole, Json::array({m}), allMuted);
    const QString id = QString::fromStdString(m.at("member_id").get<std::string>());
    // The row without a member type is looked up with type 0, which is where the controller files
    // such an entry.
    const chat::ChatMemberRowView row =
        chat::memberRowView(g.c(), *g.c().findMember(id, type == 2 ? 2 : type));
    QCOMPARE(row.subtitle, subtitle);
    QCOMPARE(row.roleLabelKey, role);
    QCOMPARE(row.hasMenu, hasMenu);
    QCOMPARE(row.agent, type == 2);
  }

  // The items that depend on several flags at once, as an admin while all members are muted.
  void whitelistItemsFollowTheSpeakingState() {
    // Three members in three speaking states under one mute for all: exempt, personally muted, and
    // neither.
    Group g(2,
            Json::array({member("bob", 1, 1, {{"can_speak_when_all_muted", true}}),
                         member("carol", 1, 1, {{"is_speak_muted", true}}), member("dave", 1, 1)}),
            true);
    QCOMPARE(g.menu("bob"), (QStringList{"mute", "remove_allow_speaking", "remove"}));
    // No exemption entry for carol: the personal mute has to be lifted first, and only then would
    // "allow_speaking" have a meaning.
    QCOMPARE(g.menu("carol"), (QStringList{"unmute", "remove"}));
    QCOMPARE(g.menu("dave"), (QStringList{"mute", "allow_speaking", "remove"}));
    // My own row: leave, for a member or an admin, never for the owner.
    QCOMPARE(g.menu("me"), QStringList{"leave"});
    // A second group with me as owner and nobody muted, so bob's menu gains the two role entries
    // and loses those about the exemption.
    Group owner(3, Json::array({member("bob", 1, 1)}));
    QVERIFY(!owner.menu("me").contains(QStringLiteral("leave")));
    QCOMPARE(owner.menu("bob"), (QStringList{"transfer", "promote", "mute", "remove"}));
  }

  void searchFindsByDisplayOrUserName() {
    // Carol's nickname in the group is "Cee" while her user name stays "carol_c", so a hit shows
    // which of the two names was searched.
    Group g(1, Json::array({member("bob", 1, 1), member("carol", 1, 1, {{"nickname", "Cee"}})}));
    const auto ids = [&g](const QString& query) {
      QStringList found;
      for (const Json& m : chat::membersMatching(g.c(), query))
        found << QString::fromStdString(m.at("member_id").get<std::string>());
      return found;
    };
    // An empty query filters nothing: bob, carol and my own entry.
    QCOMPARE(ids(QString()).size(), 3);
    // Spaces around the query are cut and case is ignored: " CAROL_ " becomes "carol_", which is
    // part of "carol_c".
    QCOMPARE(ids(QStringLiteral(" CAROL_ ")), QStringList{"carol"}); // the user name only
    QCOMPARE(ids(QStringLiteral("cee")), QStringList{"carol"});
    QVERIFY(ids(QStringLiteral("nobody")).isEmpty());
  }

  // Members, voice agents and shared agents are not offered; the query filters both lists.
  void inviteOffersOwnAgentsAndFriendsNotYetIn() {
    Group g(2, Json::array({member("bob", 1, 1), member("a1", 2, 1)}));
    const auto agentIds = [&g](const QString& q) {
      QStringList ids;
      for (const agents::Agent& a : chat::inviteAgentCandidates(g.c(), q))
        ids << a.id;
      return ids;
    };
    const auto friendIds = [&g](const QString& q) {
      QStringList ids;
      for (const contacts::Friend& f : chat::inviteFriendCandidates(g.c(), q))
        ids << f.userId;
      return ids;
    };
    // Of the four agents "a1" is already a member, "a2" is a voice agent and "s1" is shared, which
    // leaves "a3".
    QCOMPARE(agentIds({}), QStringList{"a3"});
    QCOMPARE(friendIds({}), QStringList{"carol"});
    QCOMPARE(friendIds(QStringLiteral("CAROL_")), QStringList{"carol"});
    // Bob matches the query but is in the group already; searching narrows the candidates and does
    // not bring back an excluded one. The same goes for "writer", the name of "a1".
    QVERIFY(friendIds(QStringLiteral("bob")).isEmpty());
    QVERIFY(agentIds(QStringLiteral("writer")).isEmpty());
    QCOMPARE(agentIds(QStringLiteral("help")), QStringList{"a3"});
  }
};

YORB_TEST(ChatMemberRowsTest)
#include "ChatMemberRowsTest.moc"
