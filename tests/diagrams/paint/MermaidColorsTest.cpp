/*
 * Pins the exact ARGB values of the diagram colours and the rules that choose them. Data tables
 * run backgrounds, text colours and alpha values through the colour functions, and the remaining
 * tests cover the luminance threshold, the chart palette and the base font size. Colours are
 * compared as whole 32-bit values, alpha in the top byte, so a difference of one step in any
 * channel fails.
 */
#include "TestRegistry.h"

#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/paint/MermaidColors.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;

class MermaidColorsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Every background function and the dark test, as one table.
  void backgroundColours_data() {
    QTest::addColumn<quint32>("background");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<quint32>("surface");
    QTest::addColumn<quint32>("box");
    QTest::addColumn<quint32>("label");
    QTest::addColumn<quint32>("subgraph");
    QTest::addColumn<quint32>("node");
    QTest::addColumn<quint32>("panel");
    // The six entries follow the column order from surface to panel, because row() passes them on
    // by position. Reordering either side alone would check colours against the wrong function.
    const quint32 lightRow[] = {0xE6FFFFFF, 0xF0FFFFFF, 0xF5FFFFFF,
                                0xFFF7F4EC, 0xFFFFFFFF, 0xFFF0F5FF};
    const quint32 darkRow[] = {0x0AFFFFFF, 0x14FFFFFF, 0xF5111827,
                               0xFF111827, 0xFF1F2937, 0x08FFFFFF};
    const auto row = [](const char* name, quint32 bg, bool dark, const quint32* c) {
      QTest::newRow(name) << bg << dark << c[0] << c[1] << c[2] << c[3] << c[4] << c[5];
    };
    row("white", 0xFFFFFFFF, false, lightRow);
    row("paper", 0xFFFFFCF5, false, lightRow);
    row("night", 0xFF111827, true, darkRow);
    row("slate", 0xFF1F2937, true, darkRow);
    row("black", 0xFF000000, true, darkRow);
    // The alpha of the background plays no part.
    row("translucent white", 0x00FFFFFF, false, lightRow);
  }
  void backgroundColours() {
    QFETCH(quint32, background);
    QFETCH(bool, dark);
    QFETCH(quint32, surface);
    QFETCH(quint32, box);
    QFETCH(quint32, label);
    QFETCH(quint32, subgraph);
    QFETCH(quint32, node);
    QFETCH(quint32, panel);
    QCOMPARE(isDarkDiagramBackground(background), dark);
    QCOMPARE(mermaidSurfaceColor(background), surface);
    QCOMPARE(mermaidBoxFillColor(background), box);
    QCOMPARE(mermaidLabelBackgroundColor(background), label);
    QCOMPARE(mermaidSubgraphFillColor(background), subgraph);
    QCOMPARE(mermaidNodeFillColor(background), node);
    QCOMPARE(mermaidPanelColor(background), panel);
  }

  void textColours_data() {
    QTest::addColumn<std::optional<quint32>>("style");
    QTest::addColumn<quint32>("text");
    QTest::addColumn<quint32>("graph");
    // An unset style falls back to the same ink as the next row. The two results differ only in
    // their alpha byte, DB for text and E0 for graph text.
    QTest::newRow("unset") << std::optional<quint32>() << 0xDB2A2214u << 0xE02A2214u;
    // The alpha is replaced, not multiplied.
    QTest::newRow("translucent ink")
        << std::optional<quint32>(0x402A2214u) << 0xDB2A2214u << 0xE02A2214u;
    QTest::newRow("opaque red") << std::optional<quint32>(0xFFFF0000u) << 0xDBFF0000u
                                << 0xE0FF0000u;
  }
  void textColours() {
    QFETCH(std::optional<quint32>, style);
    QFETCH(quint32, text);
    QFETCH(quint32, graph);
    QCOMPARE(mermaidTextColor(style), text);
    QCOMPARE(mermaidGraphTextColor(style), graph);
  }

  void alphaRoundsHalvesAway_data() {
    QTest::addColumn<double>("alpha");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("0.18") << 0.18 << 0x2E000000u;
    QTest::newRow("0.94") << 0.94 << 0xF0000000u;
    // 0.9 * 255 = 229.5 goes up to 230, which is E6. Truncation would give E5.
    QTest::newRow("0.9 is 229.5") << 0.9 << 0xE6000000u;
    QTest::newRow("0.5 is 127.5") << 0.5 << 0x80000000u;
    QTest::newRow("0") << 0.0 << 0x00000000u;
    QTest::newRow("1") << 1.0 << 0xFF000000u;
  }
  void alphaRoundsHalvesAway() {
    QFETCH(double, alpha);
    QFETCH(quint32, expected);
    // The input carries an alpha of its own, 12, which must not show in the result: 0.5 gives 80
    // whatever was there before.
    QCOMPARE(mermaidWithAlpha(0x12000000, alpha), expected);
  }

  // Light only when (L + 0.05)^2 is strictly above 0.15.
  void thresholdCountsAsDark() {
    // The rounded square root may fall on either side of the threshold. The first loop steps down,
    // one double at a time, until the value counts as dark. The second then steps up, checking
    // each dark value, and ends on the smallest one that is light. It runs at least once, since
    // the first loop stops only at or below 0.15.
    double l = std::sqrt(0.15) - 0.05;
    while ((l + 0.05) * (l + 0.05) > 0.15)
      l = std::nextafter(l, 0.0);
    while ((l + 0.05) * (l + 0.05) <= 0.15) {
      QVERIFY(isDarkDiagramLuminance(l));
      l = std::nextafter(l, 1.0);
    }
    QVERIFY(!isDarkDiagramLuminance(l));
  }

  void chartPaletteWrapsByOrder() {
    QCOMPARE(mermaidChartPalette.size(), std::size_t(10));
    QCOMPARE(mermaidChartColor(0), 0xFF0F766Eu);
    QCOMPARE(mermaidChartColor(9), 0xFFDC2626u);
    // Order 13 wraps round the ten entries to index 3.
    QCOMPARE(mermaidChartColor(13), 0xFF166534u);
  }

  void baseFontSize() {
    DiagramTextStyle style;
    // A style without a font size gets 13, while a size that is set wins.
    QCOMPARE(mermaidBaseFontSize(style), 13.0);
    style.fontSize = 15.5;
    QCOMPARE(mermaidBaseFontSize(style), 15.5);
  }
};

YORB_TEST(MermaidColorsTest)
#include "MermaidColorsTest.moc"
