/*
 * Parses short journey texts, lays each out in a view 500 wide and compares the resulting
 * rectangles, colours and texts with worked values. The score, section and actor tests all read
 * the view's sections and their rows; nothing is painted.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidJourneyView.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidJourney> journeyOf(const QString& body) {
  // The "journey" line selects the kind of diagram, which the unchecked cast below relies on.
  const ChatMermaidParseResult r = MermaidParser::parse(u"journey\n"_s + body);
  return std::static_pointer_cast<const ChatMermaidJourney>(r.diagram());
}

DiagramTextStyle style() {
  DiagramTextStyle s;
  s.fontSize = 13;
  return s;
}

} // namespace

class ChatMermaidJourneyViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void scores_data() {
    QTest::addColumn<int>("score");
    QTest::addColumn<double>("length");
    QTest::addColumn<quint32>("color");
    // Each point adds 24 to the bar, so a score of 5 gives 5 × 24 = 120.
    QTest::newRow("1") << 1 << 24.0 << 0xFFDC2626u;
    QTest::newRow("2") << 2 << 48.0 << 0xFFF97316u;
    QTest::newRow("3") << 3 << 72.0 << 0xFFEAB308u;
    QTest::newRow("4") << 4 << 96.0 << 0xFF65A30Du;
    QTest::newRow("5") << 5 << 120.0 << 0xFF16A34Au;
  }
  void scores() {
    QFETCH(int, score);
    QFETCH(double, length);
    QFETCH(quint32, color);
    const ChatMermaidJourneyView view(journeyOf(u"section S\nT: %1: Me"_s.arg(score)), style(),
                                      500.0);
    const auto& row = view.sections()[0].rows[0];
    QCOMPARE(row.bar.width(), length);
    QCOMPARE(row.color, color);
    QCOMPARE(row.digit.shownText(), QString::number(score));
    // 0 lies below the scores in the table and has a grey of its own.
    QCOMPARE(journeyScoreColor(0), 0xFF6B7280u);
  }

  // Tasks before any section sit under the title with no bar; an empty section shows only its
  // bar; without a title the first bar touches the top.
  void sections() {
    const ChatMermaidJourneyView view(
        journeyOf(u"title Day\nWake: 3: Me\nsection Empty\nsection Work\nDo: 1: Me"_s), style(),
        500.0);
    const auto& s = view.sections();
    QCOMPARE(s.size(), 3);
    QVERIFY(!s[0].header);
    QCOMPARE(s[0].rows.size(), 1);
    QVERIFY(s[1].header);
    QVERIFY(s[1].rows.isEmpty());
    // With no rows between them, the bar of "Work" starts exactly where the bar of "Empty" ends.
    QCOMPARE(s[2].header->top(), s[1].header->bottom());
    const ChatMermaidJourneyView untitled(journeyOf(u"section S\nT: 2: Me"_s), style(), 500.0);
    QCOMPARE(untitled.sections()[0].header->top(), 0.0);
  }

  // With actors the free width goes 3 : 1 to name and actors (cut to one line); without, the
  // name takes all of it.
  void actors() {
    const ChatMermaidJourneyView view(
        journeyOf(
            u"section S\nA task: 3: Ada, Leo, Mia, Noor, Omar, Priya, Quinn, Rosa\nAlone: 3: ,"_s),
        style(), 500.0);
    const auto& rows = view.sections()[0].rows;
    QVERIFY(rows[0].actors);
    QCOMPARE(rows[0].actors->lineCount(), 1);
    QVERIFY(rows[0].actors->shownText().endsWith(u"…"_s));
    // This leaves 300: 225 for the name and 75 for the actors. The bar then starts at 16 + 225 + 8
    // = 249 and the actors at 249 + 152 + 8 = 409, ending at 484, which is 16 short of the full
    // width.
    const double free = 500 - 32 - 8 - 152 - 8;
    QCOMPARE(rows[0].bar.left(), 16 + free * 3 / 4 + 8);
    QCOMPARE(rows[0].actorsAt.x(), rows[0].bar.left() + 152 + 8);
    // A list holding just a comma counts as no actors. The second gap of 8 goes too, so the name
    // gets 308 and the bar starts at 332.
    QVERIFY(!rows[1].actors);
    QCOMPARE(rows[1].bar.left(), 16 + (500 - 32 - 8 - 152) + 8);
  }
};

YORB_TEST(ChatMermaidJourneyViewTest)
#include "ChatMermaidJourneyViewTest.moc"
