// Where the chat's message list stands, on the chat's own clock (a frame is 16 ms of it): at the
// end when the chat opens (also when its first window comes late), following new content only
// while the reader is at the end, holding the message being read when rows above it change,
// loading older pages one at a time, and the intents of focused inputs and keyboard insets.
#include "ChatTestSupport.h"
#include "FakeScrollSurface.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The three groups of messages keep to separate time ranges: the m ids start at 1766200000000, the
// p ids of an older page lie below that and the n ids of a newer page above it. New test messages
// should keep to this, so that time and list position agree.
im::MessageModel message(const QString& id, qint64 at) {
  im::MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s1");
  m.senderId = QStringLiteral("42");
  m.senderType = 1;
  m.msgType = 1;
  m.content = QStringLiteral("text of ") + id;
  m.createdAt = at;
  m.status = QStringLiteral("success");
  return m;
}

} // namespace

class ChatViewportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // Built on the chat inside f_, so it must be gone before f_ is. It is null until openAtEnd()
  // runs; a test that skips that helper needs a surface of its own.
  std::unique_ptr<FakeScrollSurface> s_;

  chat::ChatViewportDelegate& viewport() { return f_->c->viewport(); }
  // Moves the clock by n frames in a single advance, so frames(30) is 480 ms of chat time and
  // costs no real waiting.
  void frames(int n = 1) { f_->h.clock->advance(n * chat::ChatViewportDelegate::kFrameMs); }
  // The range is half open: addMessages(50, 51) adds just m50, stamped one second after m49.
  void addMessages(int from, int to) {
    for (int i = from; i < to; ++i)
      f_->add(message(QStringLiteral("m%1").arg(i), 1766200000000 + i * 1000));
  }
  // An open chat of `count` messages of 40 px in a viewport of 400, standing at its end.
  void openAtEnd(int count = 50) {
    // The rows are added before the surface is made, so it has content from the start. 50 rows of
    // 40 px are 2000 px against 400 visible, which leaves the tests room to scroll both ways.
    f_->open();
    f_->h.clock->advance(0);
    addMessages(0, count);
    s_ = std::make_unique<FakeScrollSurface>(*f_->c);
    viewport().requestScrollToBottom(true);
    frames(6);
    // A failure here returns from this helper only; QtTest still records it against the running
    // test.
    QVERIFY(s_->atEnd());
  }
  // Asks the delegate for its own anchor instead of working the row out from the offset. The
  // anchor's key has two characters before the message id, and mid(2) takes them off so that the
  // result fits FakeScrollSurface::topOf(). Empty when there is no anchor, which callers must rule
  // out before they use it.
  QString topMessageId() {
    const auto anchor = viewport().captureScrollAnchor();
    return anchor ? anchor->key.mid(2) : QString();
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    // The surface goes first because it was made from the chat that f_ owns.
    s_.reset();
    f_.reset();
  }

  void opensAtTheEndWhenTheFirstWindowComesLate() {
    f_->open();
    f_->h.clock->advance(0);
    // A local surface, since openAtEnd() would add the messages too early. It leaves scope before
    // cleanup() resets the fixture.
    FakeScrollSurface s(*f_->c);
    viewport().requestScrollToBottom(true);
    frames(30);
    // After 480 ms without a row the wish to open at the end must still stand; a time limit
    // shorter than that would leave the late window at its top.
    QVERIFY(viewport().isInitialStick());
    addMessages(0, 40);
    s.layout();
    frames(2);
    QVERIFY(s.atEnd());
    // 40 rows of 40 px overflow the 400 px viewport, so the end lies below offset 0. Without this
    // check a list that had not moved or had no extent might pass as being at its end.
    QVERIFY(s.pixels() > 0);
    QVERIFY(!viewport().isInitialStick());
  }

  void contentChangesMoveTheReaderOnlyAtTheEnd_data() {
    QTest::addColumn<double>("up");
    QTest::addColumn<QString>("grows"); // a message id, or "new" for a new message at the end
    QTest::addColumn<double>("growth");
    // Time between noting the top message and changing the content, which lets the anchor grow
    // old.
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<double>("topMoved"); // how far the top message moved in the viewport
    // A negative topMoved means the position is not compared: following the reply moves the top
    // row by design.
    QTest::newRow("3 px up follows a streamed reply") << 3.0 << "m49" << 200.0 << 0 << true << -1.0;
    QTest::newRow("300 px up stays when a message arrives")
        << 300.0 << "new" << 60.0 << 0 << false << 0.0;
    // m2 lies above the viewport, so its 200 px push everything below it down. The top message
    // stays in place only if the offset grows by the same 200.
    QTest::newRow("300 px up stays when a row above grows")
        << 300.0 << "m2" << 200.0 << 0 << false << 0.0;
    // After the growth the end is 150 + 130 = 280 px away, still less than one viewport. Being
    // near the end is not enough to be pulled along.
    QTest::newRow("150 px up, the last row grows by 130")
        << 150.0 << "m49" << 130.0 << 0 << false << 0.0;
    // With the anchor out of date the offset is left alone, so the top message slides down by the
    // full 200 px that m2 gained.
    QTest::newRow("an anchor of 3 s is not restored")
        << 300.0 << "m2" << 200.0 << 3000 << false << 200.0;
  }
  void contentChangesMoveTheReaderOnlyAtTheEnd() {
    QFETCH(double, up);
    QFETCH(QString, grows);
    QFETCH(double, growth);
    QFETCH(int, waitMs);
    QFETCH(bool, atEnd);
    QFETCH(double, topMoved);
    openAtEnd();
    s_->wheelTo(s_->maxScrollExtent() - up);
    frames();
    // Of the distances used, 3 px counts as being at the end, 150 and 300 do not. The expectation
    // is derived from the same 4 px limit for each row.
    QCOMPARE(viewport().isPinnedToBottom(), up <= 4);
    const QString top = topMessageId();
    QVERIFY(!top.isEmpty());
    const double before = s_->topOf(top);
    f_->h.clock->advance(waitMs);
    if (grows == u"new") {
      // The height is set before the message is added, so the first layout of m50 already uses it.
      // Here growth is the whole height of the new row.
      s_->heights.insert(QStringLiteral("m50"), growth);
      addMessages(50, 51);
    } else {
      // heights holds full heights, not differences: a growth of 200 turns a 40 px row into 240.
      // No message was added in this branch, so the view is rebuilt by hand to announce the
      // change.
      s_->heights.insert(grows, 40 + growth);
      f_->c->rebuildMessageView();
    }
    s_->layout();
    frames(3);
    QCOMPARE(s_->atEnd(), atEnd);
    if (topMoved >= 0) QCOMPARE(s_->topOf(top) - before, topMoved);
  }

  void requestsInOneFrameScrollOnce() {
    openAtEnd();
    s_->wheelTo(500);
    frames();
    // Opening may already have jumped, so jumps are compared with a snapshot. animations is
    // compared with 1 outright, which also shows that openAtEnd() did not animate.
    const int jumps = s_->jumps;
    // Only the first request sets the second argument, and the two after it must not cancel its
    // animation. The three together end in one animated move and no jump.
    viewport().requestScrollToBottom(true, true);
    viewport().requestScrollToBottom(true, false);
    viewport().requestScrollToBottom(true, false);
    frames(2);
    QCOMPARE(s_->animations, 1);
    QCOMPARE(s_->jumps, jumps);
    QVERIFY(s_->atEnd());
  }

  void theTopLoadsOneOlderPageAtATime() {
    openAtEnd();
    int loads = 0;
    // Counts the changes to true only, so the end of a load is not taken for another one. The
    // notifier has to stay in a variable, because its destruction ends the subscription.
    QPropertyNotifier counting = f_->c->bindableLoadingOlder().addNotifier([&] {
      if (f_->c->bindableLoadingOlder().value()) ++loads;
    });
    // Asked for while two screens of rows are still above the reader, not only at the top.
    const double edge = 2 * s_->viewportHeight();
    // With a 400 px viewport the edge is 800: offset 900 loads nothing, and 700 starts the first
    // page.
    s_->wheelTo(edge + 100);
    QCOMPARE(loads, 0);
    s_->wheelTo(edge - 100);
    QCOMPARE(loads, 1);
    QVERIFY(viewport().isPageLoadRunning());
    // Both moves are well inside the edge, but a page is still on its way, so the count stays at
    // 1.
    s_->wheelTo(100);
    s_->wheelTo(20);
    QCOMPARE(loads, 1);
    // The load needs the event loop as well as the chat's clock. QTRY runs the loop, and the comma
    // expression advances one frame at each poll. The 2000 is real milliseconds, unlike the other
    // times here.
    QTRY_VERIFY_WITH_TIMEOUT((frames(), !viewport().isPageLoadRunning()), 2000);
    QVERIFY(!f_->c->bindableLoadingOlder().value());
    // Once the first load is over, the next scroll near the top may ask again; the guard is not a
    // one-time latch.
    s_->wheelTo(10);
    QCOMPARE(loads, 2);
  }

  // The page arrives while the load waits for its frame, as the chat service delivers it.
  void pagesKeepTheReadingPosition_data() {
    QTest::addColumn<bool>("older");
    QTest::addColumn<double>("fromEdge");  // from the top (older) or the end (newer)
    QTest::addColumn<bool>("titleTapped"); // the scroll to the oldest message starts meanwhile
    QTest::addColumn<QString>("expect");   // "anchor", "top" or "end"
    // The 40 new rows add 1600 px above the reader, so the offset has to go from 150 to 1750 for
    // the same message to stay where it was.
    QTest::newRow("older, reading 150 px from the top") << true << 150.0 << false << "anchor";
    QTest::newRow("older, at the very top") << true << 0.0 << false << "top";
    QTest::newRow("older, the title tapped meanwhile") << true << 150.0 << true << "top";
    QTest::newRow("newer, 100 px from the end") << false << 100.0 << false << "end";
  }
  void pagesKeepTheReadingPosition() {
    QFETCH(bool, older);
    QFETCH(double, fromEdge);
    QFETCH(bool, titleTapped);
    QFETCH(QString, expect);
    // Set before the chat opens. It decides whether there is a newer page to ask for when the
    // reader nears the end.
    f_->h.im->state().messages.hasMoreNewer = !older;
    openAtEnd();
    s_->wheelTo(older ? fromEdge : s_->maxScrollExtent() - fromEdge);
    // The scroll alone must have started the load, before any frame has passed. The rest of the
    // test depends on that load still waiting.
    QVERIFY(viewport().isPageLoadRunning());
    const QString top = topMessageId();
    const double before = s_->topOf(top);
    // Comes after the load has started and before its rows exist, so when they arrive the scroll
    // to the top has to win over the anchor noted for the load.
    if (titleTapped) viewport().scrollToLoadedTop();
    for (int i = 0; i < 40; ++i) {
      // Inserting at index i puts p0 to p39 in front of m0 in rising order. Appending them would
      // make them look like new messages at the end.
      if (older)
        f_->h.im->openMessages().insert(
            i, message(QStringLiteral("p%1").arg(i), 1766100000000 + i * 1000));
      else
        f_->add(message(QStringLiteral("n%1").arg(i), 1766300000000 + i * 1000));
    }
    // The rows must be laid out before the frame in which the load corrects the offset, or it
    // would measure the old extent.
    s_->layout();
    frames(2);
    QVERIFY(!viewport().isPageLoadRunning());
    if (expect == u"anchor") QCOMPARE(s_->topOf(top), before);
    if (expect == u"top") QCOMPARE(s_->pixels(), 0.0);
    if (expect == u"end") QVERIFY(s_->atEnd());
  }

  void aUserScrollUnpinsAndTheEndPinsAgain() {
    openAtEnd();
    QVERIFY(viewport().isPinnedToBottom());
    // A move the program makes does not unpin.
    s_->jumpTo(600, nullptr);
    QVERIFY(viewport().isPinnedToBottom());
    // A user's scroll, unlike the jump above, is judged by where it stops: 50 px from the end
    // unpins and 3 px pins again.
    s_->wheelTo(s_->maxScrollExtent() - 50);
    frames();
    QVERIFY(!viewport().isPinnedToBottom());
    s_->wheelTo(s_->maxScrollExtent() - 3);
    frames();
    QVERIFY(viewport().isPinnedToBottom());
  }

  // ---- Intents

  void theFocusedComposerKeepsTheEndThroughTheInsetChange_data() {
    QTest::addColumn<int>("animatedFrames"); // the keyboard shrinks the list this many frames
    QTest::addColumn<int>("earliest");       // the run ends in [earliest, latest] ms
    QTest::addColumn<int>("latest");
    // Time is seen in steps of 16 ms, so the measured end is a multiple of 16: 192 or 208 fits the
    // first range, only 432 the second. Four frames shrink the list by 20 px in all.
    QTest::newRow("a short animation ends at 180 ms") << 4 << 180 << 212;
    // The list would go on shrinking for 40 frames, but the run has to stop by itself at frame
    // index 27, 27 * 16 = 432 ms, with the animation still under way.
    QTest::newRow("a long animation ends at 420 ms") << 40 << 420 << 436;
  }
  void theFocusedComposerKeepsTheEndThroughTheInsetChange() {
    QFETCH(int, animatedFrames);
    QFETCH(int, earliest);
    QFETCH(int, latest);
    openAtEnd();
    f_->c->composerFocus().setHasFocus(true);
    QVERIFY(viewport().isIntentRunning());
    // The run is timed from the first frame after the focus, so the frame with index n ends n * 16
    // ms after start.
    const qint64 start = f_->h.clock->nowMs() + chat::ChatViewportDelegate::kFrameMs;
    double height = 400;
    qint64 ended = -1;
    for (int frame = 0; frame < 40 && ended < 0; ++frame) {
      // The list shrinks before the frame passes, and the end is checked after each one. This
      // catches a run that only repairs the position when the keyboard has settled.
      if (frame < animatedFrames) s_->setViewport(height -= 5);
      frames();
      QVERIFY2(s_->atEnd(), qPrintable(QStringLiteral("frame %1").arg(frame)));
      if (!viewport().isIntentRunning()) ended = f_->h.clock->nowMs() - start;
    }
    // A run that does not finish within 40 frames leaves ended at -1, which is below each lower
    // bound and fails here.
    QVERIFY2(ended >= earliest && ended <= latest, qPrintable(QString::number(ended)));
  }

  void aCardFieldIsRevealedByItsOverlap_data() {
    QTest::addColumn<double>("fieldTop"); // in the viewport
    QTest::addColumn<double>("moved");
    // The field is 40 px high, so its lower edge is at 420 in a viewport of 400: a move of 20 is
    // just enough. At -20 the upper edge decides and the list moves back by 20.
    QTest::newRow("under the bottom edge") << 380.0 << 20.0;
    QTest::newRow("fully visible") << 200.0 << 0.0;
    QTest::newRow("half above the top edge") << -20.0 << -20.0;
  }
  void aCardFieldIsRevealedByItsOverlap() {
    QFETCH(double, fieldTop);
    QFETCH(double, moved);
    openAtEnd();
    s_->wheelTo(800);
    frames();
    const chat::ChatManagedInputBinding binding = f_->c->managedInputBinding(QStringLiteral("m25"));
    binding.registered(QStringLiteral("field-25"));
    // The surface holds the field's top in list coordinates and its height, hence the offset 800
    // added to the position in the viewport. The id must match the one registered, and both are in
    // place before the focus asks for the field.
    s_->inputs.insert(QStringLiteral("field-25"), {800 + fieldTop, 40});
    binding.focusChanged(true);
    frames(30);
    QCOMPARE(s_->pixels() - 800, moved);
  }

  void blurringACardFieldReturnsToTheMessageUnlessTheUserScrolled_data() {
    QTest::addColumn<bool>("scrolledBetween");
    QTest::newRow("no scroll between") << false;
    QTest::newRow("a scroll between") << true;
  }
  void blurringACardFieldReturnsToTheMessageUnlessTheUserScrolled() {
    QFETCH(bool, scrolledBetween);
    openAtEnd();
    s_->wheelTo(800);
    frames();
    const QString top = topMessageId();
    const double topBefore = s_->topOf(top);
    const chat::ChatManagedInputBinding binding = f_->c->managedInputBinding(QStringLiteral("m25"));
    binding.registered(QStringLiteral("field-25"));
    s_->inputs.insert(QStringLiteral("field-25"), {800 + 500, 40}); // under the viewport
    binding.focusChanged(true);
    frames(30);
    // The field ends at 500 + 40 = 540 in the viewport, 140 px too low, so the list goes from 800
    // to 940.
    QCOMPARE(s_->pixels(), 940.0);
    // The user's own scroll makes 1000 the new reading position, and the blur must not take it
    // back to 800.
    if (scrolledBetween) {
      s_->wheelTo(1000);
      frames();
    }
    binding.focusChanged(false);
    frames(30);
    if (scrolledBetween)
      QCOMPARE(s_->pixels(), 1000.0);
    else
      QCOMPARE(s_->topOf(top), topBefore);
  }

  void aLongDragDropsTheIntent_data() {
    QTest::addColumn<int>("dragMs");
    QTest::addColumn<bool>("revealed");
    QTest::newRow("a drag of 200 ms postpones it") << 200 << true;
    QTest::newRow("a drag of 500 ms drops it") << 500 << false;
  }
  void aLongDragDropsTheIntent() {
    QFETCH(int, dragMs);
    QFETCH(bool, revealed);
    openAtEnd();
    s_->wheelTo(800);
    frames();
    const chat::ChatManagedInputBinding binding = f_->c->managedInputBinding(QStringLiteral("m25"));
    binding.registered(QStringLiteral("field-25"));
    s_->inputs.insert(QStringLiteral("field-25"), {800 + 380, 40});
    // The drag begins before the field gets the focus, so the reveal is asked for while the user's
    // finger has the list.
    viewport().onUserDragUpdate();
    binding.focusChanged(true);
    f_->h.clock->advance(dragMs);
    viewport().onUserDragEnd();
    frames(30);
    // 380 + 40 - 400 = 20, so a reveal that was only postponed ends at 820. Comparing the two
    // booleans lets one line check both rows.
    QCOMPARE(s_->pixels() == 820.0, revealed);
    QVERIFY(!viewport().isIntentRunning());
  }

  void insetChangesCloseTogetherLeadToOneRun() {
    openAtEnd();
    f_->c->composerFocus().setHasFocus(true);
    // 480 ms is longer than the longest run allowed above, so the run that the focus started is
    // over before runs is read.
    frames(30);
    QVERIFY(!viewport().isIntentRunning());
    const qint64 runs = viewport().intentGeneration();
    viewport().noteInsetChange(false, true);
    f_->h.clock->advance(50);
    viewport().noteInsetChange(true, true);
    // The second change came at 50 ms and starts the wait of 90 ms again: at 139 ms nothing has
    // run, though the first change alone would have been due at 90. The next millisecond starts
    // the single run.
    f_->h.clock->advance(89);
    QVERIFY(viewport().isInsetChangePending());
    QCOMPARE(viewport().intentGeneration(), runs);
    f_->h.clock->advance(1);
    QVERIFY(!viewport().isInsetChangePending());
    QCOMPARE(viewport().intentGeneration(), runs + 1);
    QVERIFY(viewport().isIntentRunning());
    // Gives a second run, had the first change left one behind, time to show up in the count.
    frames(30);
    QCOMPARE(viewport().intentGeneration(), runs + 1);
  }
};

// The moc include below has to stay, since the Q_OBJECT class is defined in this .cpp and not in a
// header.
YORB_TEST(ChatViewportTest)
#include "ChatViewportTest.moc"
