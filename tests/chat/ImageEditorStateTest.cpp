// The image editor's state, headless: the export name, the crop's minimum side, handles and
// resizing, undo of crops, annotations, clear and reset crop, the pen and shape thresholds, the
// view's fit, zoom limits, wheel, pan bounds and fit to the crop, and the pointer rules that turn
// a second pointer into a pinch.
#include "TestRegistry.h"

#include "chat/composer/ChatImageEditorState.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <limits>
#include <memory>

using namespace yorb::chat;

namespace {

// A state with a decoded image of w x h laid out on a canvas of the given size.
std::unique_ptr<ChatImageEditorState> editor(int w, int h, QSizeF canvas = QSizeF(800, 600),
                                             ImageEditorTool tool = ImageEditorTool::pen) {
  auto s = std::make_unique<ChatImageEditorState>();
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::gray);
  s->setImage(image);
  s->setTool(tool);
  s->setViewportSize(canvas);
  return s;
}

// One pointer's drag through view positions, as the canvas hands it over.
void drag(ChatImageEditorState& s, const QList<QPointF>& path) {
  s.trackPointer(0);
  s.scaleStart(path.first());
  for (qsizetype i = 1; i < path.size(); ++i)
    s.scaleUpdate(path.at(i), 1);
  s.scaleEnd();
  s.untrackPointer(0);
}

} // namespace

class ImageEditorStateTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void exportFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << "photo.jpg"
                               << "photo_edited.png";
    QTest::newRow("two dots") << "a.b.jpeg"
                              << "a.b_edited.png";
    QTest::newRow("no dot") << "notes"
                            << "notes_edited.png";
    QTest::newRow("leading dot") << ".hidden"
                                 << ".hidden_edited.png";
    QTest::newRow("blanks") << "   "
                            << "image_edited.png";
    QTest::newRow("empty") << ""
                           << "image_edited.png";
    QTest::newRow("trimmed") << "  shot.png "
                             << "shot_edited.png";
  }
  void exportFileName() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ChatImageEditorState::exportFileName(name), expected);
  }

  void cropHandlesAndResize() {
    QCOMPARE(editor(30, 500)->minCropSide(), 30.0);
    QCOMPARE(editor(1000, 800)->minCropSide(), 40.0);

    // 1000 x 800 on a canvas of its size: one image pixel per view pixel.
    auto s = editor(1000, 800, QSizeF(1000, 800));
    QCOMPARE(s->imagePixelsPerViewPixel(), 1.0);
    const QRectF r(100, 100, 400, 300);
    // Corners come first, even where an edge is as near.
    QCOMPARE(s->hitCropHandle(r, QPointF(110, 108)), CropDragTarget::topLeft);
    QCOMPARE(s->hitCropHandle(r, QPointF(520, 420)), CropDragTarget::bottomRight);
    QCOMPARE(s->hitCropHandle(r, QPointF(300, 124)), CropDragTarget::top);
    QCOMPARE(s->hitCropHandle(r, QPointF(300, 76)), CropDragTarget::top);
    QCOMPARE(s->hitCropHandle(r, QPointF(476, 250)), CropDragTarget::right);
    QCOMPARE(s->hitCropHandle(r, QPointF(300, 125)), std::nullopt);
    QCOMPARE(s->hitCropHandle(r, QPointF(300, 250)), std::nullopt); // inside: no handle

    const QRectF bounds = s->imageBounds();
    // Past the opposite corner: stops at the minimum side; past the image: stops at its edge.
    QCOMPARE(s->resizeCrop(CropDragTarget::topLeft, QPointF(900, 900), bounds, r),
             QRectF(QPointF(460, 360), QPointF(500, 400)));
    QCOMPARE(s->resizeCrop(CropDragTarget::bottomRight, QPointF(900, 900), bounds, r),
             QRectF(QPointF(100, 100), QPointF(1000, 800)));
    QCOMPARE(s->resizeCrop(CropDragTarget::left, QPointF(-500, 70), bounds, r),
             QRectF(QPointF(0, 100), QPointF(500, 400)));
  }

  void cropDragUndoAndFit() {
    auto s = editor(1000, 800, QSizeF(1000, 800), ImageEditorTool::crop);
    // The crop margin: fitted inside 944 x 656 and centred.
    QCOMPARE(*s->baseRect(), QRectF(90, 72, 820, 656));
    const QPointF topLeft = s->shownRect()->topLeft();
    // A press 20 view pixels outside the image still takes the corner.
    drag(*s, {topLeft - QPointF(20, 20), topLeft + QPointF(100, 100), topLeft + QPointF(205, 164)});
    QVERIFY(s->cropRect());
    const qreal k = s->imagePixelsPerViewPixel();
    QCOMPARE(s->cropRect()->topLeft(), QPointF(205 * k, 164 * k));
    QCOMPARE(s->undoStack().size(), 1);
    QVERIFY(s->autoFitPending());
    // A press inside the crop, away from its edges, changes nothing and pushes nothing.
    const QRectF before = *s->cropRect();
    drag(*s, {s->shownRect()->center(), s->shownRect()->center() + QPointF(50, 0)});
    QCOMPARE(*s->cropRect(), before);
    QCOMPARE(s->undoStack().size(), 1);

    // The fit after the drag zooms onto the crop; undo takes the crop away and returns to 1.
    s->fitToCrop();
    QVERIFY(s->scale() > 1);
    QSignalSpy changed(s.get(), &ChatImageEditorState::changed);
    s->undo();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(s->cropRect(), std::nullopt);
    QCOMPARE(s->scale(), 1.0);
    QCOMPARE(s->offset(), QPointF());
    // An empty stack: nothing at all.
    s->undo();
    QCOMPARE(changed.size(), 1);

    // Reset crop can be undone.
    drag(*s, {s->shownRect()->bottomRight(), s->shownRect()->center()});
    const QRectF cropped = *s->cropRect();
    s->resetCrop();
    QVERIFY(!s->autoFitPending());
    QCOMPARE(s->cropRect(), std::nullopt);
    s->undo();
    QCOMPARE(*s->cropRect(), cropped);
  }

  void annotationsUndoAndClear() {
    auto s = editor(800, 600);
    drag(*s, {{100, 100}, {150, 120}, {200, 100}});
    s->setTool(ImageEditorTool::rectangle);
    drag(*s, {{300, 300}, {400, 380}});
    QCOMPARE(s->annotations().size(), 2);
    QCOMPARE(s->annotations().at(1),
             ImageEditorAnnotation(RectangleAnnotation{0xFFFF3B30, QRectF(300, 300, 100, 80), 4}));
    s->undo();
    QCOMPARE(s->annotations().size(), 1);
    QVERIFY(std::holds_alternative<StrokeAnnotation>(s->annotations().first()));

    // Clear can be undone: the drawing comes back whole.
    s->setTool(ImageEditorTool::arrow);
    drag(*s, {{10, 10}, {60, 60}});
    const QList<ImageEditorAnnotation> drawn = s->annotations();
    s->clearAnnotations();
    QVERIFY(s->annotations().isEmpty());
    const int depth = int(s->undoStack().size());
    s->clearAnnotations(); // nothing to clear: no entry
    QCOMPARE(s->undoStack().size(), depth);
    s->undo();
    QCOMPARE(s->annotations(), drawn);
    s->undo();
    QCOMPARE(s->annotations().size(), 1);
  }

  void gestureThresholds() {
    auto s = editor(800, 600);
    // A tap with the pen adds nothing; points under 0.4 apart are dropped.
    drag(*s, {{100, 100}});
    QVERIFY(s->annotations().isEmpty());
    drag(*s, {{100, 100}, {100.3, 100}, {100.5, 100}, {100.6, 100.1}, {101, 100}});
    QCOMPARE(std::get<StrokeAnnotation>(s->annotations().first()).points,
             (QList<QPointF>{{100, 100}, {100.5, 100}, {101, 100}}));
    // Below the shapes' sizes: dropped without an undo entry.
    s->setTool(ImageEditorTool::arrow);
    drag(*s, {{10, 10}, {10.6, 10.6}});
    s->setTool(ImageEditorTool::circle);
    drag(*s, {{10, 10}, {11.5, 40}});
    s->setTool(ImageEditorTool::rectangle);
    drag(*s, {{10, 10}, {40, 11.9}});
    QCOMPARE(s->annotations().size(), 1);
    QCOMPARE(s->undoStack().size(), 1);
    // With the pen a press outside the image draws nothing (the image fills the canvas here:
    // use a wide canvas).
    s->setViewportSize(QSizeF(1200, 600));
    s->setTool(ImageEditorTool::pen);
    drag(*s, {{50, 300}, {90, 300}, {150, 300}});
    QCOMPARE(s->annotations().size(), 1);
    // Upload original: no drawing, no text tap.
    s->setUploadOriginal(true);
    drag(*s, {{300, 300}, {400, 400}});
    QCOMPARE(s->annotations().size(), 1);
    s->setTool(ImageEditorTool::text);
    QCOMPARE(s->textTapPoint({400, 300}), std::nullopt);
    s->setUploadOriginal(false);
    QCOMPARE(s->textTapPoint({400, 300}), QPointF(200, 300));
    QCOMPARE(s->textTapPoint({100, 300}), std::nullopt); // beside the image
  }

  void viewFitZoomAndPan() {
    auto s = editor(4000, 3000);
    QCOMPARE(*s->baseRect(), QRectF(0, 0, 800, 600));
    QCOMPARE(s->imagePixelsPerViewPixel(), 5.0);
    // New annotations store the slider's width in image pixels.
    QCOMPARE(s->liveStrokeWidth(), 20.0);
    s->addTextAnnotation({10, 10}, QStringLiteral("hi"));
    QCOMPARE(std::get<TextAnnotation>(s->annotations().first()).fontSize, 110.0);

    // Zoom stays within 1..4; a change under 0.001 is ignored.
    s->zoomBy(-0.25);
    QCOMPARE(s->scale(), 1.0);
    QVERIFY(!s->canZoomOut());
    for (int i = 0; i < 20; ++i)
      s->zoomBy(0.25);
    QCOMPARE(s->scale(), 4.0);
    QVERIFY(!s->canZoomIn());
    s->zoomAbout({400, 300}, 2);
    QSignalSpy changed(s.get(), &ChatImageEditorState::changed);
    s->zoomAbout({400, 300}, 2.0005);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(s->scale(), 2.0);
    // A wheel turn of +100 multiplies by about 0.835, about the pointer.
    s->wheel({400, 300}, 100);
    QVERIFY(qAbs(s->scale() - 2 * 0.83556) < 0.001);
    s->wheel({400, 300}, 0);
    QCOMPARE(changed.size(), 1);

    // At scale 1 the image is centred whatever the offset; at 2 its edges stay outside the canvas.
    QCOMPARE(s->clampOffset(QPointF(300, -200), 1), QPointF(0, 0));
    QCOMPARE(s->clampOffset(QPointF(300, -2000), 2), QPointF(0, -600));
    QCOMPARE(s->clampOffset(QPointF(-900, 10), 2), QPointF(-800, 0));
    // The image point under the focal point stays under it.
    s->resetView();
    const QPointF focal(200, 150);
    const QPointF under = *s->viewToImage(focal, 0);
    s->zoomAbout(focal, 3);
    QCOMPARE(*s->viewToImage(focal, 0), under);
  }

  void inputsThatAreNoNumbersChangeNothing() {
    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    auto s = editor(800, 600);
    s->beginEdit({nan, 10});
    QVERIFY(!s->liveStroke());
    s->beginEdit({10, 10});
    s->updateEdit({inf, 20});
    s->updateEdit({20, nan});
    s->updateEdit({30, 30});
    s->endEdit();
    QCOMPARE(std::get<StrokeAnnotation>(s->annotations().first()).points,
             (QList<QPointF>{{10, 10}, {30, 30}}));
    s->addTextAnnotation({nan, 5}, QStringLiteral("hi"));
    QCOMPARE(s->annotations().size(), 1);

    s->zoomAbout({400, 300}, 2);
    const QPointF offset = s->offset();
    s->zoomAbout({nan, 300}, 3);
    s->zoomAbout({400, 300}, nan);
    s->wheel({400, 300}, nan);
    s->wheel({inf, 300}, 100);
    s->beginPinch({400, 300});
    s->updatePinch({400, 300}, nan);
    s->updatePinch({400, nan}, 1.5);
    s->updatePinch({400, 300}, inf);
    s->endPinch();
    QCOMPARE(s->scale(), 2.0);
    QCOMPARE(s->offset(), offset);
  }

  void secondPointerDropsTheStroke() {
    auto s = editor(800, 600);
    s->trackPointer(1);
    s->scaleStart({100, 100});
    s->scaleUpdate({150, 150}, 1);
    QVERIFY(s->liveStroke());
    // A second finger: the stroke goes and the two fingers zoom.
    s->trackPointer(2);
    s->scaleUpdate({150, 150}, 2);
    QVERIFY(!s->liveStroke());
    QVERIFY(s->pinching());
    QCOMPARE(s->scale(), 2.0);
    // Lifting it does not resume drawing until the next gesture.
    s->untrackPointer(2);
    s->scaleUpdate({200, 200}, 2);
    QVERIFY(!s->liveStroke());
    s->scaleEnd();
    s->untrackPointer(1);
    QVERIFY(!s->pinching());
    QVERIFY(s->annotations().isEmpty());
    QVERIFY(s->undoStack().isEmpty());
    // The pinch keeps its own limit and no dead zone.
    s->trackPointer(1);
    s->trackPointer(2);
    s->scaleStart({400, 300});
    s->scaleUpdate({400, 300}, 3);
    QCOMPARE(s->scale(), 4.0);
  }
};

YORB_TEST(ImageEditorStateTest)
#include "ImageEditorStateTest.moc"
