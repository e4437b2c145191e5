// The zoom of the full-screen picture, headless: zooming about a point with its clamps and
// thresholds, double tap, wheel, pan bounds, settling, the closing tap and swipe, what the zoom
// state publishes and when its listeners hear of it; and the gallery's page and lock rules.
#include "TestRegistry.h"

#include "chat/composer/ImageGalleryState.h"
#include "media/ImageZoomState.h"
#include "media/ZoomableImageViewerModel.h"
#include "richtext/ChatImageFileName.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

using namespace yorb;
using namespace yorb::chat;

namespace {

QTransform scaled(double s, double tx = 0, double ty = 0) {
  return QTransform(s, 0, 0, s, tx, ty);
}

// A viewer laid out at 800 x 600 over its own controller and zoom state.
struct Viewer {
  TransformationController controller;
  ImageZoomState state;
  int dismissed = 0;
  std::unique_ptr<ZoomableImageViewerModel> model;
  explicit Viewer(ImageZoomLimits limits = {}) {
    model = std::make_unique<ZoomableImageViewerModel>(
        &controller, &state, [this] { ++dismissed; }, limits);
    model->layout(QSizeF(800, 600));
  }
  double scale() const { return zoomScaleOf(controller.value()); }
};

} // namespace

class ImageZoomViewerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void scaleRequests_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("expected"); // -1: nothing happens
    QTest::newRow("clamped to 6") << 1.0 << 7.0 << 6.0;
    QTest::newRow("below 1 resets") << 2.0 << 0.5 << 1.0;
    QTest::newRow("within 0.001 of 1 resets") << 2.0 << 1.0004 << 1.0;
    QTest::newRow("a change under 0.001 is none") << 2.0 << 2.0009 << -1.0;
    QTest::newRow("a change of 0.001 counts") << 2.0 << 2.0011 << 2.0011;
    QTest::newRow("already at the maximum") << 6.0 << 9.0 << -1.0;
  }
  void scaleRequests() {
    QFETCH(double, from);
    QFETCH(double, requested);
    QFETCH(double, expected);
    const QTransform start = scaled(from, -40, -30);
    const std::optional<QTransform> next =
        scaleAboutPoint(start, QPointF(400, 300), requested, ImageZoomLimits{});
    if (expected < 0) {
      QVERIFY(!next);
      return;
    }
    QVERIFY(next);
    QVERIFY(std::abs(zoomScaleOf(*next) - expected) < 1e-9);
    if (expected == 1.0) QVERIFY(next->isIdentity());
  }

  // The point under the focus stays where it is.
  void focalPointStays() {
    const QTransform start = scaled(2, -100, -50);
    const QPointF focal(310, 120);
    const QPointF content = start.inverted().map(focal);
    const std::optional<QTransform> next = scaleAboutPoint(start, focal, 3.7, ImageZoomLimits{});
    QVERIFY(next);
    QVERIFY((next->map(content) - focal).manhattanLength() < 1e-9);
  }

  void doubleTapZoomsThenResets() {
    Viewer v;
    v.model->doubleTapDown(QPointF(200, 100));
    v.model->doubleTap();
    QCOMPARE(v.scale(), 2.5);
    QVERIFY((v.controller.value().map(QPointF(200, 100)) - QPointF(200, 100)).manhattanLength() <
            1e-9);
    v.model->doubleTap();
    QVERIFY(v.controller.value().isIdentity());
    // Without a remembered position: about the centre.
    v.model->doubleTap();
    QVERIFY((v.controller.value().map(QPointF(400, 300)) - QPointF(400, 300)).manhattanLength() <
            1e-9);
  }

  void zoomButtonsAndWheel() {
    Viewer v;
    v.model->zoomBy(kZoomInFactor);
    QVERIFY(std::abs(v.scale() - 1.6) < 1e-9);
    v.model->reset();
    v.model->scaleAbout(QPointF(400, 300), 1.2);
    // 1.2 x 0.625 = 0.75: clamped to 1, the identity.
    v.model->zoomBy(kZoomOutFactor);
    QVERIFY(v.controller.value().isIdentity());
    // A notch up zooms in, a notch down back out; no delta does nothing.
    v.model->wheel(-120, 0, QPointF(100, 100));
    QVERIFY(std::abs(v.scale() - std::pow(1.0018, 120)) < 1e-9);
    v.model->wheel(0, 0, QPointF(100, 100));
    QVERIFY(std::abs(v.scale() - std::pow(1.0018, 120)) < 1e-9);
    v.model->wheel(0, 120, std::nullopt); // horizontal when there is no vertical
    QVERIFY(v.controller.value().isIdentity());
    // Before a layout the buttons do nothing.
    TransformationController c;
    ImageZoomState s;
    ZoomableImageViewerModel unlaid(&c, &s, {});
    unlaid.zoomBy(kZoomInFactor);
    QVERIFY(c.value().isIdentity());
  }

  void panStaysInsideTheMargin() {
    Viewer v;
    v.model->pan(QPointF(50, 0));
    QVERIFY(v.controller.value().isIdentity()); // at rest nothing pans
    v.model->scaleAbout(QPointF(400, 300), 2);
    v.model->pan(QPointF(10000, -10000));
    QCOMPARE(v.controller.value().dx(), 128.0 * 2);
    QCOMPARE(v.controller.value().dy(), 600 - (600 + 128.0) * 2);
  }

  void interactionSettles_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("snapsBack");
    QTest::newRow("1.0005 and moved") << 1.0005 << true;
    QTest::newRow("1.0009 and moved") << 1.0009 << true;
    QTest::newRow("1.5 and moved") << 1.5 << false;
  }
  void interactionSettles() {
    QFETCH(double, scale);
    QFETCH(bool, snapsBack);
    Viewer v;
    v.controller.setValue(scaled(scale, -12, 7));
    v.model->interactionEnded();
    QCOMPARE(v.controller.value().isIdentity(), snapsBack);
    // A pinch goes through the same end.
    Viewer p;
    p.model->pinch(QPointF(300, 200), 1.5);
    p.model->pinch(QPointF(300, 200), 1.0005 / 1.5);
    p.model->interactionEnded();
    QVERIFY(p.controller.value().isIdentity());
  }

  void dismissSwipe_data() {
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<int>("pointers");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<bool>("dismisses");
    QTest::newRow("121 down, 50 aside") << QPointF(50, 121) << 1 << false << true;
    QTest::newRow("121 down, 130 aside") << QPointF(130, 121) << 1 << false << false;
    QTest::newRow("120 down") << QPointF(0, 120) << 1 << false << false;
    QTest::newRow("upwards") << QPointF(0, -300) << 1 << false << false;
    QTest::newRow("two pointers") << QPointF(0, 300) << 2 << false << false;
    QTest::newRow("zoomed") << QPointF(0, 300) << 1 << true << false;
  }
  void dismissSwipe() {
    QFETCH(QPointF, moved);
    QFETCH(int, pointers);
    QFETCH(bool, zoomed);
    QFETCH(bool, dismisses);
    Viewer v;
    if (zoomed) v.model->scaleAbout(QPointF(400, 300), 2);
    const QPointF start(400, 100);
    for (int i = 0; i < pointers; ++i)
      v.model->pointerDown(start);
    v.model->pointerMove();
    bool closed = false;
    for (int i = 0; i < pointers; ++i)
      closed = v.model->pointerUp(start + moved) || closed;
    QCOMPARE(closed, dismisses);
    QCOMPARE(v.dismissed, dismisses ? 1 : 0);
    QCOMPARE(v.model->pointerCount(), 0);
    QVERIFY(!v.model->tracksSwipe());
  }

  void tapClosesOnlyAtRest() {
    Viewer v;
    v.model->scaleAbout(QPointF(400, 300), 2);
    QVERIFY(!v.model->tap());
    QCOMPARE(v.dismissed, 0);
    v.model->reset();
    QVERIFY(v.model->tap());
    QCOMPARE(v.dismissed, 1);
  }

  // What the state publishes and when it notifies.
  void zoomStateNotifies() {
    TransformationController controller;
    ImageZoomState state;
    QSignalSpy changed(&state, &ImageZoomState::changed);
    ZoomableImageViewerModel model(&controller, &state, {});
    // Attached from the first layout on, not before.
    QVERIFY(!state.isAttached());
    QVERIFY(!state.canZoomIn() && !state.canZoomOut());
    QCOMPARE(state.maxScale(), 1.0);
    model.layout(QSizeF(800, 600));
    QCOMPARE(changed.size(), 1);
    QVERIFY(state.isAttached());
    QCOMPARE(state.maxScale(), 6.0);
    QVERIFY(state.canZoomIn() && !state.canZoomOut() && state.atIdentity());
    // An unchanged republish, and a move of the scale under 0.001, tell nobody.
    model.layout(QSizeF(800, 600));
    model.publish();
    QCOMPARE(changed.size(), 1);
    controller.setValue(scaled(1.0004));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!state.canZoomOut());
    // Moved by more than 0.001 only: rest changes, so they hear.
    controller.setValue(QTransform::fromTranslate(0.002, 0));
    QCOMPARE(changed.size(), 2);
    QVERIFY(!state.atIdentity());
    controller.setValue(scaled(1.0011));
    QCOMPARE(changed.size(), 3);
    QVERIFY(state.canZoomOut());
    controller.setValue(scaled(5.9995));
    QVERIFY(!state.canZoomIn());
    // The state's actions are the viewer's.
    state.reset();
    QVERIFY(controller.value().isIdentity());
    state.zoomIn();
    QVERIFY(std::abs(zoomScaleOf(controller.value()) - 1.6) < 1e-9);
    const int before = int(changed.size());
    // The viewer goes: the actions go and listeners hear; then nothing works.
    state.detach();
    QCOMPARE(changed.size(), before + 1);
    QVERIFY(!state.canZoomIn() && !state.canZoomOut());
    state.zoomIn();
    QVERIFY(std::abs(zoomScaleOf(controller.value()) - 1.6) < 1e-9);
    state.detach();
    QCOMPARE(changed.size(), before + 1);
  }

  // During a layout pass the notification waits; once the host is gone it is dropped.
  void notificationsDuringLayoutWait_data() {
    QTest::addColumn<bool>("disposedMeanwhile");
    QTest::newRow("delivered after the layout") << false;
    QTest::newRow("dropped after disposal") << true;
  }
  void notificationsDuringLayoutWait() {
    QFETCH(bool, disposedMeanwhile);
    TransformationController controller;
    ImageZoomState state;
    QSignalSpy changed(&state, &ImageZoomState::changed);
    ZoomableImageViewerModel model(&controller, &state, {});
    {
      const ImageZoomState::LayoutScope layout;
      model.layout(QSizeF(800, 600));
      model.zoomBy(2);
    }
    QCOMPARE(changed.size(), 0);
    QVERIFY(state.isAttached());
    if (disposedMeanwhile) state.dispose();
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), disposedMeanwhile ? 0 : 1);
  }

  // Another controller handed to a zoomed viewer keeps the zoom; another state hears of it.
  void handoverKeepsTheZoom() {
    Viewer v;
    v.model->scaleAbout(QPointF(100, 100), 3);
    TransformationController next;
    v.model->setController(&next);
    QCOMPARE(next.value(), v.controller.value());
    v.model->reset();
    QVERIFY(next.value().isIdentity());
    QVERIFY(!v.controller.value().isIdentity()); // no longer followed
    ImageZoomState other;
    v.model->setZoomState(&other);
    QVERIFY(other.isAttached());
    QVERIFY(!v.state.isAttached());
  }

  // A viewer with other limits (the staged image's 0.5 to 4).
  void otherLimits() {
    ImageZoomLimits limits;
    limits.minScale = 0.5;
    limits.maxScale = 4;
    Viewer v(limits);
    v.model->scaleAbout(QPointF(400, 300), 0.2);
    QCOMPARE(v.scale(), 0.5);
    v.model->scaleAbout(QPointF(400, 300), 9);
    QCOMPARE(v.scale(), 4.0);
    QCOMPARE(v.state.maxScale(), 4.0);
    QVERIFY(!v.state.canZoomIn());
  }

  void galleryPill_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("pill");
    QTest::newRow("one item") << 1 << 0 << QString();
    QTest::newRow("three at the second") << 3 << 1 << QStringLiteral("2/3");
    QTest::newRow("three at the third") << 3 << 2 << QStringLiteral("3/3");
    QTest::newRow("an index beyond the end") << 3 << 7 << QStringLiteral("3/3");
  }
  void galleryPill() {
    QFETCH(int, count);
    QFETCH(int, initial);
    QFETCH(QString, pill);
    const ImageGalleryState state(count, initial);
    QCOMPARE(state.indexPillText().value_or(QString()), pill);
    QVERIFY(!state.swipeLocked());
  }

  void galleryLock() {
    ImageGalleryState state(3, 0);
    QVERIFY(!state.reportLock(1, true)); // not the current page
    QVERIFY(state.reportLock(0, true));
    QVERIFY(!state.reportLock(0, true)); // no change
    QVERIFY(state.swipeLocked());
    QVERIFY(!state.stepped(1));
    QCOMPARE(state.pageAfterDrag(-700, 800), 0);
    // A page change always clears the lock.
    QVERIFY(state.setCurrentIndex(1));
    QVERIFY(!state.swipeLocked());
    QCOMPARE(state.stepped(1), std::optional<int>(2));
    QCOMPARE(state.stepped(-1), std::optional<int>(0));
    QVERIFY(state.setCurrentIndex(2));
    QVERIFY(!state.stepped(1));
    QVERIFY(!state.setCurrentIndex(3));
    QCOMPARE(state.pageAfterDrag(150, 800), 2); // under a fifth of the width
    QCOMPARE(state.pageAfterDrag(170, 800), 1);
    QCOMPARE(state.pageAfterDrag(-900, 800), 2);
  }

  void chatImageFileNames_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("decoded and replaced") << "https://cdn.example/p/a%20b.JPG"
                                          << "a_b.JPG";
    QTest::newRow("no dot") << "https://cdn.example/files/download"
                            << "download.png";
    QTest::newRow("no path") << "https://cdn.example"
                             << "chat_image_1700000000000.png";
    QTest::newRow("trailing slash") << "https://cdn.example/dir/"
                                    << "chat_image_1700000000000.png";
    QTest::newRow("not UTF-8 kept") << "https://cdn.example/x%FF.png"
                                    << "x_FF.png";
    QTest::newRow("a broken escape kept") << "https://cdn.example/50%.gif"
                                          << "50_.gif";
    QTest::newRow("wide characters") << "https://cdn.example/%E5%9B%BE.png"
                                     << "_.png";
    QTest::newRow("no way out") << "https://cdn.example/..%2F..%2Fetc"
                                << ".._.._etc";
    // A name of dots alone would name a folder: it gets the generated name.
    QTest::newRow("dots alone") << "https://cdn.example/a/%2E%2E"
                                << "chat_image_1700000000000.png";
  }
  void chatImageFileNames() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(richtext::chatImageFileName(QUrl(url), 1700000000000), name);
  }
};

YORB_TEST(ImageZoomViewerTest)
#include "ImageZoomViewerTest.moc"
