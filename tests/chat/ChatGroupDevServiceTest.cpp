// A group chat against the local service stand-in: the detail's members, roles and settings reach
// the controller; a mute set on the service (told on the socket) refuses the next send with its
// text; removing the user shows the removal toast once and forgets the group.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatController.h"
#include "chat/ChatGroupDelegate.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "im/sessions/SessionService.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The id doubles as the nickname. Members are seeded unmuted unless the third argument says
// otherwise, so a mute seen in a test comes from a later control request.
Json person(const char* id, int role, bool muted = false) {
  return Json{{"member_id", id},
              {"member_type", 1},
              {"role", role},
              {"nickname", id},
              {"is_speak_muted", muted}};
}

// alice (1001) is an admin of "Team" with bob (owner) and the agent a_writer.
QByteArray seed() {
  // The roles are chosen for the permission checks: alice at 2 stands above the agent at 1 and
  // below bob at 3. The tests wait for exactly these three members, so adding one here means
  // changing their counts too.
  return DevService::seedWithSession(
      Json{{"session_id", "s_team"},
           {"type", "group"},
           {"title", "Team"},
           {"updated_at", 1766200000000},
           {"allow_member_invite", true},
           {"member_invite_threshold", 50},
           {"members", Json::array({person("1001", 2), person("1002", 3),
                                    Json{{"member_id", "a_writer"},
                                         {"member_type", 2},
                                         {"role", 1},
                                         {"agent_receive_editable", true}}})}});
}

} // namespace

// Each test gets a freshly seeded service from init, opens the chat itself through openTeam, then
// changes the group behind the controller's back with control and waits for the effect to arrive.
class ChatGroupDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  im::ImService* im_ = nullptr;
  core::RouteInstance route_;
  richtext::ChatMarkdownPipeline markdown_{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  // Declared last so that it is destroyed before the route, the pipeline and the chat, to which
  // its environment holds plain pointers.
  std::unique_ptr<chat::ChatController> c_;

  // Runs the loop and the chat's clock (the service's detail reads pause on it) until `done`.
  bool until(const std::function<bool()>& done) { return chat_.runUntil(done); }
  // A true result only means the service accepted the change. The controller learns of it later,
  // so callers follow up with until before checking its state.
  bool control(const Json& body) {
    return chat_.service->request("POST", QStringLiteral("/_control/group"), body).ok();
  }
  // Returns before the members have been read. The caller has to advance the clock and wait for
  // them, and the reference is good only until cleanup resets c_.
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
    return *c_;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }
  void init() {
    i18n::setTranslationTable({});
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    chat_.addSessionService();
    im_ = chat_.putChatService();
    QVERIFY(chat_.signInAndConnect());
    // The session has to be known to the chat service before a test opens it; the wait keeps the
    // event loop running for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_team")).has_value(), 10000);
  }
  void cleanup() {
    // A test that stopped before openTeam leaves c_ null. The controller is closed and destroyed
    // while the service it points to is still running.
    if (c_ && !c_->isClosed()) c_->onClose();
    c_.reset();
    chat_.stop();
    im_ = nullptr;
  }

  void aMuteOnTheServiceRefusesTheNextSend() {
    chat::ChatController& c = openTeam();
    chat_.clock->advance(0);
    QVERIFY(until([&] { return c.members().size() == 3; }));
    QCOMPARE(c.myRole(), 2);
    QVERIFY(c.allowMemberInvite());
    QCOMPARE(c.memberInviteThreshold(), 50);
    QVERIFY(c.group().canInviteMembers());
    QVERIFY(c.group().canEditAgentReceive(*c.findMember(QStringLiteral("a_writer"), 2)));
    // Being an admin is not enough here: bob's role 3 is above alice's 2.
    QVERIFY(!c.group().canSetMemberSpeaking(*c.findUserMember(QStringLiteral("1002"))));
    QCOMPARE(c.speakBlockReason(), QString());

    QVERIFY(control(Json{{"session_id", "s_team"},
                         {"member", {{"member_id", "1001"}, {"is_speak_muted", true}}}}));
    QVERIFY(until([&] { return !c.speakBlockReason().isEmpty(); }));
    QCOMPARE(c.speakBlockReason(), QStringLiteral("chat_send_blocked_member_muted"));
    ToastCapture toasts;
    c.composerText().setValue(chat::caretAtEnd(QStringLiteral("may I?")));
    // A refused send has to leave no trace but the toast: the draft stays in the composer and no
    // send_msg frame reaches the service.
    QVERIFY(!c.submitComposer());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("chat_send_blocked_member_muted"), true}));
    QCOMPARE(c.composerText().text(), QStringLiteral("may I?"));
    QVERIFY(chat_.service->receivedFrames(QStringLiteral("send_msg")).empty());

    // All muted: an admin still speaks once his own mute is lifted.
    QVERIFY(control(Json{{"session_id", "s_team"},
                         {"settings", {{"all_members_muted", true}}},
                         {"member", {{"member_id", "1001"}, {"is_speak_muted", false}}}}));
    // Both changes travel in one request, so the empty block reason is checked as soon as the
    // group-wide mute shows.
    QVERIFY(until([&] { return c.allMembersMuted(); }));
    QCOMPARE(c.speakBlockReason(), QString());
  }

  void removalShowsItsToastOnceAndForgetsTheGroup() {
    chat::ChatController& c = openTeam();
    chat_.clock->advance(0);
    QVERIFY(until([&] { return c.members().size() == 3; }));
    ToastCapture toasts;
    QVERIFY(control(
        Json{{"session_id", "s_team"}, {"remove_member_id", "1001"}, {"reason", "group_banned"}}));
    QVERIFY(until([&] { return toasts.size() == 1; }));
    // The reason given with the removal picks the text: group_banned gives chat_group_banned, not
    // the general chat_removed_from_group.
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("chat_group_banned"), false}));
    QVERIFY(c.members().isEmpty());
    QVERIFY(until([&] { return !im_->findSession(QStringLiteral("s_team")).has_value(); }));
    // A later read of the detail answers 4003: nothing more is shown.
    const core::Task<void> again = c.refreshGroupInfo(true);
    QVERIFY(until([&] { return again.isFinished(); }));
    QCOMPARE(toasts.size(), 1);
  }

  void theDetailCodeIsScriptable() {
    chat::ChatController& c = openTeam();
    chat_.clock->advance(0);
    QVERIFY(until([&] { return c.members().size() == 3; }));
    ToastCapture toasts;
    // The change notice makes the chat read the detail again.
    QVERIFY(control(Json{{"session_id", "s_team"}, {"detail_code", 4004}}));
    // Nobody is removed here; the scripted code 4004 in the detail's answer is enough to bring up
    // the general removal toast.
    QVERIFY(until([&] { return toasts.size() == 1; }));
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("chat_removed_from_group"));
    const core::Task<void> again = c.refreshGroupInfo(true);
    QVERIFY(until([&] { return again.isFinished(); }));
    // The forced second read ends without another toast, so the count stays at 1.
    QCOMPARE(toasts.size(), 1);
  }
};

YORB_TEST(ChatGroupDevServiceTest)
#include "ChatGroupDevServiceTest.moc"
