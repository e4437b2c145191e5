/*
 * Checks the export pixel ratio for rows of width, height and device ratio, which pin a floor of
 * 3, a cap of 8192 divided by the longer side, and a final floor of 1.
 */
#include "TestRegistry.h"

#include "richtext/ExportPixelRatio.h"

#include <QtTest/QtTest>

using yorb::richtext::computeExportPixelRatio;

class ExportPixelRatioTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void ratio_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("device");
    QTest::addColumn<double>("expected");
    QTest::newRow("small table, ratio 2") << 400.0 << 300.0 << 2.0 << 3.0;
    QTest::newRow("device above 3") << 400.0 << 300.0 << 4.0 << 4.0;
    // The floor raises 2 to 3, but 3 * 4000 = 12000 exceeds 8192, so the cap wins with 2.048.
    QTest::newRow("4000 long") << 1000.0 << 4000.0 << 2.0 << 8192.0 / 4000.0;
    QTest::newRow("4096 wide") << 4096.0 << 10.0 << 1.0 << 2.0;
    // The cap would give 8192 / 10000 = 0.8192, so the final floor outranks it.
    QTest::newRow("never below 1") << 10000.0 << 10.0 << 1.0 << 1.0;
    // A longer side of 0 sets no cap, and the floor of 3 stands.
    QTest::newRow("empty layer") << 0.0 << 0.0 << 1.0 << 3.0;
  }
  void ratio() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, device);
    QFETCH(double, expected);
    QCOMPARE(computeExportPixelRatio(width, height, device), expected);
  }
};

YORB_TEST(ExportPixelRatioTest)
#include "ExportPixelRatioTest.moc"
