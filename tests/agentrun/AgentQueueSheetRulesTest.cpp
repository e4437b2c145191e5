// What the agent queue sheet shows and measures, with fixed row boxes and no window: the row order
// and texts, the sort gap and merge target under a pointer, the order a drop sends and the texts
// of a merge.
#include "TestRegistry.h"

#include "agentrun/AgentQueueSheetRules.h"

#include <QtTest/QtTest>

using namespace yorb::agentrun;

namespace {

// The position decides the state: above 0 is queued, 0 is running. Content left out becomes the id
// plus " text", whereas an empty but non-null string is kept as given. All events share one update
// time unless a test changes it.
AgentQueueEvent queueEvent(const QString& id, qint64 position, const QString& content = {},
                      QStringList actions = {QStringLiteral("cancel")}) {
  AgentQueueEvent e;
  e.eventId = id;
  e.sessionId = QStringLiteral("s");
  e.state = position > 0 ? QStringLiteral("queued") : QStringLiteral("running");
  e.queuePosition = position;
  e.content = content.isNull() ? id + QStringLiteral(" text") : content;
  e.actions = std::move(actions);
  e.updatedAt = 100;
  return e;
}

// Rows 40 high from y = 100, 14 apart (the sort gaps); none where a row is not laid out.
QueueRowBoxes boxes(int count, QList<int> unplaced = {}) {
  // Row i starts at 100 + 54i, so row 2 spans 208 to 248. Indexes listed in unplaced get no box.
  QueueRowBoxes out;
  for (int i = 0; i < count; ++i) {
    if (unplaced.contains(i))
      out.append(std::nullopt);
    else
      out.append(QRectF(0, 100 + i * 54, 300, 40));
  }
  return out;
}

// Joins id and place label, as in "c #3"; an event without a place shows "-".
QStringList ids(const QList<AgentQueueEvent>& events) {
  QStringList out;
  for (const AgentQueueEvent& e : events)
    out << e.eventId + QLatin1Char(' ') + queuePositionLabel(e);
  return out;
}

// #3, #2, #1 and the running event, in the sheet's order.
QList<AgentQueueEvent> sheetRows() {
  // Passed in mixed order on purpose, so that the result comes from the sort and not from the
  // input.
  return sortQueueEventsForSheet(
      {queueEvent("a", 1), queueEvent("run", 0, {}, {QStringLiteral("stop")}), queueEvent("c", 3), queueEvent("b", 2)});
}

} // namespace

class AgentQueueSheetRulesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void rowsShowTheNewestPlaceOnTopAndTheRunningEventLast() {
    QCOMPARE(ids(sheetRows()), (QStringList{"c #3", "b #2", "a #1", "run -"}));
    // Equal positions: the later update first, then the greater id.
    AgentQueueEvent older = queueEvent("x", 0);
    // "w" has the smallest id but the latest update, so it leads. "z" and "x" share the update
    // time 100, and the greater id "z" comes first.
    AgentQueueEvent newer = queueEvent("w", 0);
    newer.updatedAt = 200;
    AgentQueueEvent tie = queueEvent("z", 0);
    QCOMPARE(ids(sortQueueEventsForSheet({older, newer, tie})), (QStringList{"w -", "z -", "x -"}));
  }

  // The label tries the preview, then the client message id, then the event id. queueEvent also
  // fills in the content "e1 text", and the last row shows that the label does not use it.
  void theRowLabelFallsBackAndIsCut_data() {
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("clientMsgId");
    QTest::addColumn<QString>("expected");
    // The longest preview shown uncut; one character more is cut back to these 48 and gets three
    // dots.
    const QString f48 = QString(48, u'a');
    QTest::newRow("48 whole") << f48 << "" << f48;
    QTest::newRow("49 cut to 48") << f48 + u'b' << "" << f48 + QStringLiteral("...");
    QTest::newRow("no preview: the client message id") << ""
                                                       << "c1"
                                                       << "c1";
    QTest::newRow("nothing: the event id") << ""
                                           << ""
                                           << "e1";
  }
  void theRowLabelFallsBackAndIsCut() {
    QFETCH(QString, preview);
    QFETCH(QString, clientMsgId);
    QFETCH(QString, expected);
    AgentQueueEvent e = queueEvent("e1", 1);
    e.contentPreview = preview;
    e.clientMsgId = clientMsgId;
    QCOMPARE(queueRowLabel(e), expected);
  }

  // Gap n lies above row n, so three rows have the gaps 0 to 3, and -1 means no gap. A row 40 high
  // has quarters of 10: in row 1, 154 to 164 gives gap 1, 164 to 184 is left to merging, and 184
  // to 194 gives gap 2.
  void theGapUnderAPointer_data() {
    QTest::addColumn<qreal>("y");
    QTest::addColumn<QList<int>>("unplaced");
    QTest::addColumn<int>("gap");
    // Row 0 spans 100..140, row 1 154..194, row 2 208..248.
    QTest::newRow("above everything") << 50.0 << QList<int>{} << 0;
    QTest::newRow("top quarter of row 1") << 160.0 << QList<int>{} << 1;
    QTest::newRow("middle half of row 1: merge zone") << 174.0 << QList<int>{} << -1;
    // The boundary itself belongs to the merge zone, not to the gap.
    QTest::newRow("middle half's edge") << 164.0 << QList<int>{} << -1;
    QTest::newRow("bottom quarter of row 1") << 190.0 << QList<int>{} << 2;
    QTest::newRow("between rows 0 and 1") << 147.0 << QList<int>{} << 1;
    QTest::newRow("below the last row") << 400.0 << QList<int>{} << 3;
    // Without a box row 1 cannot be hit, so y = 174 counts only as above row 2, which starts at
    // 208.
    QTest::newRow("row 1 not laid out: over its place, above row 2") << 174.0 << QList<int>{1} << 2;
  }
  void theGapUnderAPointer() {
    QFETCH(qreal, y);
    QFETCH(QList<int>, unplaced);
    QFETCH(int, gap);
    QCOMPARE(gapIndexAt(boxes(3, unplaced), y), gap);
  }

  void theGapsBesideTheDraggedRowNeverLight() {
    // Row 1 dragged: the gap above it (1) and below it (2) give nothing.
    QCOMPARE(hoverGapFor(boxes(3), 1, 160.0), -1);
    QCOMPARE(hoverGapFor(boxes(3), 1, 190.0), -1);
    // Gaps that do not touch the dragged row light as usual.
    QCOMPARE(hoverGapFor(boxes(3), 1, 50.0), 0);
    QCOMPARE(hoverGapFor(boxes(3), 1, 400.0), 3);
  }

  // Each row drags one event to a height and names the row that would take it in; an empty target
  // means no merge.
  void theMergeTarget_data() {
    QTest::addColumn<QString>("draggedId");
    QTest::addColumn<QString>("draggedContent");
    QTest::addColumn<QStringList>("draggedActions");
    QTest::addColumn<qreal>("y");
    QTest::addColumn<QString>("target");
    const QStringList cancel{QStringLiteral("cancel")};
    // Rows: c #3 (100..140), b #2 (154..194), a #1 (208..248), run (262..302).
    QTest::newRow("middle of b") << "a"
                                 << "a text" << cancel << 174.0 << "b";
    // 158 lies in the top quarter of b, which sorts instead of merging.
    QTest::newRow("top quarter of b: none") << "a"
                                            << "a text" << cancel << 158.0 << "";
    QTest::newRow("over itself: none") << "a"
                                       << "a text" << cancel << 228.0 << "";
    // 282 is the exact middle of the running row, so the refusal comes from its state and not from
    // the place.
    QTest::newRow("over the running row: none") << "a"
                                                << "a text" << cancel << 282.0 << "";
    // The pointer is where "middle of b" merges, but spaces alone count as no content.
    QTest::newRow("blank content: none") << "a"
                                         << "   " << cancel << 174.0 << "";
    QTest::newRow("stop counts as cancelable")
        << "a"
        << "a text" << QStringList{QStringLiteral("stop")} << 174.0 << "b";
    QTest::newRow("neither cancel nor stop: none")
        << "a"
        << "a text" << QStringList{QStringLiteral("retry")} << 174.0 << "";
  }
  void theMergeTarget() {
    QFETCH(QString, draggedId);
    QFETCH(QString, draggedContent);
    QFETCH(QStringList, draggedActions);
    QFETCH(qreal, y);
    QFETCH(QString, target);
    const QList<AgentQueueEvent> rows = sheetRows();
    // Built apart from the rows, so that its content and actions can differ from the listed event
    // with the same id.
    AgentQueueEvent dragged = queueEvent(draggedId, 1, draggedContent, draggedActions);
    QCOMPARE(mergeTargetAt(rows, boxes(4), dragged, QPointF(10, y)), target);
  }

  void aMergeTargetIsNeverAnUnplacedRowNorOneNotLaidOut() {
    const QList<AgentQueueEvent> rows = sheetRows();
    // b would take a at this height, but it has no box here and so cannot be the target.
    QCOMPARE(mergeTargetAt(rows, boxes(4, {1}), rows[2], QPointF(10, 174)), QString());
    // Checks the rule without any geometry: b and a may merge, an event never merges with itself,
    // and the running event is refused on either side.
    QVERIFY(acceptsMerge(rows[1], rows[2]));
    QVERIFY(!acceptsMerge(rows[2], rows[2]));
    QVERIFY(!acceptsMerge(rows[3], rows[2]));
    QVERIFY(!acceptsMerge(rows[1], rows[3])); // the running event is not placed
  }

  // Gap and from count rows in the sheet's order c, b, a, run, while the expected list is in queue
  // order, the reverse. Moving row 2 to gap 0 turns c, b, a into a, c, b, which is sent as b, c,
  // a.
  void aDropGivesTheNewOrder_data() {
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("order"); // as sent, the first of the queue first
    QTest::newRow("#1 to the top") << 0 << 2 << QStringList{"b", "c", "a"};
    QTest::newRow("#3 to the bottom of the placed rows") << 3 << 0 << QStringList{"c", "a", "b"};
    // Gap 4 lies below the running row and is pulled back to 3, so the result equals that of the
    // row before.
    QTest::newRow("#3 below the running row: bounded") << 4 << 0 << QStringList{"c", "a", "b"};
    // Taking c out from above the gap moves the gap up by one: c lands between b and a, and a, c,
    // b is sent.
    QTest::newRow("#3 between #2 and #1") << 2 << 0 << QStringList{"a", "c", "b"};
    // Both gaps beside row 2 leave it where it is, so there is no order to send.
    QTest::newRow("right above itself") << 2 << 2 << QStringList{};
    QTest::newRow("right below itself") << 3 << 2 << QStringList{};
    QTest::newRow("the running row") << 0 << 3 << QStringList{};
  }
  void aDropGivesTheNewOrder() {
    QFETCH(int, gap);
    QFETCH(int, from);
    QFETCH(QStringList, order);
    // No value means that nothing moves; it is compared as an empty list.
    const std::optional<QStringList> sheetOrder = reorderedEventIds(sheetRows(), gap, from);
    QCOMPARE(sheetOrder ? queueOrderFromSheet(*sheetOrder) : QStringList{}, order);
  }

  // Surrounding spaces are dropped before a text is measured or joined.
  void theMergeTexts() {
    AgentQueueEvent dragged = queueEvent("d", 1, QStringLiteral("  first line of twenty five  "));
    AgentQueueEvent target = queueEvent("t", 2, QStringLiteral(" second "));
    QCOMPARE(QStringLiteral("first line of twenty five").size(), 25);
    // Of the 25 characters left after trimming, the first 20 are kept and three dots are added.
    QCOMPARE(mergeDialogName(dragged), QStringLiteral("first line of twenty..."));
    QCOMPARE(mergeDialogName(target), QStringLiteral("second"));
    // The dragged text comes first and the target's follows on a new line, both trimmed and uncut.
    QCOMPARE(mergedQueueContent(dragged, target),
             QStringLiteral("first line of twenty five\nsecond"));
    AgentQueueEvent blank = queueEvent("blank_id", 3, QStringLiteral("  "));
    // With nothing but spaces to show, the dialog names the event by its id.
    QCOMPARE(mergeDialogName(blank), QStringLiteral("blank_id"));
  }
};

YORB_TEST(AgentQueueSheetRulesTest)
#include "AgentQueueSheetRulesTest.moc"
