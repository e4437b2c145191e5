/*
 * Checks how conversation tiles slide to their new places when the list changes order.
 * computeConversationMoves compares the keys before and after and works on a ConversationMoveState
 * that is carried from one change to the next: measured heights go in, while offsets, counters and
 * the tiles that stay at the top come out. An offset is a tile's old top minus its new one, so a
 * positive value means that it comes from below. matchConversationRows pairs the rows of both
 * versions, and the tile key helpers turn a key into a position and record heights.
 */
#include "TestRegistry.h"

#include "conversations/ConversationTileMoves.h"

#include <QtTest/QtTest>

using namespace yorb::conversations;

namespace {
QStringList keys(const char* spaced) {
  return QString::fromLatin1(spaced).split(u' ', Qt::SkipEmptyParts);
}
} // namespace

class ConversationTileMovesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The last item moves to the top: it slides from its old place, the others by one tile.
  void shiftsWithUnmeasuredHeights() {
    // Only b has a measured height; a and c count as 82 each. The tops are 0, 82 and 142 before,
    // and 82, 164 and 0 after, so c gets 142 - 0 while a and b get -82.
    ConversationMoveState state;
    state.heights.insert(QStringLiteral("b"), 60);
    computeConversationMoves(keys("a b c"), keys("c a b"), state);
    QCOMPARE(state.offsets.value(QStringLiteral("c")), 82.0 + 60.0);
    QCOMPARE(state.offsets.value(QStringLiteral("a")), -82.0);
    QCOMPARE(state.offsets.value(QStringLiteral("b")), -82.0);
    QCOMPARE(state.counters.value(QStringLiteral("c")), 1);
    QVERIFY(state.stayAtTop.isEmpty());
    // The next change counts on.
    computeConversationMoves(keys("c a b"), keys("a c b"), state);
    // a goes from 82 to 0 and c from 0 to 82, so both count a second move. b lies at 164 in both
    // orders and loses its old offset.
    QCOMPARE(state.counters.value(QStringLiteral("a")), 2);
    QCOMPARE(state.counters.value(QStringLiteral("c")), 2);
    QVERIFY(!state.offsets.contains(QStringLiteral("b"))); // did not move: its offset goes
  }

  void firstInBothStaysAtTop() {
    ConversationMoveState state;
    // Left over from an earlier slide; it has to be removed, or the tile that should rest would
    // start 30 px off.
    state.offsets.insert(QStringLiteral("a"), 30);
    computeConversationMoves(keys("a b c"), keys("a c b"), state);
    QVERIFY(state.stayAtTop.contains(QStringLiteral("a")));
    QVERIFY(!state.offsets.contains(QStringLiteral("a")));
    QVERIFY(!state.counters.contains(QStringLiteral("a")));
    // Once it leaves the top it slides like the others.
    computeConversationMoves(keys("a c b"), keys("c a b"), state);
    QVERIFY(!state.stayAtTop.contains(QStringLiteral("a")));
    QCOMPARE(state.offsets.value(QStringLiteral("a")), -82.0);
  }

  void smallShiftsIgnored() {
    ConversationMoveState state;
    // The top of b goes from 82.4 to 82, too little to animate, while x passes below b and shifts
    // by a full 82.
    state.heights.insert(QStringLiteral("x"), 0.4);
    // "b" moves by the 0.4 px of "x" alone.
    computeConversationMoves(keys("a x b"), keys("a b x"), state);
    QVERIFY(!state.offsets.contains(QStringLiteral("b")));
    QCOMPARE(state.offsets.value(QStringLiteral("x")), -82.0);
  }

  void atMostTwelveLargestFirst() {
    // Reversing 20 equal tiles moves tile i by (2i - 19) tile heights. The twelve largest shifts
    // belong to 0 to 5 and 14 to 19; tiles 9 and 10 move by one height each and drop out, without
    // a counter either.
    QStringList before;
    for (int i = 0; i < 20; ++i)
      before << QString::number(i);
    QStringList after = before;
    std::reverse(after.begin(), after.end());
    ConversationMoveState state;
    computeConversationMoves(before, after, state);
    QCOMPARE(state.offsets.size(), kMaxAnimatedMoves);
    QCOMPARE(state.counters.size(), kMaxAnimatedMoves);
    // The ends moved farthest; the middle ones are left out.
    QCOMPARE(state.offsets.value(QStringLiteral("0")), -19 * 82.0);
    QCOMPARE(state.offsets.value(QStringLiteral("19")), 19 * 82.0);
    QVERIFY(!state.offsets.contains(QStringLiteral("9")));
    QVERIFY(!state.offsets.contains(QStringLiteral("10")));
  }

  void goneItemsForgotten() {
    ConversationMoveState state;
    state.heights.insert(QStringLiteral("gone"), 200);
    computeConversationMoves(keys("gone a"), keys("a"), state);
    // Offsets use the height measured before the item left.
    QVERIFY(state.stayAtTop.isEmpty());
    // The height of the gone tile may be forgotten only after the offsets are worked out: with the
    // default of 82, a would start at 82 instead of 200.
    QCOMPARE(state.offsets.value(QStringLiteral("a")), 200.0);
    QVERIFY(!state.heights.contains(QStringLiteral("gone")));
  }

  // Every key in both versions is paired with its own row wherever it went; the rest is new or
  // gone.
  void rowsMatchByKey_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("same") << keys("a b c d") << keys("a b c d");
    QTest::newRow("last to top") << keys("a b c d e") << keys("e a b c d");
    QTest::newRow("top to last") << keys("a b c d e") << keys("b c d e a");
    QTest::newRow("middle up") << keys("a b c d e f") << keys("a e b c d f");
    QTest::newRow("swap ends") << keys("a b c d e") << keys("e b c d a");
    QTest::newRow("reversed") << keys("a b c d e f g h i j k l") << keys("l k j i h g f e d c b a");
    // a moves from row 0 to 1, c stays at 2 and d goes from 3 to 4; b is gone, x and y are new.
    QTest::newRow("new and gone") << keys("a b c d") << keys("x a c y d");
    QTest::newRow("all new") << keys("a b") << keys("c d e");
    QTest::newRow("from empty") << QStringList() << keys("a b");
    QTest::newRow("to empty") << keys("a b") << QStringList();
    QStringList far;
    QStringList farMoved;
    for (int i = 0; i < 40; ++i)
      far << QString::number(i);
    farMoved = far;
    farMoved.move(30, 2);
    // After the first move index 5 holds "4", so that is the key sent down to 38.
    farMoved.move(5, 38);
    QTest::newRow("far moves") << far << farMoved;
  }
  void rowsMatchByKey() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    // indexOf serves as the slow but plain reference. It gives -1 for a missing key, which is also
    // how the match must mark gone and new rows, and it relies on each key occurring once.
    const ConversationRowMatch m = matchConversationRows(before, after);
    QCOMPARE(qsizetype(m.newRowOf.size()), before.size());
    QCOMPARE(qsizetype(m.oldRowOf.size()), after.size());
    for (qsizetype i = 0; i < before.size(); ++i)
      QCOMPARE(m.newRowOf[std::size_t(i)], int(after.indexOf(before.at(i))));
    for (qsizetype j = 0; j < after.size(); ++j)
      QCOMPARE(m.oldRowOf[std::size_t(j)], int(before.indexOf(after.at(j))));
  }

  void tileKeysAndHeights() {
    const QStringList groups = keys("p q");
    QCOMPARE(conversationTileKey(QStringLiteral("q")), QStringLiteral("conversation_tile:q"));
    QCOMPARE(conversationTilePosition(QStringLiteral("conversation_tile:q"), groups), 1);
    QVERIFY(!conversationTilePosition(QStringLiteral("conversation_tile:z"), groups));
    // The prefix is checked too: q is a known group, but this key is not a tile's.
    QVERIFY(!conversationTilePosition(QStringLiteral("conversation_move:q"), groups));
    ConversationMoveState state;
    recordConversationTileHeight(state, QStringLiteral("p"), 70);
    // A change of less than half a pixel is not recorded. The difference is taken from the stored
    // 70 and not from the 70.4 seen last, so 70.5 is exactly 0.5 away and replaces it.
    recordConversationTileHeight(state, QStringLiteral("p"), 70.4);
    QCOMPARE(state.heights.value(QStringLiteral("p")), 70.0);
    recordConversationTileHeight(state, QStringLiteral("p"), 70.5);
    QCOMPARE(state.heights.value(QStringLiteral("p")), 70.5);
  }
};

YORB_TEST(ConversationTileMovesTest)
#include "ConversationTileMovesTest.moc"
