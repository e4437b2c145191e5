/*
 * Checks how a packet diagram's bit ranges are cut into row segments, where their boxes land, and
 * that labels stay inside them. Most diagrams are built directly from number pairs rather than
 * parsed, which lets the painter be given ranges the parser would refuse. The painter turns fields
 * into segments for a given width, the view adds margins and an optional title around that canvas,
 * and the tests compare both with exact pixel figures.
 */
#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/ChatMermaidPacketView.h"
#include "diagrams/paint/DiagramText.h"

#include <QtTest/QtTest>

#include <limits>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
using Segment = ChatMermaidPacketPainter::Segment;
using Fields = QList<std::pair<qint64, qint64>>;

namespace {

// Names fields F0, F1 and so on and stores the list index as their last member. Ranges are taken
// as given, without a check on order or size.
std::shared_ptr<ChatMermaidPacketDiagram> packetOf(const Fields& fields, int bitsPerRow = 32) {
  auto p = std::make_shared<ChatMermaidPacketDiagram>();
  p->bitsPerRow = bitsPerRow;
  for (int i = 0; i < fields.size(); ++i)
    p->fields.push_back({fields[i].first, fields[i].second, u"F%1"_s.arg(i), i});
  return p;
}

// "row:first-last[+]" per segment, + where the segment shows the field's last bit number.
QString describe(const QList<Segment>& segments) {
  QStringList out;
  for (const Segment& s : segments)
    out << u"%1:%2-%3%4"_s.arg(s.row).arg(s.first).arg(s.last).arg(s.showsLast ? u"+"_s : u""_s);
  return out.join(u' ');
}

} // namespace

class ChatMermaidPacketViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void segments_data() {
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("bitsPerRow");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("segments");
    QTest::newRow("two halves of one row")
        << Fields{{0, 15}, {16, 31}} << 32 << qint64(1) << "0:0-15+ 0:16-31+";
    // A field is cut where a row ends: bits 0-31 fill row 0 and 32-63 row 1. The last bit number
    // goes on the final piece alone.
    QTest::newRow("one field across two rows")
        << Fields{{0, 63}} << 32 << qint64(2) << "0:0-31 1:32-63+";
    // First and last bit are the same number here, so a second label would repeat it.
    QTest::newRow("a one-bit field: its start only")
        << Fields{{5, 5}} << 32 << qint64(1) << "0:5-5";
    // With 8 bits a row, bit 28 falls in row 28 / 8 = 3 and bit 35 in row 4. The row count is 5
    // because the empty rows 0 to 2 count as well.
    QTest::newRow("mid-row start") << Fields{{28, 35}} << 8 << qint64(5) << "3:28-31 4:32-35+";
  }
  void segments() {
    QFETCH(Fields, fields);
    QFETCH(int, bitsPerRow);
    QFETCH(qint64, rows);
    QFETCH(QString, segments);
    const auto p = packetOf(fields, bitsPerRow);
    QCOMPARE(ChatMermaidPacketPainter::rowCount(*p), rows);
    QCOMPARE(describe(ChatMermaidPacketPainter(p, chartMessageStyle()).segments(320)), segments);
  }

  void geometry() {
    const auto p = packetOf({{0, 15}, {16, 31}});
    const ChatMermaidPacketView view(p, chartMessageStyle(), 344);
    // 344 less a margin of 12 on both sides leaves 320. One row takes 42, which is 12 above the
    // box and 30 for the box, and the canvas adds 2 at the end.
    QCOMPARE(view.canvas(), QRectF(12, 12, 320, 44));
    const auto segments = ChatMermaidPacketPainter(p, chartMessageStyle()).segments(320);
    // 320 pixels over 32 bits is 10 a bit, so 16 bits make 160.
    QCOMPARE(segments[0].box, QRectF(0, 12, 160, 30));
    QCOMPARE(segments[1].box, QRectF(160, 12, 160, 30));
    const auto titled =
        chartOf<ChatMermaidPacketDiagram>(u"packet-beta\ntitle Frame\n0-7: \"A\""_s);
    QVERIFY(titled);
    const ChatMermaidPacketView t(titled, chartMessageStyle(), 344);
    // The title's height depends on the font, so the canvas top has just a lower bound; the width
    // must not change.
    QVERIFY(t.canvas().top() > 12 + 10);
    QCOMPARE(t.canvas().width(), 320.0);
  }

  // Bit numbers far beyond the last row shown (the parser refuses them, the painter keeps its own
  // bound): at most 1000 rows, each walk ending there, nothing overflowing.
  void hugeBitNumbersStayBounded() {
    const qint64 big = qint64(1) << 40;
    // The largest qint64 leaves no room for a last + 1, so row arithmetic on it has to avoid that
    // sum.
    const qint64 top = std::numeric_limits<qint64>::max();
    const auto p = packetOf({{0, big}, {big, big + 5}, {top - 3, top}, {0, top}});
    QCOMPARE(ChatMermaidPacketPainter::rowCount(*p), qint64(1000));
    const QList<Segment> segments = ChatMermaidPacketPainter(p, chartMessageStyle()).segments(320);
    // The two fields that start at bit 0 give 1000 segments each; the two that start beyond the
    // last row give none.
    QCOMPARE(segments.size(), 2000);
    QCOMPARE(segments[999].row, qint64(999));
    // Row 999 ends at bit 31999, far short of the field's last bit, so this piece must not show an
    // end number.
    QVERIFY(!segments[999].showsLast);
    const ChatMermaidPacketView view(p, chartMessageStyle(), 344);
    QCOMPARE(view.canvas().height(), 1000 * 42.0 + 2);
    // Painting the rows in view walks only those rows.
    const auto some = ChatMermaidPacketPainter(p, chartMessageStyle()).segments(320, 500, 501);
    // Both row bounds are inclusive, and segments come field by field, then row by row. Row 500
    // starts at bit 500 * 32 = 16000.
    QCOMPARE(describe(some), u"500:16000-16031 501:16032-16063 500:16000-16031 501:16032-16063"_s);
  }

  // Text in a box never shows outside it; a box with no width shows nothing.
  void textStaysInItsBox() {
    DiagramTextStyle style = chartMessageStyle();
    const QImage cut = paintedImage(QSize(120, 40), [&](QPainter* painter) {
      ChatMermaidPacketPainter::drawTextInBox(painter, u"Destination port"_s,
                                              QRectF(10, 10, 40, 20), style, 0xFF000000, true);
    });
    // Drawing nothing would also keep within the box, so some paint is required first.
    QVERIFY(anyPainted(cut));
    QVERIFY(paintedOnlyInside(cut, QRect(10, 10, 40, 20)));
    QVERIFY(mermaidOneLine(u"Destination port"_s, style, 40).shownText().endsWith(u"…"_s));
    // A 6-pixel segment shrunk by 3 on each side leaves no box for its label.
    const QImage none = paintedImage(QSize(40, 40), [&](QPainter* painter) {
      ChatMermaidPacketPainter::drawTextInBox(
          painter, u"X"_s, QRectF(3, 3, 6, 30).adjusted(3, 3, -3, -3), style, 0xFF000000, true);
    });
    QVERIFY(!anyPainted(none));
    QCOMPARE(ChatMermaidPacketPainter::fieldColor(8), ChatMermaidPacketPainter::fieldColor(0));
    QCOMPARE(ChatMermaidPacketPainter::fieldColor(0), 0xFF1D4ED8u);
  }
};

YORB_TEST(ChatMermaidPacketViewTest)
#include "ChatMermaidPacketViewTest.moc"
