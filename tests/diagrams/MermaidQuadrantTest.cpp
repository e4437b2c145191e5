/*
 * Checks the reading of quadrant charts at two levels. parseQuadrantAxis is called directly to see
 * how one axis text splits into its low and high captions, while MP::parse takes whole sources to
 * show which lines reach the model. Lines that do not fit are passed over here without an error; a
 * source is refused when neither a point nor a quadrant caption remains.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidQuadrant.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

class MermaidQuadrantTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void axis_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::newRow("both ends") << "Low Reach --> High Reach"
                               << "Low Reach"
                               << "High Reach";
    QTest::newRow("one caption") << "Cost"
                                 << "Cost"
                                 << "";
    QTest::newRow("quoted") << " \"Low\" -->'High' "
                            << "Low"
                            << "High";
    // Only the first arrow divides the text, so the rest, with its own arrow, is the high caption.
    QTest::newRow("second arrow stays") << "a --> b --> c"
                                        << "a"
                                        << "b --> c";
    QTest::newRow("empty high") << "Low -->"
                                << "Low"
                                << "";
  }
  void axis() {
    QFETCH(QString, text);
    QFETCH(QString, low);
    QFETCH(QString, high);
    const auto [l, h] = MP::parseQuadrantAxis(text);
    QCOMPARE(l, low);
    QCOMPARE(h, high);
  }

  // Coordinates are pulled into the range 0 to 1: [1.3, -0.2] becomes (1, 0) and [.5,-.5] becomes
  // (0.5, 0). The D line has three numbers and the E line an exponent, so neither gives a point.
  // The capital in Quadrant-2 keeps that line from counting, which leaves quadrant2 empty.
  void chart() {
    const auto r = MP::parse(u"quadrantChart\n"
                             u"title Reach and engagement\n"
                             u"x-axis Low Reach --> High Reach\n"
                             u"y-axis Low Engagement --> High Engagement\n"
                             u"y-axis Bottom\n"
                             u"quadrant-1 We should expand\n"
                             u"quadrant-4 \"Re-evaluate\"\n"
                             u"quadrant-5 Nothing\n"
                             u"Quadrant-2 Nothing\n"
                             u"%% C: [0.1, 0.1]\n"
                             u"Campaign A: [0.3, 0.6]\n"
                             u"\"Campaign B\" : [1.3, -0.2]\n"
                             u"C: [.5,-.5]\n"
                             u"D: [1, 2, 3]\n"
                             u"E: [1e-1, 0.5]"_s);
    const ChatMermaidQuadrantChart* q = r.as<ChatMermaidQuadrantChart>();
    QVERIFY(q);
    QCOMPARE(q->title, u"Reach and engagement"_s);
    QCOMPARE(q->xAxisLow, u"Low Reach"_s);
    QCOMPARE(q->xAxisHigh, u"High Reach"_s);
    QCOMPARE(q->yAxisLow, u"Bottom"_s); // a later axis line replaces both captions
    QCOMPARE(q->yAxisHigh, QString());
    QCOMPARE(q->quadrant1, u"We should expand"_s);
    QCOMPARE(q->quadrant2, QString());
    QCOMPARE(q->quadrant4, u"Re-evaluate"_s);
    const QList<ChatMermaidQuadrantPoint> want = {
        {"Campaign A", 0.3, 0.6, 0}, {"Campaign B", 1, 0, 1}, {"C", 0.5, 0, 2}};
    QCOMPARE(q->points, want);
  }

  void validity_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("one quadrant caption") << "quadrant-2 Need to promote" << true;
    QTest::newRow("one point") << "A: [0, 1]" << true;
    // A title and axis captions alone do not make a chart, and an empty quoted caption counts as
    // none.
    QTest::newRow("axes and title only") << "title T\nx-axis a --> b\ny-axis c --> d" << false;
    QTest::newRow("empty caption") << "quadrant-3 \"\"" << false;
    QTest::newRow("nothing") << "%% only a comment" << false;
  }
  void validity() {
    QFETCH(QString, body);
    QFETCH(bool, ok);
    const auto r = MP::parse(u"quadrantChart\n"_s + body);
    // A mismatch returns here, so the error below is dereferenced only once the result is known to
    // have failed.
    QCOMPARE(r.ok(), ok);
    if (!ok) QCOMPARE(*r.error(), u"quadrant chart has no points or quadrant labels"_s);
  }
};

YORB_TEST(MermaidQuadrantTest)
#include "MermaidQuadrantTest.moc"
