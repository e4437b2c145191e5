// The image editor page: its controls follow the state (confirm while decoding and after a decode
// failure, the slider of the text tool, zoom limits, everything that upload original turns off,
// the narrow layout under 540), a session of drawing, a text, undo, clear and undo again through
// the window, confirm with the edited PNG and upload original with the input unchanged; the path
// from a staged tile of the chat page through its preview's edit button to the editor and back to
// the re-staged image; and pictures of every tool at 1280 x 800 and 520 x 800.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ChatAttachmentDelegate.h"
#include "chat/composer/ChatImageEditorState.h"
#include "chat/composer/ui/ChatImageEditor.h"
#include "chat/composer/ui/ChatImageEditorCanvas.h"
#include "chat/composer/ui/ChatImageEditorControls.h"
#include "chat/composer/ui/HardwareFacade.h"
#include "chat/composer/ui/StagedAttachmentStrip.h"
#include "chat/ui/ChatPage.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;

namespace {

// Paints a gradient with two ellipses and returns it encoded, because the editor and the composer
// take file bytes and not a QImage. The shapes scale with w and h, so the picture looks alike at
// each size.
QByteArray photo(int w, int h, const char* format = "PNG") {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(0x8E, 0xC5, 0xFC));
  g.setColorAt(1, QColor(0xE0, 0xC3, 0xFC));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(0x3E, 0x7D, 0x4F));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(-w * 0.2, h * 0.55, w * 0.9, h * 0.8));
  p.setBrush(QColor(0xFF, 0xD2, 0x5E));
  p.drawEllipse(QRectF(w * 0.68, h * 0.12, w * 0.16, w * 0.16));
  // The painter has to let go of the image before it is saved.
  p.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out;
}

// The editor alone in a window, with what it closed with and a text dialog that answers `text`.
struct EditorWindow {
  // Owns the editor as its Qt parent; `editor` below is a plain pointer into this tree.
  QWidget root;
  ChatImageEditor* editor;
  // Counts the closes apart from `result`, since an editor closed without an image leaves `result`
  // empty just as one that is still open does.
  int closes = 0;
  std::optional<EditedImageResult> result;
  QString text = QStringLiteral("Hello");

  explicit EditorWindow(EditedImageResult input, QSize size = {1280, 800}) {
    core::OverlayHost::install(&root);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    ChatImageEditor::Environment env;
    // Takes the place of leaving the page: the window stays up and the test reads what came back.
    // An empty value means the user closed without confirming.
    env.close = [this](std::optional<EditedImageResult> r) {
      ++closes;
      result = std::move(r);
    };
    // Answers at once with the member `text`, which is read when the editor asks and not when the
    // window is built.
    env.askText = [this](QWidget*) -> core::Task<std::optional<QString>> { co_return text; };
    editor = new ChatImageEditor(std::move(input), std::move(env), &root);
    column->addWidget(editor);
    root.resize(size);
    root.show();
  }
  ChatImageEditorState& state() { return *editor->state(); }
  ImageEditorControlsBlock& controls() { return *editor->controls(); }
  ImageEditorToolPanel& tools() { return *editor->toolPanel(); }
  // Turns a fraction of the shown image into a whole canvas pixel. With the image shown at (100,
  // 50) in 800 x 600, {0.25, 0.5} gives (300, 350). shownRect() must hold a value, so wait for the
  // decode first.
  QPoint atImage(QPointF fraction) {
    const QRectF shown = *state().shownRect();
    return (shown.topLeft() + QPointF(shown.width() * fraction.x(), shown.height() * fraction.y()))
        .toPoint();
  }
  // Chips are looked up by the enum's number, so their order in the panel has to follow
  // ImageEditorTool.
  bool pick(ImageEditorTool tool) { return test::clickAsUser(tools().chips().at(int(tool))); }
  // Drags with whichever tool is current, so the same call draws a shape or moves a crop handle.
  bool draw(QPointF from, QPointF to) {
    return test::dragAsUser(editor->canvas(), atImage(from), atImage(to));
  }
};

// Ends when loading ends, whether the decode worked or failed; check hasImage() to tell them
// apart. False means that 10 seconds passed.
bool waitDecoded(EditorWindow& w) {
  return QTest::qWaitFor([&] { return !w.state().loading(); }, 10000);
}

} // namespace

class ChatImageEditorTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The chips are as wide as their English labels, as a user sees them.
  void init() { test::installShippedTranslations(QStringLiteral("en_US")); }
  void cleanup() { i18n::setTranslationTable({}); }

  void controlsFollowTheState() {
    EditorWindow w({photo(1200, 900), "beach.png", "image/png"});
    // Decoding: a spinner and no confirm.
    QVERIFY(!w.editor->confirmButton()->isEnabled());
    QVERIFY(waitDecoded(w));
    QVERIFY(w.editor->confirmButton()->isEnabled());
    QVERIFY(w.editor->canvas()->isVisible());

    ImageEditorControlsBlock& c = w.controls();
    QVERIFY(!c.zoomOutButton()->isEnabled());
    QCOMPARE(c.zoomResetButton()->text(), QString("100%"));
    // The first click goes from 100% to 125%. The loop then clicks more often than needed: even in
    // steps of 25 points, 125 + 12 x 25 would be 425, so the label has to stop at 400%.
    QVERIFY(test::clickAsUser(c.zoomInButton()));
    QCOMPARE(c.zoomResetButton()->text(), QString("125%"));
    QVERIFY(c.zoomOutButton()->isEnabled());
    for (int i = 0; i < 12; ++i)
      QVERIFY(test::clickAsUser(c.zoomInButton()));
    QCOMPARE(c.zoomResetButton()->text(), QString("400%"));
    QVERIFY(!c.zoomInButton()->isEnabled());
    QVERIFY(test::clickAsUser(c.zoomResetButton()));
    QCOMPARE(w.state().scale(), 1.0);

    // The text tool's slider works on the text size; back on the pen, the stroke width.
    QSlider* slider = w.tools().sizeSlider();
    // One slider serves both sizes, so a change of tool has to swap its range and its value
    // together. The text size of 22 would not fit the pen's range, which ends at 16.
    QVERIFY(w.pick(ImageEditorTool::text));
    QCOMPARE(w.tools().sizeLabel()->text(), i18n::tr(u"chat_image_editor_text_size"));
    QCOMPARE(slider->minimum(), 12);
    QCOMPARE(slider->maximum(), 48);
    QCOMPARE(slider->value(), 22);
    QCOMPARE(c.tipLabel()->text(), i18n::tr(u"chat_image_editor_text_tip"));
    QVERIFY(w.pick(ImageEditorTool::pen));
    QCOMPARE(w.tools().sizeLabel()->text(), i18n::tr(u"chat_image_editor_stroke_width"));
    QCOMPARE(slider->maximum(), 16);
    QCOMPARE(slider->value(), 4);
    QCOMPARE(w.tools().sizeValue()->text(), QString("4"));
    QVERIFY(c.tipLabel()->text().isEmpty());
    // The other direction: moving the slider writes the stroke width into the state.
    slider->setValue(9);
    QCOMPARE(w.state().strokeWidth(), 9.0);
    QVERIFY(w.pick(ImageEditorTool::crop));
    QCOMPARE(c.tipLabel()->text(), i18n::tr(u"chat_image_editor_crop_tip"));
    // Swatch and palette share an index, so the swatch at 5 has to choose the palette colour at 5.
    QVERIFY(test::clickAsUser(w.tools().swatches().at(5)));
    QCOMPARE(w.state().colour(), kImageEditorPalette[5]);
    QVERIFY(w.tools().swatches().at(5)->isChecked());

    // Upload original: editing is off, the zoom pill and confirm stay.
    QVERIFY(!c.undoButton()->isEnabled());
    // Crop is still the current tool here and its tip is showing, which gives the empty tip
    // checked below its meaning.
    QVERIFY(test::clickAsUser(c.uploadOriginalBox()));
    QVERIFY(w.state().uploadOriginal());
    for (ImageEditorToolChip* chip : w.tools().chips())
      QVERIFY(!chip->isEnabled());
    for (ImageEditorSwatch* swatch : w.tools().swatches())
      QVERIFY(!swatch->isEnabled());
    QVERIFY(!slider->isEnabled());
    QVERIFY(!c.undoButton()->isEnabled());
    QVERIFY(!c.clearButton()->isEnabled());
    QVERIFY(!c.resetCropButton()->isEnabled());
    QVERIFY(c.tipLabel()->text().isEmpty());
    QVERIFY(c.zoomInButton()->isEnabled());
    QVERIFY(w.editor->confirmButton()->isEnabled());

    // The controls block takes one row from 540 on.
    w.root.resize(540, 800);
    // The layout follows the resize later, hence the wait. The column has no margins, so the
    // controls become exactly as wide as the window, and 540 and 539 test both sides of the limit.
    QTRY_COMPARE(c.width(), 540);
    QVERIFY(c.isWide());
    w.root.resize(539, 800);
    QTRY_COMPARE(c.width(), 539);
    QVERIFY(!c.isWide());
  }

  void decodeFailureKeepsConfirmOff() {
    // The bytes cannot be decoded whatever the name and type say. Loading still ends, so
    // waitDecoded returns true and the failure shows in hasImage().
    EditorWindow w({"not an image", "broken.heic", "image/heic"});
    QVERIFY(waitDecoded(w));
    QVERIFY(!w.state().hasImage());
    QVERIFY(!w.editor->confirmButton()->isEnabled());
    auto* message = w.editor->findChild<QLabel*>(QStringLiteral("chat_image_editor_message"));
    QVERIFY(message && message->isVisible());
    QCOMPARE(message->text(), i18n::tr(u"chat_image_editor_decode_failed"));
    // The click is carried out on a disabled button; what counts is that the editor has not closed
    // afterwards.
    QVERIFY(test::clickAsUser(w.editor->confirmButton()));
    QCOMPARE(w.closes, 0);
    // Closing remains possible without an image and hands back an empty result.
    QVERIFY(test::clickAsUser(w.editor->closeButton()));
    QCOMPARE(w.closes, 1);
    QVERIFY(!w.result);
  }

  void drawUndoClearAndConfirm() {
    EditorWindow w({photo(1600, 1200), "beach.jpg", "image/jpeg"});
    QVERIFY(waitDecoded(w));
    // Crop to the middle through the top-left handle and the bottom-right one.
    QVERIFY(w.pick(ImageEditorTool::crop));
    // The crop handles start at the image's corners. Moving the top-left one to a quarter puts the
    // left edge at 0.25 x 1600 = 400.
    QVERIFY(w.draw({0, 0}, {0.25, 0.25}));
    // The second drag brings the right edge to 0.75 x 1600 = 1200, which leaves a width of 1200 -
    // 400 = 800. Its start at {1, 1} relies on the shown rectangle still being that of the whole
    // image.
    QVERIFY(w.draw({1, 1}, {0.75, 0.75}));
    QVERIFY(w.state().cropRect());
    const QRectF crop = *w.state().cropRect();
    // The margins are there because atImage rounds to whole pixels, and in a 1280 wide window one
    // of them covers more than one pixel of the 1600 wide photo.
    QVERIFY(qAbs(crop.left() - 400) < 4 && qAbs(crop.width() - 800) < 8);
    QVERIFY(w.controls().resetCropButton()->isEnabled());
    // Draw an arrow and a rectangle, place a text.
    QVERIFY(w.pick(ImageEditorTool::arrow));
    // This arrow, the rectangle and the text all lie between 0.25 and 0.75, inside the part the
    // crop keeps.
    QVERIFY(w.draw({0.3, 0.3}, {0.5, 0.5}));
    QVERIFY(w.pick(ImageEditorTool::rectangle));
    QVERIFY(w.draw({0.55, 0.3}, {0.7, 0.45}));
    QVERIFY(w.pick(ImageEditorTool::text));
    // The text comes from the askText task, so the third annotation is waited for.
    QVERIFY(test::clickAsUser(w.editor->canvas(), w.atImage({0.4, 0.6})));
    QTRY_COMPARE(w.state().annotations().size(), 3);
    QVERIFY(std::holds_alternative<TextAnnotation>(w.state().annotations().last()));
    // Undo takes the text; clear and undo bring the drawing back.
    QVERIFY(test::clickAsUser(w.controls().undoButton()));
    QCOMPARE(w.state().annotations().size(), 2);
    // Kept as a copy, so that the list after clear and undo can be compared with it item by item
    // and not just by size.
    const QList<ImageEditorAnnotation> drawn = w.state().annotations();
    QVERIFY(test::clickAsUser(w.controls().clearButton()));
    QVERIFY(w.state().annotations().isEmpty());
    QVERIFY(!w.controls().clearButton()->isEnabled());
    // Clear counts as one step: a single undo brings back both shapes.
    QVERIFY(test::clickAsUser(w.controls().undoButton()));
    QCOMPARE(w.state().annotations(), drawn);

    QVERIFY(test::clickAsUser(w.editor->confirmButton()));
    // The result arrives some time after the click, so the close is waited for.
    QTRY_COMPARE(w.closes, 1);
    QVERIFY(w.result);
    // The output is a PNG whatever came in, so the name loses .jpg as well as gaining the suffix.
    QCOMPARE(w.result->fileName, QString("beach_edited.png"));
    QCOMPARE(w.result->contentType, QString("image/png"));
    QImage out;
    QVERIFY(out.loadFromData(w.result->bytes, "PNG"));
    // The size is that of the crop in image pixels, about 800 x 600, and does not depend on how
    // large the window shows it.
    QCOMPARE(out.size(), QSize(qRound(crop.width()), qRound(crop.height())));
  }

  void uploadOriginalReturnsTheInput() {
    // A JPEG, kept for comparison: encoding it again, as the edited path does to PNG, would not
    // give these bytes.
    const QByteArray bytes = photo(640, 480, "JPEG");
    EditorWindow w({bytes, "trip photo.jpeg", "image/jpeg"});
    QVERIFY(waitDecoded(w));
    // No tool is picked, so this uses the one the editor starts with. The drawing is there to show
    // that upload original leaves it out of the result.
    QVERIFY(w.draw({0.2, 0.2}, {0.6, 0.6}));
    QCOMPARE(w.state().annotations().size(), 1);
    QVERIFY(test::clickAsUser(w.controls().uploadOriginalBox()));
    QVERIFY(test::clickAsUser(w.editor->confirmButton()));
    QTRY_COMPARE(w.closes, 1);
    QVERIFY(w.result);
    QCOMPARE(w.result->bytes, bytes);
    // The name is untouched too, with neither the suffix nor the new extension of an edited image.
    QCOMPARE(w.result->fileName, QString("trip photo.jpeg"));
    QCOMPARE(w.result->contentType, QString("image/jpeg"));
  }

  // The staged tile of the chat page → its preview → edit → the editor on the router, and back
  // to the composer with the edited image staged in place.
  void reachedFromTheStagedTile() {
    test::ChatFixture f;
    // The user is set before open(), which creates the controller used below.
    f.user = auth::AuthUser{};
    f.user->id = QStringLiteral("1001");
    ChatController& c = f.open();
    HardwareFacade::installAttachmentSources();
    // A setting shared by all router views, so it is turned on again at the end of the test.
    core::RouterView::setAnimationsEnabled(false);

    core::ServiceRegistry registry;
    core::RouteDefinition chatRoute;
    chatRoute.name = QStringLiteral("/chat");
    // The page refers to the fixture's controller. The fixture is declared before the router and
    // the window, so it outlives them both.
    chatRoute.page = [&c](const core::RouteInstance&) -> QWidget* { return new ChatPage(c); };
    core::Router router(registry, {chatRoute});
    // The root router is shared too, and it is cleared at the end while this local router still
    // exists.
    core::Router::setRoot(&router);
    QWidget root;
    core::OverlayHost::install(&root);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new core::RouterView(router, &root);
    column->addWidget(view);
    router.toNamed(QStringLiteral("/chat"));
    root.resize(1000, 800);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    QCOMPARE(c.attachments().stageFile(photo(800, 600), "image/png", "beach.png"), QString());
    // The file is staged some time after the call returns, so the tile's entry is waited for.
    QTRY_COMPARE(c.stagedAttachments().size(), 1);
    auto* strip = view->currentPage()->findChild<StagedAttachmentStrip*>();
    QVERIFY(strip);
    QTRY_VERIFY(strip->tileAt(0) && strip->tileAt(0)->isVisible());
    // Aims at the middle of tileRect() and not of the widget, since the press has to land on the
    // tile's picture area.
    QVERIFY(test::clickAsUser(strip->tileAt(0), strip->tileAt(0)->tileRect().center()));
    QTRY_VERIFY(!core::OverlayHost::root()->entries().isEmpty());
    // The preview is the newest overlay entry, so the edit button is searched for in that one
    // alone.
    auto* edit = core::OverlayHost::root()->entries().last()->findChild<QAbstractButton*>(
        QStringLiteral("chat_staged_image_edit"));
    QVERIFY(edit);
    QVERIFY(test::clickAsUser(edit));
    // Depth 2 is the chat page with the editor on top of it.
    QTRY_COMPARE(router.depth(), 2);
    ChatImageEditor* editor = nullptr;
    // The page is read again at each try, because the view may show the editor later than the
    // router counts it. The assignment keeps the pointer for the steps below.
    QTRY_VERIFY((editor = qobject_cast<ChatImageEditor*>(view->currentPage())) != nullptr);
    QTRY_VERIFY(editor->state()->hasImage());
    // shownRect() is dereferenced next, so wait until the canvas is visible and has a rectangle.
    QTRY_VERIFY(editor->canvas()->isVisible() && editor->state()->shownRect());
    const QRectF shown = *editor->state()->shownRect();
    QVERIFY(test::dragAsUser(editor->canvas(), (shown.topLeft() + QPointF(40, 40)).toPoint(),
                             (shown.center()).toPoint()));
    QCOMPARE(editor->state()->annotations().size(), 1);
    QVERIFY(test::clickAsUser(editor->confirmButton()));
    // The editor leaves the router first; the staged entry may get its new name after that, so it
    // has its own wait.
    QTRY_COMPARE(router.depth(), 1);
    QTRY_COMPARE(c.stagedAttachments().at(0).fileName, QString("beach_edited.png"));
    // Still one entry: the edited image took the place of the original and was not added beside
    // it.
    QCOMPARE(c.stagedAttachments().size(), 1);
    QImage staged;
    QVERIFY(staged.loadFromData(c.stagedAttachments().at(0).bytes));
    // Without a crop the edited image keeps the full 800 x 600 of the photo.
    QCOMPARE(staged.size(), QSize(800, 600));
    core::Router::setRoot(nullptr);
    core::RouterView::setAnimationsEnabled(true);
  }

  void screens() {
    const QByteArray bytes = photo(1600, 1000);
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // The editor is dark in either theme: one set of pictures per language.
      if (look.dark) continue;
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(520, 800)}) {
        // A new window per tool and size, which is 12 pictures for each look that is not dark, so
        // no drawing or zoom carries over from one to the next.
        for (ImageEditorTool tool :
             {ImageEditorTool::crop, ImageEditorTool::pen, ImageEditorTool::arrow,
              ImageEditorTool::circle, ImageEditorTool::rectangle, ImageEditorTool::text}) {
          EditorWindow w({bytes, "beach.png", "image/png"}, size);
          QVERIFY(waitDecoded(w));
          QCoreApplication::processEvents();
          ChatImageEditorState& s = w.state();
          // A drawing of each kind, then the tool of the picture.
          s.setTool(ImageEditorTool::pen);
          QVERIFY(w.draw({0.1, 0.7}, {0.3, 0.85}));
          s.setTool(ImageEditorTool::arrow);
          QVERIFY(w.draw({0.45, 0.2}, {0.62, 0.38}));
          s.setColour(kImageEditorPalette[2]);
          s.setTool(ImageEditorTool::circle);
          QVERIFY(w.draw({0.65, 0.08}, {0.9, 0.45}));
          s.setColour(kImageEditorPalette[5]);
          s.setTool(ImageEditorTool::rectangle);
          QVERIFY(w.draw({0.08, 0.1}, {0.35, 0.4}));
          s.setColour(kImageEditorPalette[7]);
          // Put straight into the state, which leaves the text dialog out and lets the word follow
          // the look's language.
          s.addTextAnnotation({400, 500}, look.locale.startsWith(u"zh") ? QStringLiteral("海边")
                                                                        : QStringLiteral("Beach"));
          s.setTool(tool);
          // The tool was set on the state and not by a chip, so the panel is refreshed by hand
          // before the picture.
          w.tools().refresh();
          // The crop picture alone gets a cropped area, with the bottom-right handle pulled in to
          // {0.8, 0.85}; in the others the image stays whole.
          if (tool == ImageEditorTool::crop) QVERIFY(w.draw({1, 1}, {0.8, 0.85}));
          // The names are picked by the enum's number, so this array has to keep the order of
          // ImageEditorTool; a new tool needs an entry here as well.
          const QString name =
              QStringLiteral("image-editor-%1")
                  .arg(QString::fromLatin1(std::array{"crop", "pen", "arrow", "circle", "rectangle",
                                                      "text"}[int(tool)]));
          // An empty path means that no picture was made. The last argument is the dark flag,
          // false because the loop skips dark looks.
          QVERIFY(!test::grabScreen(&w.root, QStringLiteral("chat"), test::screenName(name, look),
                                    size, false)
                       .isEmpty());
        }
      }
    }
  }
};

YORB_TEST(ChatImageEditorTest)
#include "ChatImageEditorTest.moc"
