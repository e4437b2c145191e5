// The chat's derived message view: sender groups across hidden and note rows, the lookups by key
// and id, the bubble flags, the line under the last message and the Markdown warm-up.
#include "ChatTestSupport.h"
#include "TestRegistry.h"

#include "chat/ChatMarkdownWarmup.h"
#include "chat/ChatStatusLineDelegate.h"
#include "core/i18n/Translations.h"
#include "records/agentrun/AgentOutputRecord.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Builds a chat row from the fields the view reads here. The type defaults to 1 for plain text
// rows; the tests pass 3 for a note and 4 for an agent reply that streams. The session id stays
// unset, so a test that needs it must set it itself.
im::MessageModel message(const QString& id, const QString& sender, qint64 senderType,
                         const QString& content, qint64 msgType = 1) {
  im::MessageModel m;
  m.msgId = id;
  m.senderId = sender;
  m.senderType = senderType;
  m.content = content;
  m.msgType = msgType;
  return m;
}

// The activity belongs to s1, the session the fixture opens. Its kind carries a blank on both
// sides on purpose: the rows that expect a typing line must get it in spite of that padding.
im::SessionActivity composing(const QString& actor, const QString& type) {
  im::SessionActivity a;
  a.sessionId = QStringLiteral("s1");
  a.kind = QStringLiteral(" composing ");
  a.active = true;
  a.actorId = actor;
  a.actorType = type;
  return a;
}

} // namespace

// Checks what the controller derives from the open message list. A test adds, removes or clears
// messages through the fixture, then reads the view, the bubble flags or the status line back from
// the same controller, so what counts is the state at the moment of reading. The fixture is made
// anew for each test, while the translation table and the warm-up are shared by the process and
// have to be put back in cleanup.
class ChatMessageViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ChatFixture>();
    // The placeholders decide which text is used: one other person typing fills @name, several
    // fill @count, as in "2 are typing".
    i18n::setTranslationTable({{"chat_composing_named", "@name is typing"},
                               {"chat_composing_multi", "@count are typing"}});
  }
  void cleanup() {
    // The warm-up is one shared instance that outlives the fixture. A round still pending at the
    // end of a test would otherwise carry over into the next one.
    chat::ChatMarkdownWarmup::instance().cancel();
    f_.reset();
    i18n::setTranslationTable({});
  }

  void senderGroupsSurviveHiddenRowsButNotNotes() {
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    f_->add(message("1", "42", 1, "hi"));
    // An agent's open-session link is a control message the list never shows.
    f_->add(message("2", "a7", 2, "yorb://open/session?cwd=%2Ftmp"));
    f_->add(message("3", "42", 1, "again"));
    f_->add(message("4", "", 1, "Bob joined", 3));
    f_->add(message("5", "42", 1, "after the note"));
    // The same link from a person is shown as text, so it cannot hide a reply unseen.
    f_->add(message("6", "43", 1, "yorb://open/session?cwd=%2Ftmp"));
    const chat::ChatMessageView& view = c.messageView();
    // Each entry is the row a bubble groups with, or -1 for none. Row 2 looks past the hidden row
    // 1 and finds row 0. Row 3 is a note and takes no part in grouping, and it also cuts row 4 off
    // from row 2. Row 5 is shown, so it points at row 4.
    QCOMPARE(view.previousShownIndex, (QList<qsizetype>{-1, -1, 0, -1, -1, 4}));
    QVERIFY(chat::isHiddenRow(view, 1, c.myUserId()));
    QVERIFY(!chat::isHiddenRow(view, 5, c.myUserId()));
    QVERIFY(c.bubbleFlagsAt(0).showSender);
    // Rows 0 and 2 are both from 42 with just the hidden link between them, so the second bubble
    // joins the group and does not repeat the name.
    QVERIFY(c.bubbleFlagsAt(2).sameSenderAsPrevious);
    QVERIFY(!c.bubbleFlagsAt(2).showSender);
    // The sender is still 42, but the note in between started a new group, so the name shows
    // again.
    QVERIFY(c.bubbleFlagsAt(4).showSender);
    QVERIFY(c.bubbleFlagsAt(5).showSender);
    QCOMPARE(c.messageViewRevision(), 7); // the first build at ready, then one per insert
  }

  void lookupsAndAnswers() {
    chat::ChatController& c = f_->open();
    // Both ids are padded with blanks. The lookups below use "9" and "u-1", which works because
    // the view trims ids before it indexes them.
    im::MessageModel sent = message(" 9 ", "1001", 1, "question");
    sent.clientMsgId = QStringLiteral(" u-1 ");
    f_->add(sent);
    f_->add(message("10", "a7", 2, "answer"));
    f_->add(message("11", "1001", 1, "thanks"));
    // A second message with the id 11 tests duplicates: the first one keeps the id, so the lookup
    // below yields "thanks" at index 2 and not the twin at index 3.
    im::MessageModel twin = message("11", "1001", 1, "thanks again");
    f_->add(twin);
    const chat::ChatMessageView& view = c.messageView();
    QCOMPARE(view.messageById(QStringLiteral("9"))->content, QStringLiteral("question"));
    QCOMPARE(view.messageById(QStringLiteral("u-1"))->content, QStringLiteral("question"));
    // A message that has a client id is found under "c:" plus that id, while one without it, such
    // as 11 below, is found under "m:" plus the message id.
    QCOMPARE(view.indexByKey.value(QStringLiteral("c:u-1")), 0);
    QCOMPARE(view.messageById(QStringLiteral("11"))->content, QStringLiteral("thanks"));
    QCOMPARE(view.indexByKey.value(QStringLiteral("m:11")), 2);
    // Row 0 counts as answered because the agent's reply in row 1 comes after it. Rows 2 and 3 are
    // questions with no reply behind them, and row 1 is itself the last reply.
    QCOMPARE(view.answeredLater, (QList<bool>{true, false, false, false}));

    // The number stands for one stay of the message in the list. Asking twice gives the same
    // value, but once the message is removed the number is given up, so the same text key gets a
    // new one afterwards.
    const quint64 key = c.messageKeyFor(QStringLiteral("m:10"));
    QCOMPARE(c.messageKeyFor(QStringLiteral("m:10")), key);
    f_->h.im->openMessages().removeAt(1);
    QVERIFY(c.messageKeyFor(QStringLiteral("m:10")) != key);
    f_->h.im->openMessages().clear();
    QVERIFY(c.messageView().isEmpty());
  }

  void bubbleFlags() {
    chat::ChatController& c = f_->open();
    im::MessageModel sending = message("temp_1", "1001", 1, "a");
    // One status string carries two facts: the prefix says sending or failed, and the delegate
    // suffix sets the separate delegate flag.
    sending.status = QStringLiteral("sending_delegate");
    f_->add(sending);
    // The sender id "me" must count as the signed-in user just as the real id 1001 does; the self
    // flag of this row is checked below.
    im::MessageModel failed = message("2", "me", 1, "b");
    failed.status = QStringLiteral("failed_delegate");
    f_->add(failed);
    im::MessageModel late = message("3", "1001", 1, "c");
    late.agentDeliveryStatus = QStringLiteral("timeout");
    // The message is dated 61 seconds back on the harness clock, so its age does not depend on how
    // fast the test runs.
    late.createdAt = f_->h.clock->nowMs() - 61000;
    f_->add(late);
    // The id is marked as streaming before its row is added, so the row is a live reply from the
    // first time the view sees it, even with empty content.
    f_->h.im->state().messages.streamingMessageIds.insert(QStringLiteral("4"));
    f_->add(message("4", "a7", 2, "", 4));

    const auto first = c.bubbleFlagsAt(0);
    QVERIFY(first.self && first.sending && first.delegate && !first.failed && !first.showFailure);
    const auto second = c.bubbleFlagsAt(1);
    QVERIFY(second.self && second.failed && second.delegate && second.showFailure);
    // A failed send and a failed delivery are separate flags. Both lead to showFailure, but here
    // the message did not get as far as the agent, so deliveryFailure stays off.
    QVERIFY(!second.deliveryFailure);
    // A reply follows, so a private chat no longer shows the time-out.
    QVERIFY(!c.bubbleFlagsAt(2).deliveryLabel);
    // Without the reply in row 3 the timed-out message is the last one again, and its delivery
    // label comes back.
    f_->h.im->openMessages().removeAt(3);
    const auto third = c.bubbleFlagsAt(2);
    QCOMPARE(third.deliveryLabel.value_or(QString()),
             QStringLiteral("chat_agent_delivery_timeout"));
    QVERIFY(third.deliveryFailure && third.showFailure);
    // The streaming id was inserted once and has stayed in the set while the row was gone, so the
    // row streams again as soon as it is added back.
    f_->add(message("4", "a7", 2, "", 4));
    QVERIFY(c.bubbleFlagsAt(3).streaming && !c.bubbleFlagsAt(3).self);
  }

  void statusLine_data() {
    QTest::addColumn<QStringList>("composers"); // "id:type"
    QTest::addColumn<QString>("run");           // agent output state, "" for none
    QTest::addColumn<QString>("bound");         // the session's delegate agent
    QTest::addColumn<bool>("streaming");        // an agent reply of a7 streams
    QTest::addColumn<QString>("line");          // "" for none
    QTest::newRow("nobody") << QStringList{} << ""
                            << "" << false << "";
    QTest::newRow("only me typing") << QStringList{"1001:human"} << ""
                                    << "" << false << "";
    // Two entries, but one is the signed-in user, who is left out before counting. That leaves one
    // person and so the named form, not "2 are typing".
    QTest::newRow("the peer typing") << QStringList{"42:human", "1001:human"} << ""
                                     << "" << false << "Peer is typing";
    QTest::newRow("two others typing") << QStringList{"42:human", "43:human"} << ""
                                       << "" << false << "2 are typing";
    // The capital in "Agent" is intended: the actor type is compared without regard to case, and
    // the name then comes from the member list.
    QTest::newRow("a known agent typing") << QStringList{"a7:Agent"} << ""
                                          << "" << false << "Helper is typing";
    QTest::newRow("an unknown agent typing") << QStringList{"a9:agent"} << ""
                                             << "" << false << "Agent is typing";
    // An agent run takes precedence over typing, so 42 does not appear. The line of a run is the
    // bare agent name, without "is typing".
    QTest::newRow("a run of a known agent, typing ignored")
        << QStringList{"42:human"} << "{\"agent_id\":\"a7\"}"
        << "" << false << "Helper";
    // An agent that cannot be named shows its raw id during a run, while the typing row above
    // falls back to the general word "Agent".
    QTest::newRow("a run of an unknown agent") << QStringList{} << "{\"agent_id\":\"a9\"}"
                                               << "" << false << "a9";
    // "{}" is a run whose record names no agent, unlike "", which means there is no run. The agent
    // bound to the session then supplies the name.
    QTest::newRow("a run without agent, the delegate's name") << QStringList{} << "{}"
                                                              << "b1" << false << "Agent b1";
    QTest::newRow("a run without any agent") << QStringList{} << "{}"
                                             << "" << false << "Agent";
    QTest::newRow("a streaming reply without a run") << QStringList{} << ""
                                                     << "" << true << "Helper";
  }
  void statusLine() {
    QFETCH(QStringList, composers);
    QFETCH(QString, run);
    QFETCH(QString, bound);
    QFETCH(bool, streaming);
    QFETCH(QString, line);
    chat::ChatController& c = f_->open();
    // Just a7 has a name here, which is what separates the known agent from a9 and b1 in the rows.
    c.setMembers({Json{{"member_id", "a7"}, {"member_type", 2}, {"nickname", "Helper"}}});
    QList<im::SessionActivity> entries;
    for (const QString& entry : composers)
      entries << composing(entry.section(u':', 0, 0), entry.section(u':', 1));
    f_->h.im->state().sessions.sessionActivities = im::SessionActivities{{"s1", entries}};
    if (!run.isEmpty())
      f_->h.im->state().agentRuns.agentOutputStates = agentrun::AgentOutputStates{
          {"s1", agentrun::AgentOutputRecord::fromPayload(Json::parse(run.toStdString()))}};
    if (!bound.isEmpty()) {
      im::ImDelegateEntry entry;
      entry.agentId = bound;
      f_->h.im->state().delegateStates = im::ImDelegateStates{{"s1", entry}};
    }
    // A streaming reply needs both parts: the placeholder ties r1 to session s1 and agent a7, and
    // the id set says it is still being written. No row is added to the open list.
    if (streaming) {
      im::MessageModel placeholder = message("r1", "a7", 2, "", 4);
      placeholder.sessionId = QStringLiteral("s1");
      f_->h.im->state().messages.placeholderIndex.insert(QStringLiteral("r1"), placeholder);
      f_->h.im->state().messages.streamingMessageIds.insert(QStringLiteral("r1"));
    }
    // An absent line is compared as an empty string, so one column covers both cases; the next
    // check then makes sure hasLine agrees with it.
    QCOMPARE(c.statusLine().currentLine().value_or(QString()), line);
    QCOMPARE(c.statusLine().hasLine(), !line.isEmpty());
  }

  // Follows three rounds. A round takes the ten newest texts that qualify: of the texts 0 to 11
  // the first prepares 2 to 11, the second prepares 1 and 0, and the third finds nothing and does
  // not even become pending.
  void warmUpPreparesTheNewestTextsOnce() {
    chat::ChatController& c = f_->open();
    f_->add(message("n", "", 1, "**note**", 3));
    for (int i = 0; i < 12; ++i)
      f_->add(message(QString::number(i), "42", 1, QStringLiteral("text **%1**").arg(i)));
    // One character more than 100000, to have a text that is too long to be prepared ahead.
    f_->add(message("long", "42", 1, QString(100001, u'x')));
    f_->h.im->state().messages.streamingMessageIds.insert(QStringLiteral("live"));
    f_->add(message("live", "a7", 2, "still **streaming**", 4));
    f_->add(message("blank", "42", 1, "   "));
    chat::ChatMarkdownWarmup& warmup = chat::ChatMarkdownWarmup::instance();
    const auto prepared = [&](int i) {
      return f_->markdown.isPrepared(QStringLiteral("text **%1**").arg(i));
    };

    c.warmUpMarkdown(c.messageView().messages);
    QVERIFY(warmup.isPending());
    const QString signature = warmup.signature();
    // The round is due 96 ms after the first request. The repeated request at 50 ms must not
    // restart that wait: at 95 ms nothing is prepared yet, and at 96 ms the round runs. A restart
    // would have moved it to 146 ms.
    f_->h.clock->advance(50);
    // The same texts again: the pending warm-up stands and fires on its first schedule.
    c.warmUpMarkdown(c.messageView().messages);
    QCOMPARE(warmup.signature(), signature);
    f_->h.clock->advance(45);
    QVERIFY(!prepared(11));
    f_->h.clock->advance(1);
    QVERIFY(!warmup.isPending());
    for (int i = 2; i < 12; ++i)
      QVERIFY2(prepared(i), qPrintable(QString::number(i)));
    QVERIFY(!prepared(1));

    // The next round takes the two left; the note, the long and the streaming texts never go.
    c.warmUpMarkdown(c.messageView().messages);
    f_->h.clock->advance(96);
    QVERIFY(prepared(0) && prepared(1));
    QVERIFY(!f_->markdown.isPrepared(QStringLiteral("**note**")));
    QVERIFY(!f_->markdown.isPrepared(QStringLiteral("still **streaming**")));
    c.warmUpMarkdown(c.messageView().messages);
    QVERIFY(!warmup.isPending()); // nothing left to prepare
  }

  // Cancelling names a session so that closing one chat cannot drop the work of another. The
  // fixture's chat is s1, so s2 leaves the round pending and s1 ends it. Advancing 200 ms goes
  // well past the 96 ms delay and shows that the cancelled round does not run late.
  void warmUpIsCancelledOnlyForItsSession() {
    chat::ChatController& c = f_->open();
    f_->add(message("1", "42", 1, "*hello*"));
    c.warmUpMarkdown(c.messageView().messages);
    chat::ChatMarkdownWarmup& warmup = chat::ChatMarkdownWarmup::instance();
    warmup.cancelFor(QStringLiteral("s2"));
    QVERIFY(warmup.isPending());
    warmup.cancelFor(QStringLiteral("s1"));
    QVERIFY(!warmup.isPending());
    f_->h.clock->advance(200);
    QVERIFY(!f_->markdown.isPrepared(QStringLiteral("*hello*")));
  }
};

YORB_TEST(ChatMessageViewTest)
#include "ChatMessageViewTest.moc"
