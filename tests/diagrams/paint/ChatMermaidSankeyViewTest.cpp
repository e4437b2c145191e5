#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidSankeyView.h"
#include "diagrams/paint/DiagramText.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidSankey> sankeyOf(const QString& rows) {
  return chartOf<ChatMermaidSankey>(u"sankey-beta\n"_s + rows);
}

ChatMermaidSankeyPainter::Layout layoutOf(const QString& rows) {
  return ChatMermaidSankeyPainter(sankeyOf(rows),
                                  ChatMermaidSankeyView::labelStyle(chartMessageStyle()))
      .layout(ChatMermaidSankeyView::canvasSize);
}

bool near(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

bool nearRect(const QRectF& r, double l, double t, double right, double b) {
  return near(r.left(), l) && near(r.top(), t) && near(r.right(), right) && near(r.bottom(), b);
}

QString show(const QRectF& r) {
  return u"(%1, %2)-(%3, %4)"_s.arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

} // namespace

class ChatMermaidSankeyViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  // One source feeding two targets: every figure of the layout, from the scale to the labels.
  void oneSourceTwoTargets() {
    const auto l = layoutOf(u"A,B,10\nA,C,30"_s);
    QCOMPARE(l.topLevel, 1);
    QVERIFY(near(l.scale, 6.3));
    QVERIFY2(nearRect(l.nodes[0], 0, 4, 12, 256), qPrintable(show(l.nodes[0])));
    QVERIFY2(nearRect(l.nodes[1], 308, 0, 320, 63), qPrintable(show(l.nodes[1])));
    QVERIFY2(nearRect(l.nodes[2], 308, 71, 320, 260), qPrintable(show(l.nodes[2])));
    QCOMPARE(l.bands.size(), 2);
    QVERIFY(near(l.bands[0].y1, 4) && near(l.bands[0].y2, 0) && near(l.bands[0].thickness, 63));
    QVERIFY(near(l.bands[1].y1, 67) && near(l.bands[1].y2, 71) && near(l.bands[1].thickness, 189));
    // The band's outline runs from the source's edge to the target's.
    const QRectF band = l.bands[1].path.boundingRect();
    QVERIFY2(nearRect(band, 12, 67, 308, 260), qPrintable(show(band)));
    QCOMPARE(l.bands[0].color, 0x520F766Eu); // the source's colour at 0.32
    QVERIFY(near(l.labels[0].topLeft.x(), 16));
    for (int i : {1, 2}) {
      const auto& label = l.labels[i];
      QVERIFY(near(label.topLeft.x() + label.text.width(), 304));
      QVERIFY(label.text.width() <= 302);
      QVERIFY(near(label.topLeft.y() + label.text.height() / 2, l.nodes[i].center().y()));
    }
  }

  void levels_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QList<int>>("levels");
    // A target sits at its longest path from a source; a source stays in column 0.
    QTest::newRow("longest path") << u"A,B,1\nB,C,1\nD,C,1\nA,C,1"_s << QList<int>{0, 1, 2, 0};
    // The link that closes a cycle flows back and gives no level.
    QTest::newRow("cycle") << u"A,B,1\nB,C,1\nC,A,1"_s << QList<int>{0, 1, 2};
    QTest::newRow("cycle entered midway")
        << u"V,S,6\nV,L,4\nS,T,3\nS,P,2\nT,P,2\nP,R,3\nR,P,3"_s << QList<int>{0, 1, 1, 2, 3, 4};
    QTest::newRow("self link") << u"A,A,1"_s << QList<int>{0};
  }
  void levels() {
    QFETCH(QString, rows);
    QFETCH(QList<int>, levels);
    const auto diagram = sankeyOf(rows);
    QVERIFY(diagram);
    QCOMPARE(ChatMermaidSankeyPainter::levels(*diagram), levels);
    // The cycle still lays out and paints on the canvas.
    const auto l = layoutOf(rows);
    QCOMPARE(l.nodes.size(), levels.size());
    for (const QRectF& r : l.nodes)
      QVERIFY2(r.left() >= 0 && r.right() <= 320 + 1e-9 && r.top() >= -1e-9 &&
                   r.bottom() <= 260 + 1e-9,
               qPrintable(show(r)));
  }

  void cycleReadsClearly_data() {
    QTest::addColumn<double>("width");
    QTest::newRow("narrowest") << 0.0;
    QTest::newRow("message wide") << 950.0;
  }
  // The demo's visitors, whose renewals come back round to paid: a cycle laid out readably at the
  // width the message offers. Labels are whole and meet neither each other nor a bar, the bars
  // stand apart, and the renewals' loop leaves Renewed's right side, runs below every bar and
  // comes into Paid's left side, crossing no bar.
  void cycleReadsClearly() {
    QFETCH(double, width);
    const ChatMermaidSankeyView view(
        sankeyOf(u"Visitors,Sign-ups,60\nVisitors,Left,40\nSign-ups,Trial,35\n"
                 u"Sign-ups,Paid,25\nTrial,Paid,20\nPaid,Renewed,30\nRenewed,Paid,30"_s),
        chartMessageStyle(), width);
    QVERIFY(view.size().width() >= width);
    QCOMPARE(view.canvas().width(), view.size().width() - 24);
    const QRectF canvas(QPointF(0, 0), view.canvas().size());
    const auto l = view.painter().layout(canvas.size());
    QCOMPARE(l.nodes.size(), 6);
    for (qsizetype i = 0; i < l.labels.size(); ++i) {
      const QRectF a(l.labels[i].topLeft, l.labels[i].text.size());
      QVERIFY2(!l.labels[i].text.truncated(), qPrintable(l.labels[i].text.shownText()));
      QVERIFY2(canvas.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(a), qPrintable(show(a)));
      for (qsizetype j = 0; j < l.labels.size(); ++j) {
        QVERIFY2(!a.intersects(l.nodes[j]), qPrintable(l.labels[i].text.shownText()));
        if (j == i) continue;
        QVERIFY2(
            !a.intersects(QRectF(l.labels[j].topLeft, l.labels[j].text.size())),
            qPrintable(l.labels[i].text.shownText() + u" / "_s + l.labels[j].text.shownText()));
        QVERIFY(!l.nodes[i].adjusted(-4, -4, 4, 4).intersects(l.nodes[j]));
      }
    }
    const QRectF paid = l.nodes[4], renewed = l.nodes[5];
    const auto& loop = l.bands.last();
    QVERIFY(loop.loop);
    for (qsizetype i = 0; i + 1 < l.bands.size(); ++i)
      QVERIFY(!l.bands[i].loop);
    const double mid = loop.thickness / 2;
    QVERIFY(loop.path.contains(QPointF(renewed.right() + 0.5, loop.y1 + mid)));
    QVERIFY(loop.path.contains(QPointF(paid.left() - 0.5, loop.y2 + mid)));
    // Flush ends: nothing of the band beyond its ends' outer edges beside the nodes.
    QVERIFY(!loop.path.contains(QPointF(renewed.right() + 0.5, loop.y1 - 1)));
    QVERIFY(!loop.path.contains(QPointF(paid.left() - 0.5, loop.y2 - 1)));
    for (const QRectF& r : l.nodes)
      QVERIFY2(!loop.path.intersects(r.adjusted(0.5, 0.5, -0.5, -0.5)), qPrintable(show(r)));
    const QRectF box = loop.path.boundingRect();
    QVERIFY2(canvas.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box), qPrintable(show(box)));
    for (const QRectF& r : l.nodes)
      QVERIFY2(box.bottom() > r.bottom() + loop.thickness, qPrintable(show(box)));
  }

  // A node is as tall as its larger side; the smaller side's bands start at its top.
  void unevenNodeIsTallAsItsLargerSide() {
    const auto l = layoutOf(u"A,B,10\nB,C,4"_s);
    const QRectF b = l.nodes[1];
    QVERIFY(near(b.height(), 10 * l.scale));
    QVERIFY(near(l.bands[1].y1, b.top()));
    QVERIFY(near(l.bands[1].thickness, 4 * l.scale));
  }

  void overflowingValuesDrawNothing() {
    QVERIFY(layoutOf(u"A,B,1e308\nA,C,1e308"_s).empty());
    QVERIFY(!layoutOf(u"A,B,1e300\nA,C,1e300"_s).empty());
  }

  void paletteRepeatsAfterTenNodes() {
    QCOMPARE(ChatMermaidSankeyPainter::nodeColor(10), ChatMermaidSankeyPainter::nodeColor(0));
    QCOMPARE(ChatMermaidSankeyPainter::nodeColor(8), 0xFF4D7C0Fu);
  }

  // A long first-column name is cut to end at least 2 short of the canvas's right edge.
  void longNameIsCutBeforeTheEdge() {
    const QString name = u"A very long source name that cannot fit beside its node"_s;
    const auto l = layoutOf(name + u",B,1\nB,C,1"_s);
    const auto& label = l.labels[0];
    QVERIFY(label.text.shownText().endsWith(u"…"));
    QVERIFY(label.topLeft.x() + label.text.width() <= 318 + 1e-9);
  }

  // The canvas takes the width offered and never less than the nodes' least area.
  void viewTakesTheOfferedWidthAndPaints() {
    const ChatMermaidSankeyView view(sankeyOf(u"A,B,10\nA,C,30"_s), chartMessageStyle(), 500);
    QCOMPARE(view.size(), QSizeF(500, 284));
    QCOMPARE(view.canvas(), QRectF(12, 12, 476, 260));
    QCOMPARE(view.atWidth(200)->size(), QSizeF(344, 284));
    const QImage image = renderScene(view);
    QCOMPARE(image.pixel(18, 12 + 130), 0xFF0F766Eu);  // node A, opaque
    QCOMPARE(image.pixel(482, 12 + 200), 0xFFB45309u); // node C, at the canvas's right end
  }
};

YORB_TEST(ChatMermaidSankeyViewTest)
#include "ChatMermaidSankeyViewTest.moc"
