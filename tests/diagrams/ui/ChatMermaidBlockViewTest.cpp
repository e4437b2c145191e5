/*
 * Drives the chat's Mermaid diagram block in a real window: what it shows for good, unparsable and
 * blank source, copying, the full-screen preview, PNG export, saving, and zooming or panning the
 * canvas. Tests that need a laid-out block call show(), which puts it into the window that init()
 * builds and cleanup() destroys. Results are then read from state shared beyond the block: the
 * routes of the root OverlayHost, the CustomToast queue and the output directory. That directory
 * provider is global, so init() points it at a temporary folder and cleanup() clears it.
 */
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/i18n/Translations.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ToastOverlay.h"
#include "diagrams/paint/ChatMermaidParseCache.h"
#include "diagrams/paint/DiagramPictureRenderer.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "diagrams/ui/ChatMermaidZoomCanvas.h"
#include "media/ImageZoomState.h"
#include "media/ui/ZoomableImageViewer.h"
#include "richtext/ExportPixelRatio.h"
#include "richtext/OutputDirectory.h"
#include "richtext/ui/ExportBoundaryPng.h"
#include "richtext/ui/FullScreenPreviewDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
using core::ModalRoute;
using core::OverlayHost;

namespace {

// Has no blanks at its ends, so it equals its own trimmed form, which the copy test relies on. It
// is also light enough to be prepared on the calling thread, so its block is complete as soon as
// show() returns.
const QString kFlow = u"flowchart TD\nA[Start] -->|go| B{Check}\nB --> C[Done]\nB --> D[Retry]"_s;
const QString kPie = u"pie title Pets\n\"Dogs\" : 3\n\"Cats\" : 2"_s;
// The bracket after A is not closed, so parsing fails. The blanks at both ends let the test see
// that the source is shown trimmed.
const QString kBroken = u"  flowchart TD\n  A[Start --> B\n  "_s;

// A state diagram of `count` states in one chain: tens of thousands of pixels tall.
QString stateChain(int count) {
  // A count of 3 gives [*] --> s0, s0 --> s1 and s1 --> s2, so count - 1 links follow the entry
  // line. With 1 or less only s0 remains.
  QString source = u"stateDiagram-v2\n[*] --> s0\n"_s;
  for (int i = 0; i + 1 < count; ++i)
    source += u"s%1 --> s%2\n"_s.arg(i).arg(i + 1);
  return source;
}

// Fixes the font and its size, because the readability checks multiply this 13 by the zoom scale
// to get the text size on screen.
ChatMermaidBlockConfig config(const QString& source) {
  ChatMermaidBlockConfig c;
  c.source = source;
  c.textStyle.families = {u"DejaVu Sans"_s};
  c.textStyle.fontSize = 13;
  c.textStyle.color = 0xFF2A2214;
  c.surfaceColor = 0xFFFFFCF5;
  return c;
}

// Routes already closed but still listed by the host are skipped. The order is the host's, and
// with no root host the list is empty. The pointers are borrowed, so use them before anything
// closes a route.
QList<ModalRoute*> openRoutes() {
  QList<ModalRoute*> routes;
  if (OverlayHost* host = OverlayHost::root())
    for (QWidget* w : host->entries())
      if (auto* r = qobject_cast<ModalRoute*>(w); r && !r->isClosed()) routes << r;
  return routes;
}

// Takes the last open route as the one in front. The result is null both when nothing is open and
// when that route holds some other content, so callers verify it first.
richtext::ExportImagePreview* openPreview() {
  const QList<ModalRoute*> routes = openRoutes();
  return routes.isEmpty() ? nullptr
                          : qobject_cast<richtext::ExportImagePreview*>(routes.last()->content());
}

// Points into the live queue, so it is good only until the queue changes. Tests call this again
// for each check instead of keeping the pointer.
const core::ToastEntry* lastToast() {
  const auto& q = core::CustomToast::instance().queue();
  return q.isEmpty() ? nullptr : &q.last();
}

// A boundary that can be told to fail.
class FakeBoundary final : public richtext::ExportBoundary {
public:
  explicit FakeBoundary(bool draws) : draws_(draws) {}
  QSizeF boundarySize() const override { return {40, 20}; }
  // A null image is how a boundary reports that it could not be drawn. Otherwise the logical 40 by
  // 20 is scaled: ratio 3 gives the 120 by 60 pixels that exportBoundaryResults() expects.
  QImage renderBoundary(double ratio) const override {
    if (!draws_) return {};
    QImage image(int(40 * ratio), int(20 * ratio), QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
  }

private:
  bool draws_;
};

} // namespace

class ChatMermaidBlockViewTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;
  // Belongs to window_ through Qt's parent link, so it dangles once window_ is reset and must not
  // be used until init() sets it again.
  QVBoxLayout* column_ = nullptr;
  // Lives as long as the test object, so files from earlier cases stay in it. Tests that count
  // files use a folder of their own.
  QTemporaryDir downloads_;

  // The window takes ownership of the block through the layout, so the returned pointer ends with
  // window_. At the default width of 700 the margins of 24 leave the column 652 across.
  ChatMermaidBlockView* show(const QString& source, int width = 700) {
    auto* block = new ChatMermaidBlockView(config(source));
    column_->addWidget(block);
    window_->resize(width, 800);
    window_->show();
    // Pending layout requests are delivered first, so that the block has its final geometry before
    // the remaining events run and the test reads sizes or clicks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    return block;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(downloads_.isValid()); }
  void init() {
    test::applyScreenLook({});
    window_ = std::make_unique<QWidget>();
    column_ = new QVBoxLayout(window_.get());
    column_->setContentsMargins(24, 24, 24, 24);
    // The stretch is the first item and the direction then runs bottom to top, so it ends up
    // lowest and takes the spare height, while blocks added later sit above it at the top.
    column_->addStretch(1);
    column_->setDirection(QBoxLayout::BottomToTop);
    // openRoutes() looks at the root host, so it has to be installed before a test opens a
    // preview.
    OverlayHost::install(window_.get());
    richtext::setOutputDirectoryProvider([this] { return QStringList{downloads_.path()}; });
  }
  void cleanup() {
    // The provider captures this test object, so it is replaced before the window goes. The events
    // run last, letting work left over from the destroyed widgets finish before the next init().
    richtext::setOutputDirectoryProvider({});
    window_.reset();
    QApplication::processEvents();
  }

  void headerAndAreaByParseResult_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("copy");
    // "scene" means neither a zoom canvas nor a source label: the checks below require both to be
    // null for that row.
    QTest::addColumn<QString>("area"); // canvas, scene or source
    QTest::newRow("flowchart zooms") << kFlow << true << true << u"canvas"_s;
    QTest::newRow("pie at its own size") << kPie << true << true << u"scene"_s;
    QTest::newRow("unparsable: the trimmed source") << kBroken << false << true << u"source"_s;
    QTest::newRow("blank: no actions") << u" \n\t "_s << false << false << u"source"_s;
  }
  void headerAndAreaByParseResult() {
    QFETCH(QString, source);
    QFETCH(bool, view);
    QFETCH(bool, copy);
    QFETCH(QString, area);
    ChatMermaidBlockView* block = show(source);
    QCOMPARE(block->titleLabel()->text(), u"Mermaid"_s);
    QCOMPARE(block->titleLabel()->font().pixelSize(), 12);
    QCOMPARE(block->titleLabel()->font().weight(), QFont::DemiBold);
    QCOMPARE(block->viewAction() != nullptr, view);
    QCOMPARE(block->copyAction() != nullptr, copy);
    if (view) QCOMPARE(block->viewAction()->toolTip(), u"View diagram"_s);
    if (copy) QCOMPARE(block->copyAction()->toolTip(), u"Copy diagram code"_s);
    QCOMPARE(block->zoomCanvas() != nullptr, area == u"canvas");
    QCOMPARE(block->sourceLabel() != nullptr, area == u"source");
    if (block->sourceLabel()) QCOMPARE(block->sourceLabel()->text(), source.trimmed());
    if (block->zoomCanvas()) QCOMPARE(block->zoomCanvas()->width(), block->width() - 24);

    // A tap on the area opens the preview only for a diagram.
    QWidget* areaWidget = block->diagramArea();
    // QTest delivers a click to exactly the widget it is given, so the child under the point is
    // looked up as a real pointer would find it, and the point is mapped into that child's
    // coordinates. If no child lies there, the area itself is clicked.
    QWidget* target = areaWidget->childAt(20, 10) ? areaWidget->childAt(20, 10) : areaWidget;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(areaWidget, QPoint(20, 10)));
    QCOMPARE(openRoutes().size(), view ? 1 : 0);
  }

  void copyPutsTheTrimmedSourceOnTheClipboard() {
    ChatMermaidBlockView* block = show(u"\n  "_s + kFlow + u"  \n"_s);
    block->copyAction()->trigger();
    // Only the outer blanks may go: the line breaks inside the source must come through unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), kFlow);
    QVERIFY(lastToast());
    QCOMPARE(lastToast()->text, i18n::tr(u"chat_copy_success"));
    QVERIFY(!lastToast()->isError);
  }

  // Two quick taps open one preview; the view action is off while it is open, and on again once
  // it closes, whether or not the image had arrived. Saving from the preview writes the file.
  void previewOpensOnceAndSaves_data() {
    QTest::addColumn<bool>("waitForImage");
    QTest::newRow("closed after the image arrived") << true;
    QTest::newRow("closed before the image arrived") << false;
  }
  void previewOpensOnceAndSaves() {
    QFETCH(bool, waitForImage);
    ChatMermaidBlockView* block = show(kFlow);
    // These clicks go straight to the canvas whatever lies over it, so the second one, and the
    // action triggered after them, test the block's own guard and not the preview's cover.
    QTest::mouseClick(block->zoomCanvas(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(block->zoomCanvas(), Qt::LeftButton, {}, QPoint(30, 30));
    block->viewAction()->trigger();
    QCOMPARE(openRoutes().size(), 1);
    QVERIFY(block->exporting());
    QVERIFY(!block->viewAction()->isEnabled());
    richtext::ExportImagePreview* preview = openPreview();
    QVERIFY(preview);
    QCOMPARE(openRoutes().first()->options().barrierColor, QColor(0, 0, 0, 235));
    // A click beside the picture must not close the preview, so the test leaves through the close
    // button.
    QVERIFY(!openRoutes().first()->options().barrierDismissible);
    if (waitForImage) {
      QTRY_COMPARE_WITH_TIMEOUT(preview->state(), richtext::ExportImagePreview::State::loaded,
                                5000);
      QVERIFY(preview->saveButton()->isVisible());
      QCOMPARE(preview->saveButton()->text(), u"Save image"_s);
      preview->saveButton()->click();
      QTRY_VERIFY_WITH_TIMEOUT(lastToast() && lastToast()->text.startsWith(u"Diagram saved: "_s),
                               5000);
      // The toast carries the full path after its prefix, which is how the test learns the name of
      // the file just written.
      const QString path = lastToast()->text.mid(QStringLiteral("Diagram saved: ").size());
      QVERIFY(QFile::exists(path));
      QCOMPARE(QFileInfo(path).absolutePath(), QDir(downloads_.path()).absolutePath());
      // The 13 digits are the current time in milliseconds since the epoch. The pattern is
      // anchored at both ends, so a numbered name such as one ending in "(1).png" would not match.
      QVERIFY(QRegularExpression(u"^mermaid_diagram_\\d{13}\\.png$"_s)
                  .match(QFileInfo(path).fileName())
                  .hasMatch());
      QVERIFY(!lastToast()->isError);
    } else {
      // No waiting has let the event loop deliver the image, so the preview is closed below while
      // its export is still under way.
      QCOMPARE(preview->state(), richtext::ExportImagePreview::State::loading);
    }
    QTest::mouseClick(preview->closeButton(), Qt::LeftButton);
    // The block learns of the closing through the event loop, so the flag is polled, not read at
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(!block->exporting(), 5000);
    QVERIFY(block->viewAction()->isEnabled());
    QVERIFY(openRoutes().isEmpty());
    QTest::qWait(20); // a late image meets a closed preview
  }

  // A diagram taller than the old 8192-pixel limit previews readable and saves, pressed through
  // the window; its picture is the whole diagram.
  void thousandStatesPreviewAndSave() {
    ChatMermaidBlockView* block = show(stateChain(1000));
    // The spy is attached before the event loop runs again. As the result arrives through that
    // loop, the signal cannot slip by between the check and the wait.
    if (block->isPending()) {
      QSignalSpy ready(block, &ChatMermaidBlockView::diagramReady);
      QVERIFY(ready.wait(30000));
    }
    // The finished diagram changes the block's contents after show() laid it out, so a second
    // layout pass is needed before it is clicked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    const QSizeF size = block->scene()->size();
    // Makes sure the chain really is beyond the old limit; otherwise the rest would prove nothing.
    // The height is printed on failure.
    QVERIFY2(size.height() > 8192, qPrintable(QString::number(size.height())));
    QVERIFY(block->viewAction()->isEnabled());
    QVERIFY(test::clickAsUser(block->viewAction()));
    richtext::ExportImagePreview* preview = openPreview();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(preview->state(), richtext::ExportImagePreview::State::loaded, 30000);
    // Image pixels per diagram unit. It is used twice below: for the size of the text in the
    // preview and for the size of the saved file.
    const double ratio = diagramExportRatio(size, 1.0);

    // It opens readable (its text at least the chat's small size) at its top, the wheel scrolls
    // along it, and zooming out reaches the whole.
    chat::ZoomableImageViewer* viewer = preview->viewer();
    // The picture's rectangle in viewer coordinates: the fitted rectangle moved and scaled by the
    // current zoom.
    const auto picture = [viewer] {
      return viewer->model()->transform().mapRect(viewer->fittedImageRect());
    };
    // Font size times export ratio is the text height in image pixels; picture height over image
    // height turns that into screen pixels. With size 13, ratio 0.5 and a picture shown at twice
    // its image size, that is 13 * 0.5 * 2 = 13.
    const auto textSize = [&] {
      return block->config().textStyle.fontSize.value_or(13) * ratio * picture().height() /
             viewer->image().height();
    };
    QTRY_VERIFY(textSize() >= 12 - 1e-9);
    QVERIFY2(std::abs(picture().top()) < 1, qPrintable(QString::number(picture().top())));
    const QRectF opened = picture();
    QVERIFY(test::wheelAsUser(viewer, -120));
    // One notch down must move the picture up by more than 60 pixels. The unchanged height in the
    // next check shows that the wheel scrolled and did not zoom.
    QTRY_VERIFY(picture().top() < opened.top() - 60);
    QCOMPARE(picture().height(), opened.height());
    QVERIFY(preview->zoomInButton()->isEnabled());
    // The limit of 40 keeps the loop finite if the button stays enabled; the check after it then
    // fails.
    for (int i = 0; i < 40 && preview->zoomOutButton()->isEnabled(); ++i)
      QVERIFY(test::clickAsUser(preview->zoomOutButton()));
    QVERIFY(!preview->zoomOutButton()->isEnabled());
    // At the lowest zoom the whole height fits the viewer, with one pixel allowed for rounding.
    QVERIFY(picture().height() <= viewer->height() + 1);

    QVERIFY(test::clickAsUser(preview->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(lastToast() && lastToast()->text.startsWith(u"Diagram saved: "_s),
                             30000);
    const QImage saved(lastToast()->text.mid(QStringLiteral("Diagram saved: ").size()));
    // Each side is rounded up, so a part of a pixel at the edge is kept: 300.2 units at ratio 0.5
    // are 150.1 and give 151 pixels.
    QCOMPARE(saved.size(),
             QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    QVERIFY(test::clickAsUser(preview->closeButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!block->exporting(), 5000);
  }

  // A tall diagram opens with its text readable (at least the chat's small size) and its top in
  // view; zooming out reaches the whole diagram.
  void tallDiagramOpensReadable() {
    ChatMermaidBlockView* block = show(stateChain(60));
    ChatMermaidZoomCanvas* canvas = block->zoomCanvas();
    QVERIFY(canvas);
    const auto& model = canvas->model();
    const double base = block->config().textStyle.fontSize.value_or(13);
    // With the base size of 13 the opening scale must be at least 12 / 13, about 0.92. The tiny
    // tolerance absorbs floating-point error.
    QVERIFY(model.view().scale * base >= 12 - 1e-9);
    QCOMPARE(model.view().offset.y(), 0.0);
    // The scale at which the full height fits the canvas. A canvas 400 high with a diagram of 4000
    // gives 0.1, and the lower zoom bound must reach down to it.
    const double whole = canvas->height() / block->scene()->size().height();
    QVERIFY(model.effectiveMinScale() <= whole + 1e-9);
    QVERIFY(!test::grabScreen(window_.get(), u"diagrams"_s, u"mermaid-tall-state"_s,
                              QSize(700, 800), false)
                 .isEmpty());
    QVERIFY(block->zoomOutAction()->isEnabled());
    // From an opening scale of about 0.92 or more, ten steps must bring the view below half size.
    for (int i = 0; i < 10; ++i)
      QVERIFY(test::clickAsUser(block->zoomOutAction()));
    QVERIFY(model.view().scale < 0.5);
  }

  // A diagram that may take long (here node lists joined by "&") is parsed and laid out off the
  // user-interface thread: the block shows at once with its header and an empty area, and the
  // diagram is painted when it is ready. The page may go meanwhile.
  void longDiagramsArePreparedOffThread_data() {
    QTest::addColumn<bool>("pageGoes");
    QTest::newRow("painted when ready") << false;
    QTest::newRow("page goes first") << true;
  }
  void longDiagramsArePreparedOffThread() {
    QFETCH(bool, pageGoes);
    const QString source = u"flowchart TD\nA & B --> C[Done]"_s;
    // The choice is made from the source text alone. kFlow is the counterpart: a flowchart without
    // "&" stays on the calling thread.
    QVERIFY(ChatMermaidBlockView::preparesOffThread(source));
    QVERIFY(!ChatMermaidBlockView::preparesOffThread(kFlow));
    // Built as the chat builds it; the result comes through the event loop, so not yet.
    auto* block = new ChatMermaidBlockView(config(source));
    column_->addWidget(block);
    QVERIFY(block->isPending());
    // While pending, the source can be copied already, but there is no diagram to view or zoom
    // yet.
    QVERIFY(block->copyAction() && !block->viewAction() && !block->zoomCanvas());
    QVERIFY(block->diagramArea() && block->diagramArea()->minimumHeight() > 0);
    if (pageGoes) {
      // Destroys the block while its work may still be running. Waiting for the pool makes sure
      // the result has been produced, and the events then deliver it with no block left to take
      // it.
      window_.reset();
      QThreadPool::globalInstance()->waitForDone();
      QApplication::processEvents(); // the late result meets no block
      return;
    }
    QSignalSpy ready(block, &ChatMermaidBlockView::diagramReady);
    window_->resize(700, 800);
    window_->show();
    // Showing the window may already have delivered the result, so a signal counted earlier is
    // accepted as well as one that is waited for.
    QVERIFY(ready.count() == 1 || ready.wait(10000));
    QVERIFY(!block->isPending());
    QVERIFY(block->parseResult().ok() && block->scene());
    QVERIFY(block->zoomCanvas() && block->viewAction()->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    // It is painted off the thread too: its picture comes after the first paint asked for it.
    QVERIFY(block->picture());
    // This first grab is thrown away: it only makes the canvas ask for its picture. The real check
    // grabs again once the picture has caught up.
    block->zoomCanvas()->grab();
    QTRY_VERIFY_WITH_TIMEOUT(!block->picture()->isBehind(), 10000);
    // The diagram is drawn: its canvas holds ink other than the block's surface.
    const QImage drawn = block->zoomCanvas()->grab().toImage();
    int ink = 0;
    // Samples every second pixel in both directions, a quarter of them, and counts those that
    // differ from the top left corner, which stands for the background.
    for (int y = 0; y < drawn.height(); y += 2)
      for (int x = 0; x < drawn.width(); x += 2)
        ink += drawn.pixel(x, y) != drawn.pixel(0, 0);
    QVERIFY(ink > 50);
    // The same text again is parsed once: the result is shared.
    QVERIFY(ChatMermaidParseCache::shared().parse(source).diagram() ==
            block->parseResult().diagram());
  }

  // The saved picture is the whole canvas at the export ratio, however the canvas is zoomed.
  void exportIsTheWholeCanvasWhateverTheZoom() {
    // The narrow window makes the diagram larger than its canvas, so the fitted scale drops below
    // 1.
    ChatMermaidBlockView* block = show(kFlow, 260);
    ChatMermaidZoomCanvas* canvas = block->zoomCanvas();
    QVERIFY(!block->picture()); // a light diagram is painted on the thread, as it always was
    const double fit = canvas->model().view().scale;
    QVERIFY(fit < 1.0);
    // zoomIn() returns something callable, so the second pair of parentheses is what performs the
    // step.
    block->zoomController()->zoomIn()();
    block->zoomController()->zoomIn()();
    QVERIFY(canvas->model().view().scale > fit + 0.3);
    const QSizeF size = block->scene()->size();
    const auto png = test::awaitTask(block->captureDiagramPng());
    // Three separate conditions: the task finished, it reported no error, and it carries bytes. A
    // result without error can still be empty.
    QVERIFY(png && png->ok() && png->value());
    const QImage image = QImage::fromData(*png->value());
    // The expected size comes from the scene, the ratio and the device, with no zoom scale in it.
    // At ratio 3 a width of 200.4 would give 602 pixels.
    const double ratio =
        richtext::computeExportPixelRatio(size.width(), size.height(), block->devicePixelRatioF());
    QCOMPARE(image.size(),
             QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
  }

  void saveNamesTheFileAndToasts_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("blockShown");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("toast");
    QTest::newRow("saved") << true << true << true << u"Diagram saved: "_s;
    QTest::newRow("unwritable") << false << true << false
                                << u"Could not save the diagram. Please try again later."_s;
    QTest::newRow("block gone: written, no toast") << true << false << false << QString();
  }
  void saveNamesTheFileAndToasts() {
    QFETCH(bool, writable);
    QFETCH(bool, blockShown);
    QFETCH(bool, saved);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    // A plain file stands where the unwritable case needs a folder, so "file/out" cannot be
    // created, whatever rights the user has. The other target, "out", does not exist yet and has
    // to be created by the save.
    QFile plain(dir.filePath(u"file"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString target = writable ? dir.filePath(u"out"_s) : dir.filePath(u"file/out"_s);
    richtext::setOutputDirectoryProvider([target] { return QStringList{target}; });
    ChatMermaidBlockView* block = show(kFlow);
    // Becomes null when the block is deleted, which is how the save can tell that nobody is left
    // to be told.
    QPointer<QWidget> pointer(block);
    if (!blockShown) delete block;
    // The toast queue is shared by all tests, so silence is proved by an unchanged count, not by
    // an empty queue.
    const int toastsBefore = int(core::CustomToast::instance().queue().size());
    test::LogCapture log;
    const auto result =
        test::awaitTask(ChatMermaidBlockView::saveDiagramPng(pointer, QByteArray("png")));
    QVERIFY(result);
    QCOMPARE(*result, saved);
    const QStringList files = QDir(target).entryList(QDir::Files);
    // Depends on writable and not on saved: with the block gone the file is still written, though
    // the result is false.
    QCOMPARE(files.size(), writable ? 1 : 0);
    if (toast.isEmpty()) {
      QCOMPARE(int(core::CustomToast::instance().queue().size()), toastsBefore);
      return;
    }
    QVERIFY(lastToast());
    QVERIFY(lastToast()->text.startsWith(toast));
    QCOMPARE(lastToast()->isError, !saved);
    if (saved) QCOMPARE(lastToast()->text, toast + QDir(target).filePath(files.first()));
    QCOMPARE(log.count(u"Failed to save mermaid diagram image: "_s), saved ? 0 : 1);
  }

  // A save whose name is taken (another save in the same millisecond) keeps the file there.
  void savingUnderATakenNameKeepsBothFiles() {
    QTemporaryDir dir;
    richtext::setOutputDirectoryProvider([&dir] { return QStringList{dir.path()}; });
    ChatMermaidBlockView* block = show(kFlow);
    // Every name the next seconds' saves can take is taken already.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Covers the names from now to now + 2999 milliseconds. Each file holds "first", so an
    // overwritten one could be recognised.
    constexpr int kTaken = 3000;
    for (int i = 0; i < kTaken; ++i) {
      QFile taken(dir.filePath(ChatMermaidBlockView::diagramFileName(now + i)));
      QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("first") == 5);
    }
    QStringList written;
    for (int i = 0; i < 2; ++i) {
      const auto result =
          test::awaitTask(ChatMermaidBlockView::saveDiagramPng(QPointer<QWidget>(block), "png"));
      QVERIFY(result && *result);
      QVERIFY(lastToast());
      // Drops the text up to the first ": " and keeps the rest, even if the path holds that pair
      // again.
      written << QFileInfo(lastToast()->text.section(u": "_s, 1)).fileName();
    }
    QVERIFY2(written[0].endsWith(u"(1).png"_s), qPrintable(written[0]));
    // The second save may fall in the same millisecond as the first or in a later one, so its
    // exact number is left open.
    QVERIFY(written[1] != written[0] && written[1].contains(u"("_s));
    // Two files more than before means that neither save replaced one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), kTaken + 2);
    QFile first(dir.filePath(ChatMermaidBlockView::diagramFileName(now)));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("first"));
  }

  void exportBoundaryResults_data() {
    QTest::addColumn<QString>("boundary"); // none, draws, fails
    QTest::addColumn<bool>("blockGoes");
    QTest::addColumn<QString>("expected"); // bytes, nothing or the failure text
    QTest::newRow("no boundary") << u"none"_s << false << u"nothing"_s;
    QTest::newRow("drawn") << u"draws"_s << false << u"bytes"_s;
    QTest::newRow("cannot be drawn")
        << u"fails"_s << false << u"Exported image could not be drawn"_s;
    QTest::newRow("block gone before the frame") << u"draws"_s << true << u"nothing"_s;
  }
  void exportBoundaryResults() {
    QFETCH(QString, boundary);
    QFETCH(bool, blockGoes);
    QFETCH(QString, expected);
    auto block = std::make_unique<QWidget>();
    richtext::ExportKey key;
    // Keeps the boundary alive to the end of the test, so the row with the lost block depends on
    // the widget alone.
    std::shared_ptr<const richtext::ExportBoundary> held;
    if (boundary != u"none") held = std::make_shared<FakeBoundary>(boundary == u"draws");
    key.attach(held);
    const richtext::PendingPngBytes pending = richtext::exportBoundaryToPng(block.get(), key);
    if (held) QVERIFY(!pending.isFinished()); // waits for the frame
    // The widget goes after the request but before its frame, so the pending export must end
    // without bytes even though the boundary could draw.
    if (blockGoes) block.reset();
    const auto result = test::awaitTask(pending);
    QVERIFY(result);
    // "nothing" is a success without a value, kept apart from a failure, which carries a message.
    if (expected == u"nothing") {
      QVERIFY(result->ok() && !result->value());
    } else if (expected == u"bytes") {
      QVERIFY(result->ok() && result->value());
      QCOMPARE(QImage::fromData(*result->value()).size(), QSize(120, 60));
    } else {
      QVERIFY(!result->ok());
      QCOMPARE(result->error().message, expected);
    }
  }

  // A plain wheel is the page's (a diagram in a long chat is no scroll trap); Ctrl with the wheel
  // zooms around the pointer up to 2.2 and then leaves the event to the page; a drag pans within
  // the margin and is not a tap.
  void ctrlWheelZoomsAndDragPans() {
    ChatMermaidBlockView* block = show(kFlow);
    ChatMermaidZoomCanvas* canvas = block->zoomCanvas();
    const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0);
    // Sends a wheel event of 120 angle units per notch and returns whether it was accepted. False
    // means it is left for the page to scroll.
    const auto wheelWith = [&](int notches, Qt::KeyboardModifiers modifiers) {
      QWheelEvent event(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                        Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(canvas, &event);
      return event.isAccepted();
    };
    const auto wheel = [&](int notches) { return wheelWith(notches, Qt::ControlModifier); };
    const ChatMermaidZoomView before = canvas->model().view();
    QVERIFY(!wheelWith(2, Qt::NoModifier));
    QCOMPARE(canvas->model().view(), before);
    // The diagram point under the pointer: with centre 300, offset 20 and scale 2 it is (300 - 20)
    // / 2 = 140. Zooming around the pointer must keep it there.
    const QPointF contentAtCentre = (centre - before.offset) / before.scale;
    QVERIFY(wheel(2));
    const ChatMermaidZoomView after = canvas->model().view();
    QVERIFY(after.scale > before.scale);
    QVERIFY(std::abs(((centre - after.offset) / after.scale - contentAtCentre).x()) < 0.5);
    // Far more notches than needed, so the scale must be held at exactly 2.2, in the canvas and in
    // the controller alike.
    QVERIFY(wheel(60));
    QCOMPARE(canvas->model().view().scale, 2.2);
    QCOMPARE(block->zoomController()->scale(), 2.2);
    QVERIFY(!wheel(1)); // at the bound: the page scrolls instead

    const QPointF offset = canvas->model().view().offset;
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas, QPoint(140, 120));
    QTest::mouseMove(canvas, QPoint(160, 130));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(160, 130));
    // The full way from press to release counts, (160 - 100, 130 - 100), including the part
    // covered before the movement was known to be a drag.
    QCOMPARE(canvas->model().view().offset, offset + QPointF(60, 30));
    QVERIFY(openRoutes().isEmpty());
    // Far beyond the content: held 48 content units past its edge.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas, QPoint(120, 110));
    QTest::mouseMove(canvas, QPoint(5000, 5000));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(5000, 5000));
    // Scaled content larger than the viewport stops with its edge 48 content units inside.
    const double margin = ChatMermaidZoomCanvasModel::boundaryMargin * 2.2;
    const QSizeF content = block->scene()->size() * 2.2;
    // Each axis is decided by itself. With the margin 48 * 2.2 = 105.6, larger content stops with
    // its near edge 105.6 pixels inside the canvas. Smaller content stops with its far edge that
    // much short of the canvas's: canvas 600 and content 400 give 94.4.
    const QPointF limit(
        content.width() > canvas->width() ? margin : canvas->width() - content.width() - margin,
        content.height() > canvas->height() ? margin
                                            : canvas->height() - content.height() - margin);
    QCOMPARE(canvas->model().view().offset, limit);
  }
};

YORB_TEST(ChatMermaidBlockViewTest)
#include "ChatMermaidBlockViewTest.moc"
