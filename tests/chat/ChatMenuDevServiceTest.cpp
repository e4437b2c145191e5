// The chat menu's conversation flows against the local service: renaming (a session the service
// does not know is renamed here only; any other refusal changes nothing), dissolving as the owner,
// the notification choice, and the AI and voice delegates switching on the service's answer.
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatAgentDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMenuEntries.h"
#include "core/i18n/Translations.h"
#include "core/routes/RouteDefinition.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using Json = nlohmann::json;

namespace {

// Role 3 is the owner and 1 a plain member, as the seed below uses them. The id doubles as the
// nickname.
Json person(const char* id, int role) {
  return Json{{"member_id", id}, {"member_type", 1}, {"role", role}, {"nickname", id}};
}

// "Team", owned by alice (1001), with bob (1002) as a member.
QByteArray teamSeed() {
  // alice gets role 3 because dissolving is tested as the owner.
  const Json team{{"session_id", "s_team"},
                  {"type", "group"},
                  {"title", "Team"},
                  {"updated_at", 1766200000000},
                  {"members", Json::array({person("1001", 3), person("1002", 1)})}};
  return DevService::seedWithSession(team);
}

// Confirms every question and types `typed`.
struct Answers {
  // Handed back exactly as set, blanks included, so any tidying seen in a test is done by the
  // flow.
  QString typed;
  // Counts confirmations and text questions together.
  int asked = 0;
  // Both lambdas keep a pointer to this object, so it has to outlive the flow that asks. The tests
  // keep it as a local and run the flow to its end before returning.
  chat::ChatGroupPrompts prompts() {
    chat::ChatGroupPrompts p;
    p.confirm = [this](chat::ChatGroupPrompts::Confirm) -> core::Task<bool> {
      ++asked;
      co_return true;
    };
    p.textInput = [this](chat::ChatGroupPrompts::TextInput) -> core::Task<std::optional<QString>> {
      ++asked;
      co_return typed;
    };
    return p;
  }
};

} // namespace

// Each test opens the seeded group through a real controller, runs one flow of the menu with
// scripted answers, and then compares three places: the requests or frames the service received,
// the state the chat service holds here, and the toasts. Answers arrive over the loopback
// connection, so a test has to wait with until() before it reads a result.
class ChatMenuDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  im::ImService* im_ = nullptr;
  // The route and the markdown pipeline are handed to the controller as pointers. They are
  // declared before it, so they are destroyed after it.
  core::RouteInstance route_;
  richtext::ChatMarkdownPipeline markdown_{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  std::unique_ptr<chat::ChatController> c_;

  bool until(const std::function<bool()>& done) { return chat_.runUntil(done); }
  // The task is taken by value and lives in this frame while the loop runs. The result tells only
  // whether it finished in time, not how the flow ended; the tests read that from toasts and
  // state.
  bool runDone(core::Task<void> task) {
    return until([&] { return task.isFinished(); });
  }
  template <class T> std::optional<T> run(core::Task<T> task) {
    if (!until([&] { return task.isFinished(); })) return std::nullopt;
    return task.result();
  }
  // Gives null when a step fails or takes too long, and the tests then print chat_.error(). The
  // order matters: the session service and the chat service are put in place before signing in,
  // and the controller is created only when the group has arrived in the session list.
  chat::ChatController* openTeam() {
    if (!chat_.start(teamSeed())) return nullptr;
    chat_.addSessionService();
    im_ = chat_.putChatService();
    if (!chat_.signInAndConnect() ||
        !until([&] { return im_->findSession(QStringLiteral("s_team")).has_value(); }))
      return nullptr;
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
    // The menu flows depend on the members and their roles, so the chat counts as open only when
    // both members of the seed are loaded.
    if (!until([&] { return c_->members().size() == 2; })) return nullptr;
    return c_.get();
  }
  // A session that is gone reads as an empty title, which differs from both "Team" and "New name".
  QString storedTitle() const {
    const std::optional<im::SessionModel> s = im_->findSession(QStringLiteral("s_team"));
    return s ? s->title : QString();
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }
  // With an empty table a translated text comes out as its key, which is why the toasts are
  // compared with keys such as "chat_rename_success".
  void init() { i18n::setTranslationTable({}); }
  void cleanup() {
    // The controller is closed and destroyed before the services it points to are stopped. It may
    // be null when opening failed, and the check keeps a controller that is already closed from
    // being closed twice.
    if (c_ && !c_->isClosed()) c_->onClose();
    c_.reset();
    chat_.stop();
    im_ = nullptr;
  }

  void renameKeepsALocalTitleOnlyForAnUnknownSession_data() {
    QTest::addColumn<Json>("failure");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("toast");
    // A null failure means that the service is left to answer normally.
    QTest::newRow("accepted") << Json() << true << "New   name"
                              << "chat_rename_success";
    // The status 404 and the code 4004 each suffice alone to mark the session as unknown. The
    // title is then kept here only, and the user is told of a success.
    QTest::newRow("http 404: local only") << Json{{"status", 404}} << true << "New name"
                                          << "chat_rename_success";
    QTest::newRow("code 4004: local only") << Json{{"code", 4004}} << true << "New name"
                                           << "chat_rename_success";
    // A refusal for lack of rights is no sign of an unknown session, so the old title "Team" has
    // to stay.
    QTest::newRow("forbidden: nothing changes")
        << Json{{"status", 403}, {"code", 4003}} << false << "Team"
        << "chat_rename_failed";
    QTest::newRow("other failure: nothing changes") << Json{{"code", 50001}} << false << "Team"
                                                    << "chat_rename_failed";
  }
  void renameKeepsALocalTitleOnlyForAnUnknownSession() {
    QFETCH(Json, failure);
    QFETCH(bool, renamed);
    QFETCH(QString, title);
    QFETCH(QString, toast);
    chat::ChatController* c = openTeam();
    QVERIFY2(c, qPrintable(chat_.error()));
    // The failure is armed after the chat has opened and covers the next rename request only.
    if (!failure.is_null())
      QVERIFY(chat_.service->failNext(QStringLiteral("/sessions/rename"), failure));
    ToastCapture toasts;
    Answers answers;
    // Blanks at both ends and a tab inside: tidied this becomes "New name", the title expected in
    // the local-only rows.
    answers.typed = QStringLiteral("  New \t name\n");
    QVERIFY(runDone(chat::runRenameChat(*c, answers.prompts())));
    // The service stores what it was sent as it likes; an unknown session keeps the tidied text.
    if (renamed && failure.is_null())
      QCOMPARE(chat_.service->requests("/sessions/rename").back()["body"]["title"],
               Json("  New \t name\n"));
    else
      QCOMPARE(storedTitle(), title);
    // Only the last toast is looked at. Its first value is the text and its last one the error
    // flag, so the flag is the opposite of a successful rename.
    QCOMPARE(toasts[toasts.size() - 1].first().toString(), toast);
    QCOMPARE(toasts[toasts.size() - 1].last().toBool(), !renamed);
  }

  void dissolvingLeavesWithoutTheRemovalNotice() {
    chat::ChatController* c = openTeam();
    QVERIFY2(c, qPrintable(chat_.error()));
    ToastCapture toasts;
    Answers answers;
    int left = 0;
    // The callback stands for leaving the chat page and is counted, because the flow must call it
    // once and not again when the session disappears.
    QVERIFY(runDone(chat::runDissolveGroup(*c, answers.prompts(), [&] { ++left; })));
    QCOMPARE(answers.asked, 1);
    QCOMPARE(left, 1);
    QVERIFY(c->removedFromGroup());
    QVERIFY(!im_->findSession(QStringLiteral("s_team")));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_group_dissolved"), false}));
  }

  void theCurrentNotificationChoiceSendsNothing() {
    chat::ChatController* c = openTeam();
    QVERIFY2(c, qPrintable(chat_.error()));
    ToastCapture toasts;
    QVERIFY(!chat::isSessionMuted(*c));
    // The session is not muted, so choosing "not muted" changes nothing: no request goes out and
    // no toast appears, yet the flow still finishes normally.
    QVERIFY(runDone(chat::chooseSessionMuted(*c, false)));
    QVERIFY(chat_.service->requests("/sessions/mute").empty());
    QCOMPARE(toasts.size(), 0);
    QVERIFY(runDone(chat::chooseSessionMuted(*c, true)));
    // Exactly one request after two choices shows that only the real change was sent.
    QCOMPARE(chat_.service->requests("/sessions/mute").size(), std::size_t(1));
    QVERIFY(chat::isSessionMuted(*c));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_notification_disable_success"), false}));
  }

  void delegatesSwitchOnTheServiceAnswer() {
    chat::ChatController* c = openTeam();
    QVERIFY2(c, qPrintable(chat_.error()));
    const QString team = QStringLiteral("s_team");

    // A pick starts from the default count, whatever the panel was edited to.
    c->editMaxConsecutiveReplies(25);
    c->agent().startDelegate(QStringLiteral("a_writer"));
    // The state appears only once the service has answered, so by then the start frame has been
    // received and back() below has something to read.
    QVERIFY(until([&] { return im_->delegateStates().contains(team); }));
    const Json start =
        chat_.service->receivedFrames(QStringLiteral("delegate_start")).back()["frame"];
    QCOMPARE(start["payload"]["max_consecutive_replies"], Json(10));
    QVERIFY(start.contains("seq"));
    // The edited 25 is replaced in the controller too, so the panel shows the count that was sent.
    QCOMPARE(c->maxConsecutiveReplies(), 10);

    // The voice frames carry no seq; the acknowledgement fills the voice delegates.
    QVERIFY(chat::sendVoiceDelegateStart(*c, QStringLiteral("a_voice")));
    // Sending only reports that the frame went out; the delegate is listed here once the service
    // has acknowledged it.
    QVERIFY(until([&] { return im_->voiceDelegates().contains(team); }));
    QCOMPARE(im_->voiceDelegates().value(team), QStringLiteral("a_voice"));
    const Json voice =
        chat_.service->receivedFrames(QStringLiteral("call:voice_delegate_start")).back()["frame"];
    QVERIFY(!voice.contains("seq"));
    QCOMPARE(voice["payload"]["agent_id"], Json("a_voice"));

    // A refused stop keeps the delegate; the next one ends it.
    QVERIFY(
        chat_.service
            ->request("POST", QStringLiteral("/_control/voice_delegate/refuse"), Json{{"count", 1}})
            .ok());
    // True although this stop will be refused: the result speaks of the sending, not of the
    // answer.
    QVERIFY(chat::sendVoiceDelegateStop(*c));
    // The AI delegate's stop is answered after the refusal: by then the refusal has arrived.
    c->agent().stopDelegate();
    QVERIFY(until([&] { return !im_->delegateStates().contains(team); }));
    // With the refusal already handled, the entry must still be there. Checked any earlier, this
    // would pass without the refusal having been seen.
    QCOMPARE(im_->voiceDelegates().value(team), QStringLiteral("a_voice"));
    QVERIFY(chat::sendVoiceDelegateStop(*c));
    QVERIFY(until([&] { return !im_->voiceDelegates().contains(team); }));

    // Without a connection nothing goes out.
    chat_.service->dropSockets({}, true);
    // The client needs a moment to notice the lost connection; until then a send could still
    // report success.
    QVERIFY(until([&] { return !im_->isConnected(); }));
    QVERIFY(!chat::sendVoiceDelegateStart(*c, QStringLiteral("a_voice")));
  }
};

YORB_TEST(ChatMenuDevServiceTest)
#include "ChatMenuDevServiceTest.moc"
