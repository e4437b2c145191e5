/*
 * Checks the pie chart's legend percentages, panel geometry, wedge colours and repaint rule.
 * Charts are mostly built from plain value lists; a view lays them out for a given width, while
 * the wedge painter is also run alone on a 200 by 200 image to read single pixels. The painter is
 * handed a pointer to the slice list together with the total, and those two decide whether it
 * repaints.
 */
#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidPieView.h"
#include "diagrams/paint/MermaidColors.h"

#include <QtTest/QtTest>

#include <limits>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

// Slices get rising order numbers from firstOrder on. The order picks the colour, so a later
// starting value tests the palette without needing a long list.
std::shared_ptr<ChatMermaidPieChart> pieOf(const QList<double>& values, int firstOrder = 0) {
  auto pie = std::make_shared<ChatMermaidPieChart>();
  for (int i = 0; i < values.size(); ++i)
    pie->slices.push_back({u"S%1"_s.arg(i), values[i], firstOrder + i});
  return pie;
}

} // namespace

class ChatMermaidPieViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void legendShares_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("first");
    QTest::newRow("the whole") << QList<double>{5} << "S0 (100.0%)";
    QTest::newRow("a third") << QList<double>{1, 1, 1} << "S0 (33.3%)";
    // 1 of 16 is exactly 6.25: a tie, away from zero (printf would give 6.2).
    QTest::newRow("an exact tie") << QList<double>{1, 15} << "S0 (6.3%)";
    // The plain sum, 2.2e308, is infinite as a double and would turn each share into 0%. The true
    // share is 1 / 2.2 = 45.45%, shown as 45.5%.
    QTest::newRow("a sum past the largest double")
        << QList<double>{1e308, 1e308, 2e307} << "S0 (45.5%)";
  }
  void legendShares() {
    QFETCH(QList<double>, values);
    QFETCH(QString, first);
    const auto pie = pieOf(values);
    const ChatMermaidPieView view(pie, chartMessageStyle(), 400);
    QCOMPARE(view.legend().size(), values.size());
    QCOMPARE(view.legend().first().text.shownText(), first);
  }

  void nothingToShareIsAnEmptyView() {
    // A total of zero gives no shares to divide, so the view has no legend and takes up no space.
    auto pie = pieOf({0, 0});
    const ChatMermaidPieView view(pie, chartMessageStyle(), 400);
    QVERIFY(view.empty());
    QCOMPARE(view.size(), QSizeF(0, 0));
    QVERIFY(view.legend().isEmpty());
  }

  // The pie stays 200 by 200 and centred on a wide panel; without a title it comes first.
  void panelGeometry() {
    const auto titled =
        chartOf<ChatMermaidPieChart>(u"pie title Pets\n\"Dogs\" : 3\n\"Cats\" : 2"_s);
    const ChatMermaidPieView wide(titled, chartMessageStyle(), 600);
    QCOMPARE(wide.panel().width(), 600.0);
    QCOMPARE(wide.pieBox().size(), QSizeF(200, 200));
    QCOMPARE(wide.pieBox().center().x(), 300.0);
    QCOMPARE(wide.pieBox().top(), wide.titleBox().bottom() + 12);
    const ChatMermaidPieView untitled(pieOf({3, 2}), chartMessageStyle(), 600);
    QCOMPARE(untitled.pieBox().top(), 16.0);
    // The legend follows the 16 of padding, the 200 of the pie and a gap of 14, which puts it at
    // 230.
    QCOMPARE(untitled.legend().first().box.top(), 16.0 + 200 + 14);
    // Entries that do not fit one line go on to further centred lines, 8 apart.
    const ChatMermaidPieView narrow(pieOf({1, 1, 1, 1, 1, 1}), chartMessageStyle(), 240);
    const auto& legend = narrow.legend();
    QCOMPARE(legend[2].box.top(), legend[0].box.bottom() + 8);
    QCOMPARE(legend[2].box.left(), legend[0].box.left());
    // The padding of 16 leaves the span from 16 to 224; a centred last line has equal space left
    // over on both sides of it.
    QVERIFY(std::abs((legend[4].box.left() - 16) - (224 - legend[5].box.right())) < 1e-9);
  }

  // Wedges start at 12 o'clock and go clockwise, each in the colour of its order mod 10.
  void wedgesFromTwelveClockwise() {
    const auto pie = pieOf({1, 1});
    const QImage image = paintedImage(QSize(200, 200), [&](QPainter* p) {
      ChatMermaidPiePainter(&pie->slices, 2).paint(p, QSizeF(200, 200));
    });
    // Two equal values split the circle down the middle. The first wedge sweeps clockwise from the
    // top through the right half, so x = 150 is in it and x = 50 is in the second.
    QCOMPARE(image.pixel(150, 100), mermaidChartPalette[0]);
    QCOMPARE(image.pixel(50, 100), mermaidChartPalette[1]);
    // Order 10 wraps round to the first colour, and a single slice fills the whole circle.
    const auto eleventh = pieOf({1}, 10);
    const QImage one = paintedImage(QSize(200, 200), [&](QPainter* p) {
      ChatMermaidPiePainter(&eleventh->slices, 1).paint(p, QSizeF(200, 200));
    });
    // The probe is 40 left of and 40 below the centre, about 57 away and so well inside the radius
    // of 100.
    QCOMPARE(one.pixel(60, 140), 0xFF0F766Eu);
    QCOMPARE(qAlpha(one.pixel(2, 2)), 0); // outside the circle
  }

  void repaintComparesListIdentityAndTotal() {
    const auto pie = pieOf({1, 2});
    const auto copy = pieOf({1, 2});
    const ChatMermaidPiePainter a(&pie->slices, 3);
    QVERIFY(!a.shouldRepaint(ChatMermaidPiePainter(&pie->slices, 3)));
    // The copy holds equal values at another address, which is enough to repaint.
    QVERIFY(a.shouldRepaint(ChatMermaidPiePainter(&copy->slices, 3)));
    QVERIFY(a.shouldRepaint(ChatMermaidPiePainter(&pie->slices, 4)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ChatMermaidPiePainter n(&pie->slices, nan);
    // NaN is unequal to itself, so a NaN total repaints even with the same list.
    QVERIFY(n.shouldRepaint(ChatMermaidPiePainter(&pie->slices, nan)));
  }
};

YORB_TEST(ChatMermaidPieViewTest)
#include "ChatMermaidPieViewTest.moc"
