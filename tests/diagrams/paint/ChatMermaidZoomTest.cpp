/*
 * Checks zooming and panning of a diagram on three levels. Free functions compute a fit, a step, a
 * pan limit or a wheel zoom from plain numbers. The canvas model applies them: a layout fits the
 * content and publishes its scale and limits to a controller, whose zoom actions lead back into
 * the model. The controller tells listeners of changes through one signal, which is held back
 * while a frame scope is open. Offsets are in viewport pixels, so a content point p appears at p *
 * scale + offset.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidZoomCanvasModel.h"
#include "diagrams/paint/ChatMermaidZoomController.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::diagrams;

namespace {

// The aggregate takes the height first, while callers here name the content first because it is
// what varies.
ChatMermaidZoomSettings settings(QSizeF content, double height = 300, double min = 0.8,
                                 double max = 2.2) {
  return {height, content, min, max};
}

// Stands for an action that is set, as opposed to nullptr.
void noop() {}

} // namespace

class ChatMermaidZoomTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fit_data() {
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("effectiveMin");
    QTest::addColumn<double>("readable");
    // The smaller of 500 / 2000 and 300 / 1000 wins. The 250 high result is centred by (300 - 250)
    // / 2 = 25, and the minimum of 0.8 drops to 0.25 so that the fit stays reachable.
    QTest::newRow("larger content scales down, centred")
        << QSizeF(500, 300) << QSizeF(2000, 1000) << 0.25 << QPointF(0, 25) << 0.25 << 0.0;
    QTest::newRow("smaller content stays at 1, centred")
        << QSizeF(500, 300) << QSizeF(200, 100) << 1.0 << QPointF(150, 100) << 0.8 << 0.9;
    // The 1 by 1 size only keeps the scale finite; centring uses the real size of 0, which gives
    // 250 and not 249.5.
    QTest::newRow("empty content counts as 1 by 1")
        << QSizeF(500, 300) << QSizeF(0, 0) << 1.0 << QPointF(250, 150) << 0.8 << 0.0;
    // The width would need 10 / 100000 = 0.0001. At 0.01 the content is 1000 wide and centring
    // makes the offset negative: (10 - 1000) / 2 = -495.
    QTest::newRow("never below 0.01")
        << QSizeF(10, 10) << QSizeF(100000, 100) << 0.01 << QPointF(-495, 4.5) << 0.01 << 0.0;
    // A tall diagram opens with readable text, its top in view and centred across; zooming out
    // still reaches the whole.
    QTest::newRow("tall content opens readable at its top")
        << QSizeF(500, 300) << QSizeF(400, 3000) << 0.9 << QPointF(70, 0) << 0.1 << 0.9;
    QTest::newRow("readable above 1 opens at 1")
        << QSizeF(500, 300) << QSizeF(400, 3000) << 1.0 << QPointF(50, 0) << 0.1 << 1.5;
    QTest::newRow("fitting content stays fitted")
        << QSizeF(500, 300) << QSizeF(1000, 400) << 0.5 << QPointF(0, 50) << 0.5 << 0.4;
  }
  void fit() {
    QFETCH(QSizeF, viewport);
    QFETCH(QSizeF, content);
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    QFETCH(double, effectiveMin);
    QFETCH(double, readable);
    const ChatMermaidZoomFit f = fitChatMermaidZoom(viewport, content, 0.8, 2.2, readable);
    QCOMPARE(f.view.scale, scale);
    QCOMPARE(f.view.offset, offset);
    QCOMPARE(f.effectiveMinScale, effectiveMin);
  }

  void viewportSize() {
    QCOMPARE(chatMermaidViewportSize(640, 900, 360), QSizeF(640, 360));
    // A width that is infinite or not a number is replaced by the second argument, and neither
    // side may fall below 1.
    QCOMPARE(chatMermaidViewportSize(qInf(), 900, 360), QSizeF(900, 360));
    QCOMPARE(chatMermaidViewportSize(qQNaN(), 900, 0), QSizeF(900, 1));
    QCOMPARE(chatMermaidViewportSize(0, 0, 0), QSizeF(1, 1));
  }

  // The viewport centre stays where it was; at a bound nothing changes.
  void zoomSteps() {
    const ChatMermaidZoomView view{1.0, QPointF(-100, 20)};
    const QSizeF viewport(500, 300);
    // The centre shows content point (350, 130), so the offset has to become (-170, -6) at scale
    // 1.2.
    const auto in = stepChatMermaidZoom(view, 0.2, viewport, 0.8, 2.2);
    QVERIFY(in);
    QCOMPARE(in->scale, 1.2);
    const QPointF centre(250, 150);
    const QPointF before = (centre - view.offset) / view.scale;
    const QPointF after = (centre - in->offset) / in->scale;
    QVERIFY(qAbs(before.x() - after.x()) < 1e-9 && qAbs(before.y() - after.y()) < 1e-9);
    QCOMPARE(stepChatMermaidZoom({2.1, {}}, 0.2, viewport, 0.8, 2.2)->scale, 2.2);
    QVERIFY(!stepChatMermaidZoom({2.2, {}}, 0.2, viewport, 0.8, 2.2));
    QVERIFY(!stepChatMermaidZoom({0.8, {}}, -0.2, viewport, 0.8, 2.2));
    // The 0.0005 left up to the bound is too little to count as a step, so the result is empty as
    // it is at 2.2 itself.
    QVERIFY(!stepChatMermaidZoom({2.1995, {}}, 0.2, viewport, 0.8, 2.2));
  }

  void panStaysWithinTheMargin() {
    const QSizeF viewport(500, 300);
    const QSizeF content(2000, 1000);
    // Dragged far to the right: the content's left edge may come 48 (at scale 1) inside.
    ChatMermaidZoomView v = clampChatMermaidPan({1.0, QPointF(400, 0)}, viewport, content, 48);
    QCOMPARE(v.offset.x(), 48.0);
    // The margin is in content units and shrinks with the scale: the lowest x is 500 - (2000 + 48)
    // * 0.5 = -524.
    v = clampChatMermaidPan({0.5, QPointF(-5000, -5000)}, viewport, content, 48);
    QCOMPARE(v.offset, QPointF(500 - 2048 * 0.5, 300 - 1048 * 0.5));
    // Content smaller than the viewport may move, but its margin stays inside.
    v = clampChatMermaidPan({1.0, QPointF(1000, -1000)}, viewport, QSizeF(100, 100), 48);
    QCOMPARE(v.offset, QPointF(500 - 148, 48));
  }

  void wheelZoomKeepsThePointerPoint() {
    const ChatMermaidZoomView v{1.0, QPointF(10, 10)};
    // One wheel notch of 120 multiplies the scale by 1.1. Content point (90, 40) stays under the
    // pointer, which moves the offset from (10, 10) to (1, 6).
    const ChatMermaidZoomView z =
        zoomChatMermaidAt(v, chatMermaidWheelFactor(120), QPointF(100, 50), 0.5, 2.0);
    QVERIFY(qAbs(z.scale - 1.1) < 1e-12);
    QCOMPARE((QPointF(100, 50) - z.offset) / z.scale, (QPointF(100, 50) - v.offset) / v.scale);
    QCOMPARE(zoomChatMermaidAt(v, 100, QPointF(), 0.5, 2.0).scale, 2.0);
  }

  // The canvas model keeps the user's view across a rebuild with the same sizes, and refits
  // when the width changes.
  void canvasKeepsOrRefits() {
    // Declared before the canvas and so destroyed after it, because the canvas still clears its
    // actions here when it goes.
    ChatMermaidZoomController controller;
    int repaints = 0;
    ChatMermaidZoomCanvasModel canvas(&controller, settings(QSizeF(2000, 1000)),
                                      [&] { ++repaints; });
    canvas.zoomIn(); // before the first layout: nothing
    QCOMPARE(repaints, 0);
    canvas.layout(500);
    QCOMPARE(canvas.view().scale, 0.25);
    QCOMPARE(controller.minScale(), 0.25);
    QCOMPARE(controller.maxScale(), 2.2);
    QVERIFY(controller.zoomIn() && controller.zoomOut());

    // The first call fetches the action, the second runs it. It adds 0.2 to the fitted 0.25 and
    // repaints once; the layout before it asked for no repaint.
    controller.zoomIn()();
    QCOMPARE(repaints, 1);
    QVERIFY(qAbs(canvas.view().scale - 0.45) < 1e-12);
    QCOMPARE(controller.scale(), canvas.view().scale);
    canvas.layout(500);
    QVERIFY(qAbs(canvas.view().scale - 0.45) < 1e-12);
    canvas.layout(640);
    // The changed width drops the user's 0.45 for a new fit, the smaller of 640 / 2000 and 300 /
    // 1000.
    QCOMPARE(canvas.view().scale, 0.3);

    // New settings reset the fit even after a gesture.
    canvas.beginGesture();
    canvas.update(&controller, settings(QSizeF(1000, 1000)));
    QVERIFY(!canvas.userAdjusted());
    canvas.layout(640);
    QCOMPARE(canvas.view().scale, 0.3);
    // The scale is 0.3 for the old content too, so it is the offset that proves the refit: (640 -
    // 300) / 2 = 170, where the old width gave 20.
    QCOMPARE(canvas.view().offset, QPointF(170, 0));
  }

  void canvasDetachesFromItsController() {
    ChatMermaidZoomController first;
    ChatMermaidZoomController second;
    {
      ChatMermaidZoomCanvasModel canvas(&first, settings(QSizeF(100, 100)));
      // Actions are handed over on construction and on update, without waiting for a layout.
      QVERIFY(first.zoomIn());
      canvas.update(&second, settings(QSizeF(100, 100)));
      QVERIFY(!first.zoomIn());
      QVERIFY(second.zoomIn());
    }
    QVERIFY(!second.zoomIn() && !second.zoomOut());
  }

  void controllerNotifiesOnChange() {
    ChatMermaidZoomController c;
    QSignalSpy spy(&c, &ChatMermaidZoomController::changed);
    // The numbers are the scale, the maximum and then the minimum. Differences under about 0.001
    // are not announced.
    c.updateMetrics(noop, noop, 1.0, 2.2, 0.8);
    QCOMPARE(spy.count(), 1); // the first set of actions
    c.updateMetrics(noop, noop, 1.0005, 2.2, 0.8);
    c.updateMetrics(noop, noop, 1.0, 2.2009, 0.8009);
    QCOMPARE(spy.count(), 1);
    // Values are stored even without a notification: this compares with 0.8009.
    c.updateMetrics(noop, noop, 1.0, 2.2, 0.801);
    QCOMPARE(spy.count(), 1);
    c.updateMetrics(noop, noop, 1.0, 2.2, 0.81);
    QCOMPARE(spy.count(), 2);
    c.updateMetrics(noop, noop, 1.2, 2.2, 0.81);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(c.scale(), 1.2);

    c.clearZoomActions();
    QCOMPARE(spy.count(), 4);
    QCOMPARE(c.scale(), 1.2);
    QCOMPARE(c.maxScale(), 2.2);
    c.clearZoomActions(); // nothing left to clear
    QCOMPARE(spy.count(), 4);
    // This call and the clearing after it add one signal between them.
    c.updateMetrics(noop, nullptr, 1.2, 2.2, 0.81);
    c.clearZoomActions(); // only one action set
    QCOMPARE(spy.count(), 5);
  }

  void notificationsWaitForTheFrame() {
    ChatMermaidZoomController c;
    QSignalSpy spy(&c, &ChatMermaidZoomController::changed);
    {
      ChatMermaidFrameScope frame;
      c.updateMetrics(noop, noop, 1.0, 2.2, 0.8);
      c.updateMetrics(noop, noop, 1.5, 2.2, 0.8);
      QCOMPARE(spy.count(), 0);
    }
    // The signal does not come as the scope closes but later, so the test has to keep the event
    // loop running; the wait after it would reveal a second one.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 1000); // coalesced into one
    QTest::qWait(20);
    QCOMPARE(spy.count(), 1);

    {
      ChatMermaidFrameScope frame;
      c.updateMetrics(noop, noop, 2.0, 2.2, 0.8);
    }
    // Drops the notification still pending from the frame, and later updates stay silent too.
    c.dispose();
    QTest::qWait(20);
    QCOMPARE(spy.count(), 1);
    c.updateMetrics(nullptr, nullptr, 1.0, 1.0, 1.0);
    QCOMPARE(spy.count(), 1);
  }
};

YORB_TEST(ChatMermaidZoomTest)
#include "ChatMermaidZoomTest.moc"
