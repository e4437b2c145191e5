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
    QCOMPARE(state.counters.value(QStringLiteral("a")), 2);
    QCOMPARE(state.counters.value(QStringLiteral("c")), 2);
    QVERIFY(!state.offsets.contains(QStringLiteral("b"))); // did not move: its offset goes
  }

  void firstInBothStaysAtTop() {
    ConversationMoveState state;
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
    state.heights.insert(QStringLiteral("x"), 0.4);
    // "b" moves by the 0.4 px of "x" alone.
    computeConversationMoves(keys("a x b"), keys("a b x"), state);
    QVERIFY(!state.offsets.contains(QStringLiteral("b")));
    QCOMPARE(state.offsets.value(QStringLiteral("x")), -82.0);
  }

  void atMostTwelveLargestFirst() {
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
    QCOMPARE(state.offsets.value(QStringLiteral("a")), 200.0);
    QVERIFY(!state.heights.contains(QStringLiteral("gone")));
  }

  void tileKeysAndHeights() {
    const QStringList groups = keys("p q");
    QCOMPARE(conversationTileKey(QStringLiteral("q")), QStringLiteral("conversation_tile:q"));
    QCOMPARE(conversationTilePosition(QStringLiteral("conversation_tile:q"), groups), 1);
    QVERIFY(!conversationTilePosition(QStringLiteral("conversation_tile:z"), groups));
    QVERIFY(!conversationTilePosition(QStringLiteral("conversation_move:q"), groups));
    ConversationMoveState state;
    recordConversationTileHeight(state, QStringLiteral("p"), 70);
    recordConversationTileHeight(state, QStringLiteral("p"), 70.4);
    QCOMPARE(state.heights.value(QStringLiteral("p")), 70.0);
    recordConversationTileHeight(state, QStringLiteral("p"), 70.5);
    QCOMPARE(state.heights.value(QStringLiteral("p")), 70.5);
  }
};

YORB_TEST(ConversationTileMovesTest)
#include "ConversationTileMovesTest.moc"
