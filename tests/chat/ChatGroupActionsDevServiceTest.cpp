// The group actions of the open chat, driven through the chat controller against the local
// service: as the owner the user sets a nickname, mutes everybody and lets one member speak,
// turns invitations off, makes a member admin and back, mutes a member, removes one, adds a
// friend and an agent, hands the group over and leaves; a plain member is offered only his own
// actions and an invitation past the member threshold names the threshold.
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/routes/Router.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using Json = nlohmann::json;

namespace {

Json person(const char* id, int role) {
  return Json{{"member_id", id}, {"member_type", 1}, {"role", role}, {"nickname", id}};
}

// "Team": alice (1001), bob (1002), the agent a_writer; `aliceRole` is alice's role, bob is the
// owner when alice is not. Both hold the group.
QByteArray teamSeed(int aliceRole, qint64 threshold = 50) {
  const Json team{
      {"session_id", "s_team"},
      {"type", "group"},
      {"title", "Team"},
      {"updated_at", 1766200000000},
      {"allow_member_invite", true},
      {"member_invite_threshold", threshold},
      {"members", Json::array({person("1001", aliceRole), person("1002", aliceRole == 3 ? 1 : 3),
                               Json{{"member_id", "a_writer"},
                                    {"member_type", 2},
                                    {"role", 1},
                                    {"nickname", "Writer"}}})}};
  Json doc = Json::parse(DevService::seedWithSession(team).toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1002") account["sessions"].push_back(team);
  return QByteArray::fromStdString(doc.dump());
}

// Confirms every question and types the given nickname; records the questions.
struct Answers {
  QStringList asked;
  QString nickname;
  chat::ChatGroupPrompts prompts() {
    chat::ChatGroupPrompts p;
    p.confirm = [this](chat::ChatGroupPrompts::Confirm q) -> core::Task<bool> {
      asked << q.message;
      co_return true;
    };
    p.textInput =
        [this](chat::ChatGroupPrompts::TextInput q) -> core::Task<std::optional<QString>> {
      asked << q.title + QStringLiteral(" max ") + QString::number(q.maxLength);
      co_return nickname;
    };
    return p;
  }
};

} // namespace

class ChatGroupActionsDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  im::ImService* im_ = nullptr;
  core::RouteInstance route_;
  richtext::ChatMarkdownPipeline markdown_{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  std::unique_ptr<chat::ChatController> c_;

  bool until(const std::function<bool()>& done) { return chat_.runUntil(done); }
  // Runs the task to its end with the chat's clock going (the detail reads pause on it).
  template <class T> std::optional<T> run(core::Task<T> task) {
    if (!until([&] { return task.isFinished(); })) return std::nullopt;
    return task.result();
  }
  bool runDone(core::Task<void> task) {
    return until([&] { return task.isFinished(); });
  }
  bool start(const QByteArray& seed) {
    if (!chat_.start(seed)) return false;
    chat_.addSessionService();
    im_ = chat_.putChatService();
    return chat_.signInAndConnect() &&
           until([&] { return im_->findSession(QStringLiteral("s_team")).has_value(); });
  }
  chat::ChatController& openTeam() {
    route_.name = route_.path = QStringLiteral("/chat");
    route_.arguments = QVariantMap{{"session_id", "s_team"}, {"title", "Team"}, {"type", "group"}};
    chat::ChatController::Environment env;
    env.registry = chat_.registry.get();
    env.chatService = im_;
    env.route = &route_;
    env.markdown = &markdown_;
    c_ = std::make_unique<chat::ChatController>(std::move(env));
    c_->onInit();
    c_->onReady();
    chat_.clock->advance(0);
    [&] { QVERIFY(until([&] { return c_->members().size() == 3; })); }();
    return *c_;
  }
  Json member(const char* id, qint64 type = 1) const { return *c_->findMember(id, type); }
  QStringList menuOf(const char* id, qint64 type = 1) const {
    QStringList values;
    for (const chat::GroupMemberMenuEntry& e : chat::groupMemberMenuEntries(*c_, member(id, type)))
      values << e.value;
    return values;
  }
  Json lastBody(const QString& path) const {
    const Json requests = chat_.service->requests(path);
    return requests.empty() ? Json() : requests.back()["body"];
  }
  bool action(const char* value, const char* id, Answers& answers, qint64 type = 1) {
    return runDone(chat::runGroupMemberAction(*c_, QString::fromLatin1(value), member(id, type),
                                              QString::fromLatin1(id), answers.prompts(), {}));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }
  void init() { i18n::setTranslationTable({}); }
  void cleanup() {
    if (c_ && !c_->isClosed()) c_->onClose();
    c_.reset();
    chat_.stop();
    im_ = nullptr;
  }

  void theOwnerRunsTheGroup() {
    QVERIFY2(start(teamSeed(3)), qPrintable(chat_.error()));
    chat::ChatController& c = openTeam();
    QCOMPARE(c.myRole(), 3);
    Answers answers;
    ToastCapture toasts;

    // The own nickname goes as typed; the member list shows it trimmed.
    answers.nickname = QStringLiteral("  Al  ");
    QVERIFY(runDone(chat::runSetMyGroupNickname(c, answers.prompts())));
    QCOMPARE(lastBody("/sessions/members/nickname")["nickname"], Json("  Al  "));
    QCOMPARE(c.myGroupNickname(), QStringLiteral("Al"));
    QCOMPARE(answers.asked.last(), QStringLiteral("chat_set_group_nickname max 255"));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_group_nickname_set_success"), false}));

    // Everybody muted; then bob may speak all the same.
    QCOMPARE(run(chat::saveGroupRuntimeSettings(c, true, true, {})), std::optional<bool>(true));
    QVERIFY(c.allMembersMuted());
    QVERIFY(chat_.service->requests("/sessions/members/invite_setting").empty());
    QVERIFY(menuOf("1002").contains(QStringLiteral("allow_speaking")));
    QVERIFY(action("allow_speaking", "1002", answers));
    QVERIFY(json::toBoolLoose(member("1002")["can_speak_when_all_muted"]));
    QVERIFY(!lastBody("/sessions/members/speaking").contains("is_speak_muted"));
    QVERIFY(menuOf("1002").contains(QStringLiteral("remove_allow_speaking")));

    // Invitations off: only the changed setting is sent; unchanged settings send nothing.
    QCOMPARE(run(chat::saveGroupRuntimeSettings(c, true, false, {})), std::optional<bool>(true));
    QVERIFY(!c.allowMemberInvite());
    QCOMPARE(chat_.service->requests("/sessions/speaking/all_muted").size(), std::size_t(1));
    QCOMPARE(run(chat::saveGroupRuntimeSettings(c, true, false, {})), std::optional<bool>(true));
    QCOMPARE(chat_.service->requests("/sessions/members/invite_setting").size(), std::size_t(1));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_group_runtime_settings_saved"), false}));

    // Admin and back.
    QVERIFY(action("promote", "1002", answers));
    QCOMPARE(json::toIntLoose(member("1002")["role"]), 2);
    QVERIFY(menuOf("1002").contains(QStringLiteral("demote")));
    QVERIFY(action("demote", "1002", answers));
    QCOMPARE(json::toIntLoose(member("1002")["role"]), 1);
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_member_role_updated"), false}));

    // A member muted on his own.
    QVERIFY(action("mute", "1002", answers));
    QVERIFY(json::toBoolLoose(member("1002")["is_speak_muted"]));
    QVERIFY(menuOf("1002").contains(QStringLiteral("unmute")));

    // The agent removed, after the question naming it.
    QVERIFY(action("remove", "a_writer", answers, 2));
    QCOMPARE(answers.asked.last(), QStringLiteral("chat_remove_member_confirm"));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_member_removed"), false}));
    QVERIFY(until([&] { return !c.findMember("a_writer", 2).has_value(); }));

    // A friend and an agent join; an id chosen twice goes once, as a person.
    const auto added = run(chat::confirmAddMembers(c, {"1003", " "}, {"a_notes", "1003"}, {}));
    QCOMPARE(added, std::optional<bool>(true));
    QCOMPARE(lastBody("/sessions/members/add"),
             (Json{{"session_id", "s_team"},
                   {"member_ids", Json::array({"1003", "a_notes"})},
                   {"member_types", Json::array({1, 2})}}));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_add_members_success"), false}));
    QVERIFY(until([&] { return c.members().size() == 4; }));

    // Bob owns the group now; the user is an admin and may leave.
    QVERIFY(action("transfer", "1002", answers));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_owner_transferred"), false}));
    QCOMPARE(c.myRole(), 2);
    QCOMPARE(menuOf("1001"), QStringList{"leave"});

    const qsizetype before = toasts.size();
    QVERIFY(action("leave", "1001", answers));
    QVERIFY(c.removedFromGroup());
    QCOMPARE(toasts[before], (QVariantList{QStringLiteral("chat_left_group"), false}));
    QVERIFY(until([&] { return !im_->findSession(QStringLiteral("s_team")).has_value(); }));
    // The service's later word on the group shows no removal notice.
    core::Task<void> again = c.refreshGroupInfo(true);
    QVERIFY(runDone(std::move(again)));
    for (qsizetype i = before; i < toasts.size(); ++i)
      QVERIFY(toasts[i][0].toString() != u"chat_removed_from_group");
  }

  void aPlainMemberIsOfferedHisOwnActions() {
    QVERIFY2(start(teamSeed(1, 3)), qPrintable(chat_.error()));
    chat::ChatController& c = openTeam();
    QCOMPARE(c.myRole(), 1);
    QVERIFY(menuOf("1002").isEmpty());
    QVERIFY(menuOf("a_writer", 2).isEmpty());
    QCOMPARE(menuOf("1001"), QStringList{"leave"});
    // Refused before any request.
    QCOMPARE(run(c.setAllMembersMuted(true)), std::optional<bool>(false));
    QCOMPARE(run(c.transferOwner(member("1002"))), std::optional<bool>(false));
    QVERIFY(chat_.service->requests("/sessions/speaking/all_muted").empty());
    QVERIFY(chat_.service->requests("/sessions/owner/transfer").empty());
    // Three members and a threshold of three: the service refuses, and the text names it.
    ToastCapture toasts;
    i18n::setTranslationTable({{QStringLiteral("chat_member_invite_threshold_reached"),
                                QStringLiteral("at most @count")}});
    QCOMPARE(run(chat::confirmAddMembers(c, {"1003"}, {}, {})), std::optional<bool>(false));
    QCOMPARE(chat_.service->requests("/sessions/members/add").size(), std::size_t(1));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("at most 3"), true}));
  }

  void aFailedMuteSendsNoInviteChange() {
    QVERIFY2(start(teamSeed(3)), qPrintable(chat_.error()));
    chat::ChatController& c = openTeam();
    ToastCapture toasts;
    QVERIFY(chat_.service->failNext("/sessions/speaking/all_muted",
                                    Json{{"status", 500}, {"body", ""}}));
    QCOMPARE(run(chat::saveGroupRuntimeSettings(c, true, false, {})), std::optional<bool>(false));
    QVERIFY(chat_.service->requests("/sessions/members/invite_setting").empty());
    QVERIFY(c.allowMemberInvite());
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_group_runtime_settings_save_failed"), true}));
    // A removal the service confirms with nothing removed is a failure.
    QVERIFY(chat_.service->failNext(
        "/sessions/members/remove",
        Json{{"status", 200}, {"body", "{\"code\":0,\"data\":{\"removed_count\":0}}"}}));
    Answers answers;
    QVERIFY(action("remove", "1002", answers));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_member_action_failed"), true}));
  }
};

YORB_TEST(ChatGroupActionsDevServiceTest)
#include "ChatGroupActionsDevServiceTest.moc"
