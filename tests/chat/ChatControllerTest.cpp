// The chat controller's life: what it reads of its route, what it does when it becomes ready
// (signed out, no session, the entry sequence), its close, the application going to the
// background, the stale agent run and the typing activity it reports.
#include "ChatTestSupport.h"
#include "TestRegistry.h"

#include "chat/ChatViewportDelegate.h"
#include "core/routes/RootRouteNavigator.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

// Each test gets a new fixture with a hand-driven clock, so nothing timed happens until the test
// advances it. Most tests let the fixture build the controller; the route test fills in the
// environment itself to choose arguments and query separately.
class ChatControllerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // The recording crash reporter writes here through a pointer, which is why the list is a member
  // and why cleanup takes the reporter out again.
  QStringList reports_;

  // The session_activity_set frames sent since the last call, as "session on|off".
  QStringList composing() {
    QStringList out;
    for (const auto& record : f_->h.records) {
      for (const Json& frame : record->sent("session_activity_set"))
        if (frame["payload"]["kind"] == "composing")
          out << QString::fromStdString(frame["payload"]["session_id"].get<std::string>()) +
                     (frame["payload"]["active"].get<bool>() ? " on" : " off");
      // Drops every frame written so far, not just the activity ones. A call whose result is
      // ignored therefore serves as a reset before the step under test.
      record->written.clear();
    }
    return out;
  }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ChatFixture>();
    reports_.clear();
    core::CrashReporter::install(std::make_unique<RecordingCrashReporter>(&reports_));
  }
  void cleanup() {
    // The fixture goes first, so the recorder is still installed while the controller is torn
    // down.
    f_.reset();
    core::CrashReporter::install(nullptr);
  }

  void readsItsRoute_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("avatars");
    // The id is expected without its blanks but the title with them: " s1 " becomes "s1", " Team "
    // stays as it is.
    const QVariantMap base{{"session_id", " s1 "}, {"title", " Team "}};
    QVariantMap group = base;
    group["type"] = " GROUP ";
    QTest::newRow("a group type in capitals and blanks") << QVariant(group) << ""
                                                         << "s1"
                                                         << " Team "
                                                         << "group" << 0;
    QVariantMap blank = base;
    blank["type"] = "  ";
    QTest::newRow("a blank type is private") << QVariant(blank) << ""
                                             << "s1"
                                             << " Team "
                                             << "private" << 0;
    // A blank argument counts as missing, so it does not hide the query's value.
    QTest::newRow("a blank type argument takes the query's") << QVariant(blank) << "type=group"
                                                             << "s1"
                                                             << " Team "
                                                             << "group" << 0;
    QTest::newRow("the query fills what the arguments lack")
        << QVariant(QVariantMap{{"title", "T"}}) << "session_id=q7&type=private"
        << "q7"
        << "T"
        << "private" << 0;
    // A plain string is not taken for a session id. The id comes from the query, the title is
    // empty and the type falls back to private.
    QTest::newRow("arguments that are no map") << QVariant(QStringLiteral("s9")) << "session_id=s9"
                                               << "s9"
                                               << ""
                                               << "private" << 0;
    QVariantList members;
    for (int i = 1; i <= 12; ++i)
      members << QVariantMap{{"member_id", i == 2 ? " " : QString::number(i)},
                             {"member_type", i == 3 ? QVariant("2") : QVariant(1)}};
    // The list now runs 1, blank, 3, 4, a string, 5 to 12. Without the blank id and the string 11
    // members are left, and the first 9 of them are 1 and 3 to 10. The limit thus counts kept
    // members: cutting the raw list at 9 entries would leave only 7.
    members.insert(4, QStringLiteral("not a member"));
    QVariantMap avatars = base;
    avatars["initial_group_avatar_members"] = members;
    QTest::newRow("at most 9 avatar members with an id") << QVariant(avatars) << ""
                                                         << "s1"
                                                         << " Team "
                                                         << "private" << 9;
  }
  void readsItsRoute() {
    QFETCH(QVariant, arguments);
    QFETCH(QString, query);
    QMap<QString, QString> parameters;
    // Splits at the first equals sign only, so a value may hold further ones. An empty query gives
    // no pairs.
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts))
      parameters.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    f_->route.name = QStringLiteral("/chat");
    f_->route.arguments = arguments;
    f_->route.parameters = parameters;
    chat::ChatController::Environment env;
    env.registry = &f_->h.registry;
    env.chatService = f_->h.im.get();
    env.route = &f_->route;
    env.sessions = f_->link;
    env.scheduler = f_->h.clock;
    chat::ChatController c(env);
    c.onInit();
    QTEST(c.sessionId(), "sessionId");
    QTEST(c.title(), "title");
    QTEST(c.sessionType(), "type");
    QFETCH(int, avatars);
    QCOMPARE(c.initialGroupAvatarMembers().size(), avatars);
    if (avatars > 0) {
      QCOMPARE(c.initialGroupAvatarMembers().at(0).memberId, QString("1"));
      QCOMPARE(c.initialGroupAvatarMembers().at(1).memberId, QString("3"));
      // Member 3 gave its type as the text "2", which is read as a number.
      QCOMPARE(c.initialGroupAvatarMembers().at(1).memberType, 2);
      // The ninth kept member is 10, because 2 was skipped and did not use up a place.
      QCOMPARE(c.initialGroupAvatarMembers().at(8).memberId, QString("10"));
    }
    c.onClose();
  }

  void withoutAUserOrASessionItLeavesTheChat() {
    core::ServiceRegistry registry;
    core::Router router(registry, chatTestRoutes());
    core::Router::setRoot(&router);
    router.toNamed(QStringLiteral("/home"));
    // With /contacts opened over /home, landing on /home later is told apart from going back to
    // the page opened last.
    router.toNamed(QStringLiteral("/contacts"));

    f_->h.auth->signedIn = false;
    f_->open();
    QCOMPARE(router.currentRouteName(), QString("/login"));
    // Being signed out is an ordinary way to leave the chat and is not reported; the missing
    // session below is.
    QVERIFY(reports_.isEmpty());

    f_->h.auth->signedIn = true;
    router.toNamed(QStringLiteral("/chat?title=x"));
    reports_.clear(); // the binding's own report of the route
    f_->make(QVariantMap{{"title", "x"}});
    f_->c->onInit();
    f_->c->onReady();
    QCOMPARE(router.currentRouteName(), QString("/home"));
    QCOMPARE(reports_.size(), 1);
    QVERIFY(reports_[0].startsWith("ChatCtrl onReady: sessionId is EMPTY, route=/chat args="));
    // Gives an entry step that was wrongly scheduled the time to run, so that the empty call list
    // below proves something.
    f_->h.clock->advance(1000);
    f_->c->onClose();
    QCOMPARE(f_->link->calls, QStringList()); // no session entered, none left
    // The router is a local of this test, so the global root must not point to it after the
    // return.
    core::Router::setRoot(nullptr);
  }

  void entersWhenReadyAndLeavesWhenClosed() {
    f_->open();
    QCOMPARE(f_->link->calls, QStringList()); // the entry is a step of its own
    // Advancing by 0 runs what is already due, here the entry that opening has queued.
    f_->h.clock->advance(0);
    QCOMPARE(f_->link->calls, (QStringList{"title s1 Alice private", "enter s1 330"}));
    f_->c->onClose();
    QCOMPARE(f_->link->calls.last(), QString("leave s1"));
    // What was pending does not run after the close.
    f_->type("late");
    f_->h.clock->advance(5000);
    // The three calls are title, enter and leave. Neither the typed text nor the passing time adds
    // one after the close.
    QCOMPARE(f_->link->calls.size(), 3);
  }

  void theBackgroundSavesTheDraftAtOnce() {
    f_->open();
    f_->type("bg");
    // The clock does not move between typing and this event, so the debounced save cannot be what
    // stores the text.
    Q_EMIT im::AppLifecycleEvents::instance().changed(im::AppLifecycleState::hidden);
    QCOMPARE(f_->stored("chat_draft_1001_s1"), QString("bg"));
  }

  void typingIsReportedToTheChatService() {
    QVERIFY(f_->h.connectAndAuthenticate());
    // Discards what connecting has written, so that the next call sees the frames of the typing
    // alone.
    composing();
    f_->open();
    f_->type("h");
    QCOMPARE(composing(), QStringList{"s1 on"});
    f_->type("he");
    f_->h.clock->advance(500);
    f_->type("hel");
    // The clock is now 2000 ms past the first "on". The two edits in between sent nothing
    // themselves, so exactly one repeat is found.
    f_->h.clock->advance(1500); // the 2 s repeat only
    QCOMPARE(composing(), QStringList{"s1 on"});
    // Emptying the text ends the activity at once, without waiting for the clock.
    f_->type("");
    QCOMPARE(composing(), QStringList{"s1 off"});
    f_->type("again");
    composing();
    f_->c->onClose();
    QCOMPARE(f_->link->calls.last(), QString("leave s1"));
  }

  void inputStateFollowsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("tooLong");
    // One emoji is a single code point but two QChars. The 90 emoji are 180 QChars and still do
    // not expand the composer, so the limits cannot be checked with QString::size().
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("90 code points on one line") << QString(90, u'x') << false << false;
    QTest::newRow("91 code points") << QString(91, u'x') << true << false;
    QTest::newRow("two line feeds") << QStringLiteral("a\nb\nc") << true << false;
    QTest::newRow("90 emoji") << emoji.repeated(90) << false << false;
    QTest::newRow("100000 emoji") << emoji.repeated(100000) << true << false;
    // 100000 code points are still allowed, as the row above shows; this is the first length that
    // is too long.
    QTest::newRow("100001 code points") << QString(100001, u'x') << true << true;
  }
  void inputStateFollowsTheText() {
    QFETCH(QString, text);
    f_->open();
    f_->type(text);
    QTEST(f_->c->composerExpanded(), "expanded");
    QTEST(f_->c->tooLong(), "tooLong");
  }

  void anImeCompositionHoldsEditsUntilItEnds() {
    f_->open();
    int changes = 0;
    QObject::connect(&f_->c->composerText(), &chat::ComposerTextController::valueChanged,
                     [&changes] { ++changes; });
    chat::TextEditingValue composingValue = chat::caretAtEnd(QStringLiteral("ni"));
    // Marks all of "ni" as being composed, the state in which an edit from outside has to wait.
    composingValue.composingStart = 0;
    composingValue.composingEnd = 2;
    f_->c->composerText().setValue(composingValue);
    // Setting the value has itself raised a change, so counting starts anew here.
    changes = 0;
    const auto append = [](QString tail) {
      // The edit receives the value at the time it runs. That is how the tails end up behind the
      // committed character and not behind "ni".
      return [tail](const chat::TextEditingValue& v) { return chat::caretAtEnd(v.text + tail); };
    };
    f_->c->runAfterComposition(append(" @Ann"));
    f_->c->runAfterComposition(append(" @Bo"), true);
    QCOMPARE(changes, 0);
    f_->c->flushDeferredEdits(); // still composing: nothing
    QCOMPARE(changes, 0);
    f_->c->composerText().setValue(chat::caretAtEnd(QStringLiteral("你"))); // committed
    // The commit is the one change so far: the waiting edits do not run inside it but at the
    // scheduler's next turn.
    QCOMPARE(changes, 1);
    f_->h.clock->advance(0);
    // Both edits are applied in the order they were queued and raise a single change, 2 in total
    // and not 3.
    QCOMPARE(changes, 2);
    QCOMPARE(f_->c->composerText().text(), QString("你 @Ann @Bo"));
    QVERIFY(f_->c->composerFocus().hasFocus());
  }

  void aStaleAgentRunIsDropped_data() {
    QTest::addColumn<Json>("run");
    QTest::addColumn<qint64>("newestAt");
    QTest::addColumn<bool>("stale");
    const qint64 t = 1766300000000;
    QTest::newRow("newer message 5 s after the update")
        << Json{{"trigger_msg_id", "m1"}, {"updated_at", t}} << t + 5000 << true;
    // The limit is 5000 ms and belongs to the stale side, as the row above shows.
    QTest::newRow("4999 ms is not stale")
        << Json{{"trigger_msg_id", "m1"}, {"updated_at", t}} << t + 4999 << false;
    QTest::newRow("the update in seconds")
        << Json{{"trigger_msg_id", "m1"}, {"updated_at", t / 1000}} << t + 5000 << true;
    // Seconds read as milliseconds would put the update far in the past and make this run stale.
    QTest::newRow("seconds that are recent")
        << Json{{"trigger_msg_id", "m1"}, {"updated_at", t / 1000}} << t + 100 << false;
    // The trigger id is trimmed before it is compared, and a run whose trigger is the newest
    // message is kept however old its update is.
    QTest::newRow("the newest is the trigger")
        << Json{{"trigger_msg_id", " m9 "}, {"updated_at", t}} << t + 60000 << false;
    QTest::newRow("no update time") << Json{{"trigger_msg_id", "m1"}} << t + 60000 << false;
    // A time given as text is treated like a missing one: the run's age is unknown, so it is kept.
    QTest::newRow("an update time as text")
        << Json{{"trigger_msg_id", "m1"}, {"updated_at", "1766300000000"}} << t + 60000 << false;
  }
  void aStaleAgentRunIsDropped() {
    QFETCH(Json, run);
    QFETCH(qint64, newestAt);
    QFETCH(bool, stale);
    QCOMPARE(chat::isStaleAgentRun(run, "m9", newestAt), stale);
    // The newest time may be in seconds too. Whole seconds lose the rest but not the verdict: t +
    // 4999 becomes 4 s after the update and is kept, t + 5000 becomes 5 s and is stale.
    QCOMPARE(chat::isStaleAgentRun(run, "m9", newestAt / 1000), stale);
  }

  void theSettledListDropsAStaleRun() {
    f_->h.im->state().messages.currentSessionId = QStringLiteral("s1");
    f_->link->runState = Json{{"trigger_msg_id", "m1"}, {"updated_at", 1766300000}}; // seconds
    f_->open();
    im::MessageModel m;
    m.msgId = QStringLiteral("m2");
    m.sessionId = QStringLiteral("s1");
    // In milliseconds, 6 s after the run's update, which is given in seconds; both have to be
    // brought to one unit to be compared.
    m.createdAt = 1766300006000;
    f_->h.im->upsertCurrentMessage(m);
    // The check waits until the list has been quiet for 80 ms: at 79 the run is still there, 1 ms
    // later it is gone.
    f_->h.clock->advance(79);
    QVERIFY(f_->link->runState);
    f_->h.clock->advance(1);
    QVERIFY(!f_->link->runState);
  }
};

YORB_TEST(ChatControllerTest)
#include "ChatControllerTest.moc"
