#include "TestRegistry.h"

#include "diagrams/paint/MermaidNumberText.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace yorb::diagrams;

class MermaidNumberTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void oneDecimal_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Exact ties go away from zero, where printf's ties-to-even gives 6.2, 0.2 and -6.2.
    QTest::newRow("tie up") << 6.25 << "6.3";
    QTest::newRow("tie at .75") << 0.75 << "0.8";
    QTest::newRow("tie of an even tenth") << 0.25 << "0.3";
    QTest::newRow("negative tie") << -6.25 << "-6.3";
    // Not ties: the exact binary value decides, not the value times ten rounded in floating
    // point (0.15 is 0.1499999…, yet 0.15 * 10 rounds to 1.5).
    QTest::newRow("just below a tie") << 0.15 << "0.1";
    QTest::newRow("just above a tie") << 0.35 << "0.3";
    QTest::newRow("a third") << 100.0 / 3 << "33.3";
    QTest::newRow("whole") << 100.0 << "100.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("large") << 12345678.96 << "12345679.0";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "-inf";
  }
  void oneDecimal() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(mermaidOneDecimal(value), text);
  }
};

YORB_TEST(MermaidNumberTextTest)
#include "MermaidNumberTextTest.moc"
