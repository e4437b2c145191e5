#include "TestRegistry.h"

#include "diagrams/paint/DiagramPictureRenderer.h"

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb::diagrams;

namespace {

// 100 by 100: red on the left half, blue on the right. Each paint waits for a pass from `gate`
// and notes the thread it ran on.
class HalvesScene final : public DiagramScene {
public:
  QSizeF size() const override { return {100, 100}; }
  void paint(QPainter* p, const DiagramPaintContext&) const override {
    gate.acquire();
    {
      QMutexLocker lock(&mutex);
      threads.append(QThread::currentThread());
    }
    p->fillRect(QRectF(0, 0, 50, 100), Qt::red);
    p->fillRect(QRectF(50, 0, 50, 100), Qt::blue);
  }
  mutable QSemaphore gate;
  mutable QMutex mutex;
  mutable QList<QThread*> threads;
};

DiagramPictureRequest at(QPointF offset, double scale = 1.0, double ratio = 1.0) {
  return {{scale, offset}, QSize(100, 100), ratio, 0xFFFFFFFF, std::nullopt};
}

// What the renderer draws for `request` onto a transparent 100 by 100 target, and whether it
// was the picture of that request.
std::pair<QImage, bool> drawn(DiagramPictureRenderer& renderer,
                              const DiagramPictureRequest& request) {
  QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  QPainter p(&target);
  const bool current = renderer.paint(&p, request);
  p.end();
  return {target, current};
}

QRgb px(const QImage& image, int x, int y) {
  return image.pixel(x, y);
}

} // namespace

class DiagramPictureRendererTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The scene is painted on a worker; the user-interface thread draws the finished picture and
  // asks for no other while the view stays.
  void paintedOffTheThreadThenShown() {
    auto scene = std::make_shared<HalvesScene>();
    scene->gate.release(100);
    DiagramPictureRenderer renderer(scene);
    QSignalSpy ready(&renderer, &DiagramPictureRenderer::pictureReady);
    auto [before, current] = drawn(renderer, at({0, 0}));
    QVERIFY(!current && renderer.isBehind());
    QCOMPARE(px(before, 25, 50), qRgba(0, 0, 0, 0));
    QVERIFY(ready.wait(10000));
    QCOMPARE(scene->threads.size(), 1);
    QVERIFY(scene->threads.front() != QThread::currentThread());

    for (int i = 0; i < 3; ++i) {
      auto [after, isCurrent] = drawn(renderer, at({0, 0}));
      QVERIFY(isCurrent && !renderer.isBehind());
      QCOMPARE(px(after, 25, 50), qRgb(255, 0, 0));
      QCOMPARE(px(after, 75, 50), qRgb(0, 0, 255));
    }
    QCOMPARE(renderer.renders(), 1);
  }

  // A new view shows the last picture moved to it at once; the views asked for while a picture
  // is painted are folded into the last one.
  void newViewsKeepTheLastPictureAndFold() {
    auto scene = std::make_shared<HalvesScene>();
    DiagramPictureRenderer renderer(scene);
    QSignalSpy ready(&renderer, &DiagramPictureRenderer::pictureReady);
    drawn(renderer, at({0, 0}));
    scene->gate.release();
    QVERIFY(ready.wait(10000));

    // Panned 50 to the right: the red half is now on the right, the left is not painted yet.
    auto [moved, current] = drawn(renderer, at({50, 0}));
    QVERIFY(!current);
    QCOMPARE(px(moved, 75, 50), qRgb(255, 0, 0));
    QCOMPARE(qAlpha(px(moved, 25, 50)), 0);
    // Zoomed to 2 around the origin: red covers the whole target.
    auto [zoomed, zoomedCurrent] = drawn(renderer, at({0, 0}, 2.0));
    QVERIFY(!zoomedCurrent);
    QCOMPARE(px(zoomed, 90, 50), qRgb(255, 0, 0));
    drawn(renderer, at({-50, 0}));

    scene->gate.release(10);
    QTRY_VERIFY_WITH_TIMEOUT(!renderer.isBehind(), 10000);
    // The first picture, the one for the pan that was under way, then the last view only.
    QCOMPARE(renderer.renders(), 3);
    auto [last, lastCurrent] = drawn(renderer, at({-50, 0}));
    QVERIFY(lastCurrent);
    QCOMPARE(px(last, 25, 50), qRgb(0, 0, 255));
    QCOMPARE(qAlpha(px(last, 75, 50)), 0);
  }

  // The picture has the screen's pixels: twice as many each way at a ratio of 2.
  void pictureAtTheDevicePixelRatio() {
    HalvesScene scene;
    scene.gate.release(2);
    const QImage sharp = DiagramPictureRenderer::render(scene, at({0, 0}, 1.0, 2.0));
    QCOMPARE(sharp.size(), QSize(200, 200));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.pixel(99, 100), qRgb(255, 0, 0));
    QCOMPARE(sharp.pixel(101, 100), qRgb(0, 0, 255));
    // A view that shows none of the content paints nothing.
    const QImage away = DiagramPictureRenderer::render(scene, at({500, 0}));
    QCOMPARE(away.pixel(50, 50), qRgba(0, 0, 0, 0));
    QCOMPARE(scene.threads.size(), 1);
  }

  // The renderer may go while its picture is painted; the late picture meets nobody.
  void rendererGoesWhilePainting() {
    auto scene = std::make_shared<HalvesScene>();
    auto renderer = std::make_unique<DiagramPictureRenderer>(scene);
    drawn(*renderer, at({0, 0}));
    renderer.reset();
    scene->gate.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(scene->threads.size(), 1);
  }
};

YORB_TEST(DiagramPictureRendererTest)
#include "DiagramPictureRendererTest.moc"
