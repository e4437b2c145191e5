/*
 * Pins down how chart numbers are read from text and written back. Two readers return an empty
 * optional for text they refuse, one for decimals and one for whole numbers in the range of int,
 * and a formatter turns a double into text. Each has a table of inputs and a slot that makes a
 * single comparison per row, so a new case needs only a new row.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidChartNumbers.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace yorb::diagrams;
namespace N = yorb::diagrams::MermaidChartNumbers;

using MaybeDouble = std::optional<double>;
using MaybeInt = std::optional<int>;
// Qt Test stores table cells by meta type, so the optional types are declared as such to serve as
// columns and be read by QFETCH.
Q_DECLARE_METATYPE(MaybeDouble)
Q_DECLARE_METATYPE(MaybeInt)

class MermaidChartNumbersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MaybeDouble>("value");
    const MaybeDouble none;
    QTest::newRow("whole") << "42" << MaybeDouble(42);
    // Padding may include a no-break space, not just ASCII blanks.
    QTest::newRow("padded") << " \t12.5\u00A0" << MaybeDouble(12.5);
    QTest::newRow("plus") << "+3" << MaybeDouble(3);
    QTest::newRow("minus") << "-0.25" << MaybeDouble(-0.25);
    QTest::newRow("leading point") << ".5" << MaybeDouble(0.5);
    QTest::newRow("trailing point") << "5." << MaybeDouble(5);
    QTest::newRow("exponent") << "1e3" << MaybeDouble(1000);
    QTest::newRow("signed exponent") << "2.5E-2" << MaybeDouble(0.025);
    // A value too small for a double is accepted as 0, whereas one too large is refused in the
    // next row instead of becoming infinity.
    QTest::newRow("underflow is zero") << "1e-400" << MaybeDouble(0);
    QTest::newRow("overflow") << "1e400" << none;
    // 400 nines overflow without any exponent, since a double ends near 1.8e308.
    QTest::newRow("long overflow") << QString(400, u'9') << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("point only") << "." << none;
    QTest::newRow("bare exponent") << "1e" << none;
    QTest::newRow("thousands") << "1,000" << none;
    QTest::newRow("inner blank") << "1 000" << none;
    QTest::newRow("hex") << "0x10" << none;
    QTest::newRow("infinity word") << "Infinity" << none;
    QTest::newRow("nan word") << "NaN" << none;
    QTest::newRow("inf word") << "inf" << none;
    QTest::newRow("trailing text") << "3px" << none;
    QTest::newRow("two signs") << "--3" << none;
    // U+0663 is a decimal digit in Unicode, but it is not accepted as one here.
    QTest::newRow("arabic digit") << "\u0663" << none;
  }
  void readNumber() {
    QFETCH(QString, text);
    QFETCH(MaybeDouble, value);
    QCOMPARE(N::readNumber(text), value);
  }

  void readWholeNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MaybeInt>("value");
    QTest::newRow("plain") << " 7 " << MaybeInt(7);
    QTest::newRow("signs") << "-2" << MaybeInt(-2);
    QTest::newRow("plus") << "+4" << MaybeInt(4);
    // Both ends of int are accepted; 2147483648, one past the maximum, gives no value instead of
    // wrapping round.
    QTest::newRow("int max") << "2147483647" << MaybeInt(std::numeric_limits<int>::max());
    QTest::newRow("int min") << "-2147483648" << MaybeInt(std::numeric_limits<int>::min());
    QTest::newRow("past int") << "2147483648" << MaybeInt();
    QTest::newRow("huge") << QString(50, u'9') << MaybeInt();
    // The form of the text decides, not its value: a fraction part is refused even when it is
    // zero.
    QTest::newRow("fraction") << "5.0" << MaybeInt();
    QTest::newRow("word") << "x" << MaybeInt();
    QTest::newRow("sign only") << "-" << MaybeInt();
  }
  void readWholeNumber() {
    QFETCH(QString, text);
    QFETCH(MaybeInt, value);
    QCOMPARE(N::readWholeNumber(text), value);
  }

  void numberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2000.0 << "2000";
    // The sign of negative zero is dropped, so no "-0" appears.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    // The sum is not exactly 0.3, and the text keeps all the digits needed to read the same double
    // back.
    QTest::newRow("shortest") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("small") << 0.001 << "0.001";
    // Small values switch to an exponent, while 1e25 in the next row is written out in full.
    QTest::newRow("tiny") << 1.5e-7 << "1.5e-7";
    QTest::newRow("large whole stays whole") << 1e25 << "10000000000000000000000000";
    QTest::newRow("negative") << -7.25 << "-7.25";
    // Infinity has no digits to show and is written as "0".
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0";
  }
  void numberText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(N::numberText(value), text);
  }
};

YORB_TEST(MermaidChartNumbersTest)
#include "MermaidChartNumbersTest.moc"
