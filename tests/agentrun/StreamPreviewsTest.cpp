// The conversation list's preview of a streaming reply (first write, rate limit, the 120 code
// point cap, thinking streams, a move to another session, a write after the stream ended), the
// tests on the streaming set, the stream debug text, and the expiry of session activities with the
// removal of an agent's composing entries.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/StreamingTextStore.h"
#include "records/SessionModel.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::MessageModel;
using yorb::im::SessionActivity;
using yorb::im::StreamingTextStore;

namespace {

// The defaults describe an agent's stream in session "s"; sender type 1 stands for a person's. The
// fixed created_at matters too: theFirstWriteMovesTheSessionUp() reads it back as the session's
// updatedAt.
Json chunk(const std::string& id, const QString& delta, const std::string& session = "s",
           qint64 senderType = 2) {
  return Json{
      {"msg_id", id},      {"session_id", session},     {"delta_content", delta.toStdString()},
      {"sender_id", "a1"}, {"sender_type", senderType}, {"created_at", 1766300000000}};
}

// The time goes into both fields, so the row's place in the list is the same whichever of the two
// is compared.
yorb::im::SessionModel listed(const QString& id, qint64 time) {
  yorb::im::SessionModel s;
  s.sessionId = id;
  s.updatedAt = time;
  s.lastMessageTime = time;
  return s;
}

} // namespace

// Time passes in these tests only when they advance the harness's clock, which also drives the
// streaming text store. Each write can therefore be placed to the millisecond. The revision
// counter tells whether a write took place, streamPreviewTexts() tells what it left for the list.
class StreamPreviewsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  yorb::im::ImMessageState& st() { return im().state().messages; }
  // value() gives an empty string for a session without an entry, so tests that care about a
  // missing preview ask contains() instead.
  QString preview(const QString& session = QStringLiteral("s")) {
    return im().streamPreviewTexts().value(session);
  }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<ImHarness>();
    // The scheduler is set on the class and not on a harness, so this must happen before the first
    // chunk of a test. Otherwise its writes would not run on the clock the test advances.
    StreamingTextStore::setScheduler(h_->clock);
  }
  void cleanup() {
    // The store's text is kept by message id outside the harness. m1 and m2 serve two tests each,
    // so text left behind could run into the next test. An id newly used for chunks belongs in
    // this list.
    for (const QString& id : {"m1", "m2", "m3", "m4", "m5", "m6"})
      StreamingTextStore::release(id);
    h_.reset();
    // The store was given this harness's clock in init(), so it must not keep it once the harness
    // is gone.
    StreamingTextStore::setScheduler(nullptr);
  }

  void aFastStreamIsWrittenAfter180msThenEvery650ms() {
    const qint64 start = h_->clock->nowMs();
    QList<qint64> writes;
    qint64 revision = st().streamPreviewRevision.value();
    // The revision is read before the clock moves on. The pass at t = 170 advances to 180 and lets
    // the write run, and the pass at t = 180 sees the new revision and notes 180. The steps of 10
    // ms are fine enough to hit the expected times exactly.
    for (qint64 t = 0; t <= 1500; t += 10) {
      if (t % 50 == 0) im().handleStreamChunk(chunk("m1", QStringLiteral("x")));
      if (st().streamPreviewRevision.value() != revision) {
        revision = st().streamPreviewRevision.value();
        writes << h_->clock->nowMs() - start;
      }
      h_->clock->advance(10);
    }
    // The first write comes 180 ms after the first chunk and the others 650 ms apart: 180 + 650 =
    // 830, 830 + 650 = 1480.
    QCOMPARE(writes, (QList<qint64>{180, 830, 1480}));
    // What the last write saw: every chunk up to 1480 ms.
    QCOMPARE(preview(), QString(30, u'x'));
  }

  void aLongFirstTextIsWrittenAtOnceAndFrozen() {
    im().handleStreamChunk(chunk("m2", QString(300, u'y')));
    // No clock step comes before this check: 300 characters fill the cap of 120, so waiting for
    // more text could not change the preview.
    QCOMPARE(preview(), QString(120, u'y'));
    const qint64 revision = st().streamPreviewRevision.value();
    im().handleStreamChunk(chunk("m2", QStringLiteral("more")));
    // Two seconds are longer than both the 180 ms and the 650 ms delay, so a write that was still
    // planned would have run and raised the revision.
    h_->clock->advance(2000);
    QCOMPARE(st().streamPreviewRevision.value(), revision);
  }

  void theCapCountsCodePoints() {
    QString emoji;
    for (int i = 0; i < 130; ++i)
      emoji += QString::fromUcs4(U"\U0001F600");
    im().handleStreamChunk(chunk("m3", emoji));
    // This emoji takes two UTF-16 units in a QString, so 120 code points are 240 units. A cap that
    // counted units would stop at 120, which is 60 emoji.
    QCOMPARE(preview().size(), 240);
    // Ending on a low surrogate means the last pair was not cut in half.
    QVERIFY(preview().back().isLowSurrogate());
    QCOMPARE(preview(), emoji.left(240));
  }

  void previewsThatGoOrNeverCome() {
    // A thinking stream drops the preview the message had.
    im().handleStreamChunk(chunk("m4", QStringLiteral("hello")));
    h_->clock->advance(180);
    QCOMPARE(preview(), QStringLiteral("hello"));
    // The flag says that the stream is thinking. The preview goes at once, without a clock step,
    // and the entry that plans the writes goes with it.
    im().updateStreamPreview(h_->clock->nowMs(), true, QStringLiteral("m4"), QStringLiteral("s"));
    QVERIFY(!im().streamPreviewTexts().contains(QStringLiteral("s")));
    QVERIFY(!st().streamPreviewEntries.contains(QStringLiteral("m4")));

    // The same id in another session starts again there.
    im().updateStreamPreview(h_->clock->nowMs(), false, QStringLiteral("m4"), QStringLiteral("s"));
    h_->clock->advance(180);
    QCOMPARE(preview(), QStringLiteral("hello"));
    // The move clears "s" immediately and the entry already names "t", but the text appears there
    // only after another 180 ms.
    im().updateStreamPreview(h_->clock->nowMs(), false, QStringLiteral("m4"), QStringLiteral("t"));
    QVERIFY(!im().streamPreviewTexts().contains(QStringLiteral("s")));
    QCOMPARE(st().streamPreviewEntries.value(QStringLiteral("m4")).sessionId, QStringLiteral("t"));
    h_->clock->advance(180);
    QCOMPARE(preview(QStringLiteral("t")), QStringLiteral("hello"));

    // A write that comes after the stream ended writes nothing.
    im().handleStreamChunk(chunk("m5", QStringLiteral("late")));
    // The id is taken out after the chunk has planned its write and before the 180 ms are over.
    // "s" has had no preview since m4 moved to "t", so one found there below could only come from
    // m5.
    st().streamingMessageIds.remove(QStringLiteral("m5"));
    h_->clock->advance(180);
    QVERIFY(!im().streamPreviewTexts().contains(QStringLiteral("s")));
  }

  void theFirstWriteMovesTheSessionUp() {
    im().sessionList().append(listed(QStringLiteral("top"), 5000));
    im().sessionList().append(listed(QStringLiteral("s"), 1000));
    im().handleStreamChunk(chunk("m6", QStringLiteral("hi")));
    // The chunk alone leaves the order as it was; the session moves when the preview is written,
    // 180 ms later.
    QCOMPARE(im().sessionList().at(1).sessionId, QStringLiteral("s"));
    h_->clock->advance(180);
    QCOMPARE(im().sessionList().at(0).sessionId, QStringLiteral("s"));
    QCOMPARE(im().sessionList().at(0).updatedAt, qint64(1766300000000));
  }

  void theStreamingTests() {
    im().handleStreamChunk(chunk("m1", QStringLiteral("a")));
    im().handleStreamChunk(chunk("m2", QStringLiteral("b"), "p", 1));
    // The blanks around the session id are there on purpose: the lookup has to ignore them.
    QVERIFY(im().hasStreamingAgentReply(QStringLiteral(" s ")));
    QVERIFY(!im().hasStreamingAgentReply(QStringLiteral("p"))); // a person's stream
    QVERIFY(im().hasLiveStreamState(QStringLiteral("m1")));
    // Leaving the streaming set ends the agent's reply, yet the message still counts as live
    // through its placeholder. The two questions can thus have different answers for one message.
    st().streamingMessageIds.remove(QStringLiteral("m1"));
    QVERIFY(!im().hasStreamingAgentReply(QStringLiteral("s")));
    QVERIFY(im().hasLiveStreamState(QStringLiteral("m1"))); // still a placeholder
    QVERIFY(!im().hasLiveStreamState(QStringLiteral(" ")));
  }

  void theStreamDebugTextKeepsTheLastThree() {
    st().currentSessionId = QStringLiteral("s");
    for (int i = 1; i <= 5; ++i) {
      MessageModel m;
      m.msgId = QStringLiteral("p%1").arg(i);
      m.sessionId = QStringLiteral("s");
      m.senderType = 2;
      m.msgType = 4;
      m.createdAt = 1766300000000 + i;
      im().upsertCurrentMessage(m);
    }
    // p5 gets no chunk; being in this set is enough for focus_active to become true.
    st().streamingMessageIds.insert(QStringLiteral("p5"));
    // Five messages went in, and p1 and p2 are the ones left out.
    QCOMPARE(im().describeStreamUi(QStringLiteral("s"), QStringLiteral("p5")),
             QStringLiteral("ui_current=p3,p4,p5 ui_placeholder=p3,p4,p5 focus_in_current=true "
                            "focus_in_placeholder=true focus_active=true"));
    // Without a session the lists are "-" and the flags false, although the five messages are
    // still there.
    QCOMPARE(im().describeStreamUi(QString()),
             QStringLiteral("ui_current=- ui_placeholder=- focus_in_current=false "
                            "focus_in_placeholder=false focus_active=false"));
  }

  void activitiesExpireOnOneBoundedTimer_data() {
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<qint64>("firesAfter");
    QTest::addColumn<bool>("removed");
    QTest::newRow("in 10 s") << qint64(10000) << qint64(10000) << true;
    // A wait is cut to 60 s. When the timer fires the entry has 240 s left, so it stays and a new
    // timer is set.
    QTest::newRow("in 5 minutes: looked at after 60 s") << qint64(300000) << qint64(60000) << false;
    // A time in the past still waits 50 ms, so the entry is there at 49 ms and gone at 50.
    QTest::newRow("already past") << qint64(-5000) << qint64(50) << true;
  }
  void activitiesExpireOnOneBoundedTimer() {
    QFETCH(qint64, expiresIn);
    QFETCH(qint64, firesAfter);
    QFETCH(bool, removed);
    SessionActivity keep;
    keep.sessionId = QStringLiteral("s");
    keep.kind = QStringLiteral("viewing");
    keep.active = true;
    keep.actorId = QStringLiteral("7");
    keep.actorType = QStringLiteral("human");
    keep.expiresAt = h_->clock->nowMs() + expiresIn;
    // Set directly: the pushed-activity path drops an entry that already expired.
    im().state().sessions.sessionActivities = yorb::im::SessionActivities{{"s", {keep}}};
    im().scheduleActivityExpiry();
    QCOMPARE(h_->clock->pendingTimers(), 1);
    // Stopping one millisecond short shows that the timer does not fire early; the last
    // millisecond then makes it fire.
    h_->clock->advance(firesAfter - 1);
    QVERIFY(im().sessionActivities().contains(QStringLiteral("s")));
    h_->clock->advance(1);
    QCOMPARE(!im().sessionActivities().contains(QStringLiteral("s")), removed);
    // A timer stays pending only while there is an entry left to expire.
    QCOMPARE(h_->clock->pendingTimers(), removed ? 0 : 1);
  }

  void anAgentsComposingEntriesEndWithItsRun() {
    const auto entry = [](const char* kind, const char* actorType, const char* executorType,
                          const char* id) {
      SessionActivity a;
      a.sessionId = QStringLiteral("s");
      a.kind = QString::fromLatin1(kind);
      a.active = true;
      a.actorId = QStringLiteral("u1");
      a.actorType = QString::fromLatin1(actorType);
      a.executorId = QString::fromLatin1(id);
      a.executorType = QString::fromLatin1(executorType);
      return a;
    };
    // a1 is only the executor here, behind a human actor, and its type has a capital and a
    // trailing blank. This is the one entry that is both composing and a1's.
    const SessionActivity asExecutor = entry("composing", "human", "Agent ", "a1");
    const SessionActivity viewing = entry("viewing", "human", "agent", "a1");
    const SessionActivity otherAgent = entry(" composing", "human", "agent", "a2");
    im().state().sessions.sessionActivities =
        yorb::im::SessionActivities{{"s", {asExecutor, viewing, otherAgent}}};
    im().removeComposingActivity(QStringLiteral(" s "), QStringLiteral(" a1 "));
    // The viewing entry stays because of its kind, the other because its executor is a2. Both must
    // come through unchanged and in their old order.
    QCOMPARE(im().sessionActivities().value(QStringLiteral("s")),
             (QList<SessionActivity>{viewing, otherAgent}));
  }

  void matchingAnActor_data() {
    QTest::addColumn<QString>("actorType");
    QTest::addColumn<QString>("actorId");
    QTest::addColumn<QString>("executorType");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("matches");
    QTest::newRow("actor, type in capitals with a blank") << "AGENT "
                                                          << "a1"
                                                          << ""
                                                          << " a1 " << true;
    // Actor id and asked id are equal here, both empty, and still do not match: an empty id
    // matches nobody.
    QTest::newRow("empty id") << "agent"
                              << ""
                              << ""
                              << "" << false;
    QTest::newRow("executor") << "human"
                              << "u1"
                              << " agent"
                              << "a1" << true;
    // The actor is an agent with the wrong id, which must not end the comparison before the
    // executor is looked at.
    QTest::newRow("another actor, the agent as executor") << "agent"
                                                          << "a2"
                                                          << "agent"
                                                          << "a1" << true;
    QTest::newRow("executor of another agent") << "human"
                                               << "u1"
                                               << "agent"
                                               << "a2" << false;
  }
  void matchingAnActor() {
    QFETCH(QString, actorType);
    QFETCH(QString, actorId);
    QFETCH(QString, executorType);
    QFETCH(QString, id);
    QFETCH(bool, matches);
    SessionActivity a;
    a.actorType = actorType;
    a.actorId = actorId;
    a.executorType = executorType;
    // Where a row names an executor type, the executor is a1. The last row therefore asks for a2
    // and finds neither u1 nor a1.
    a.executorId = executorType.isEmpty() ? QString() : QStringLiteral("a1");
    QCOMPARE(a.matchesActor(id, QStringLiteral("agent")), matches);
  }
};

YORB_TEST(StreamPreviewsTest)
#include "StreamPreviewsTest.moc"
