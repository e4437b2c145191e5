// The rectangle grid names every rectangle that overlaps a query, wherever the rectangles lie:
// inside its bounds, far beyond them on any side, across them, or moved out of them.
#include "TestRegistry.h"

#include "diagrams/paint/DiagramRectGrid.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest/QtTest>

#include <vector>

using namespace yorb::diagrams;

namespace {

bool overlaps(const QRectF& a, const QRectF& b) {
  return std::min(a.right(), b.right()) > std::max(a.left(), b.left()) &&
         std::min(a.bottom(), b.bottom()) > std::max(a.top(), b.top());
}

// A rectangle anywhere from far before the bounds to far past them, at times one wider than
// the bounds themselves.
QRectF randomRect(QRandomGenerator& random, const QRectF& bounds) {
  const double span = 3 * std::max(bounds.width(), bounds.height()) + 1;
  const double x = bounds.center().x() + (random.generateDouble() - 0.5) * span;
  const double y = bounds.center().y() + (random.generateDouble() - 0.5) * span;
  const double wide = random.bounded(8) == 0 ? span : 60;
  return QRectF(x, y, random.generateDouble() * wide, random.generateDouble() * wide);
}

} // namespace

class DiagramRectGridTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void namesEveryOverlap_data() {
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<double>("cell");
    QTest::addColumn<int>("count");
    QTest::newRow("cells of the bounds") << QRectF(0, 0, 400, 300) << 32.0 << 60;
    QTest::newRow("bounds far from the origin") << QRectF(-9000, 5000, 200, 900) << 40.0 << 60;
    QTest::newRow("few cells for wide bounds") << QRectF(0, 0, 1e7, 1e6) << 1.0 << 40;
    QTest::newRow("a line for bounds") << QRectF(0, 50, 500, 0) << 20.0 << 60;
    QTest::newRow("empty bounds") << QRectF() << 32.0 << 30;
  }
  void namesEveryOverlap() {
    QFETCH(QRectF, bounds);
    QFETCH(double, cell);
    QFETCH(int, count);
    QRandomGenerator random(11);
    for (int round = 0; round < 20; ++round) {
      DiagramRectGrid grid(cell, bounds, std::size_t(count));
      std::vector<QRectF> rects;
      for (int i = 0; i < count; ++i) {
        rects.push_back(randomRect(random, bounds));
        grid.insert(i, rects.back());
      }
      // Some move, out of the bounds or into them.
      for (int k = 0; k < count / 3; ++k) {
        const int i = int(random.bounded(count));
        const QRectF to = randomRect(random, bounds);
        grid.move(i, rects[std::size_t(i)], to);
        rects[std::size_t(i)] = to;
      }
      for (int q = 0; q < 50; ++q) {
        const QRectF query = randomRect(random, bounds);
        QSet<int> named;
        grid.forCandidates(query, [&](int i) { named.insert(i); });
        for (int i = 0; i < count; ++i)
          if (overlaps(query, rects[std::size_t(i)]) && !named.contains(i))
            QFAIL(qPrintable(QStringLiteral("round %1: rectangle %2 overlaps the query unnamed")
                                 .arg(round)
                                 .arg(i)));
      }
    }
  }
};

YORB_TEST(DiagramRectGridTest)
#include "DiagramRectGridTest.moc"
