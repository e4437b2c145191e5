// The QR scanner as a user meets it: camera frames from a stand-in camera, pictures picked with
// its gallery button, the handled and picking rules, and the sign-in confirmation dialog.
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "conversations/ui/QrFrameSource.h"
#include "conversations/ui/QrLoginConfirmDialog.h"
#include "conversations/ui/UserQrScannerView.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/qr/QrCodeMatrix.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::conversations;

namespace {

// start() and stop() only flip a flag, so a test can read the camera's state at once. show() emits
// whether or not the source is running.
class FakeFrames final : public QrFrameSource {
public:
  void start() override {
    running = true;
    ++starts;
  }
  void stop() override { running = false; }
  bool isRunning() const override { return running; }
  void show(const QImage& frame) { Q_EMIT frameReady(frame); }

  bool running = false;
  int starts = 0;
};

// Counts its calls and finds what it is told to.
class FakeDetector final : public core::QrCodeDetector {
public:
  explicit FakeDetector(QStringList found) : found_(std::move(found)) {}
  QStringList detect(const QImage&) const override {
    ++calls;
    return found_;
  }
  // Mutable because detect() is const, and atomic so that a test can poll the count even if
  // detection runs on another thread.
  mutable std::atomic<int> calls{0};

private:
  QStringList found_;
};

// A picture of `text` as a QR code, with its quiet zone, on a white page.
QImage qrPicture(const QString& text, int module = 8) {
  const std::optional<core::QrCodeMatrix> matrix = core::QrCodeMatrix::encode(text);
  // The 8 extra modules are a quiet zone of four on each side. A 21-module code at 8 pixels a
  // module gives (21 + 8) * 8 = 232 pixels.
  const int side = (matrix->size() + 8) * module;
  // The white page adds 40 pixels left and right and 20 above and below. The offsets in fillRect
  // below must match these margins and the four quiet modules, or the code moves off centre.
  QImage image(side + 80, side + 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < matrix->size(); ++y)
    for (int x = 0; x < matrix->size(); ++x)
      if (matrix->isDark(x, y))
        painter.fillRect(40 + (x + 4) * module, 20 + (y + 4) * module, module, module, Qt::black);
  return image;
}

// Answers a pick when the test says so; an empty path is a cancelled pick.
class PickGate : public QObject {
  Q_OBJECT
public:
  void answer(const QString& path) { Q_EMIT picked(path); }
Q_SIGNALS:
  void picked(const QString& path);
};

} // namespace

class UserQrScannerViewTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Owns the window and, through Qt parenting, the scanner view in it. Replacing or resetting it
  // destroys both, so view pointers from an earlier open() are then dead.
  std::unique_ptr<QWidget> window_;
  // Null when open() was called without a camera; only tests that have one may use it.
  FakeFrames* frames_ = nullptr;
  PickGate gate_;
  // One entry for each call of the close callback, so comparing the whole list also checks that
  // the scanner closed only once. Leaving without a code adds an empty string.
  QStringList closed_;
  qint64 now_ = 0;
  int picks_ = 0;

  QString savePicture(const QImage& image, const QString& name) {
    const QString path = dir_.filePath(name);
    // A failed save gives an empty path, which pick() would report as a cancelled pick.
    return image.save(path) ? path : QString();
  }

  // Stands in for the file dialog: it counts the pick, then stays suspended until gate_ emits. A
  // signal sent before that has no listener, so a test waits for picks_ to rise before it calls
  // answer().
  core::Task<std::optional<QString>> pick() {
    ++picks_;
    const std::optional<QString> path = co_await core::awaitSignal(&gate_, &PickGate::picked);
    if (!path || path->isEmpty()) co_return std::nullopt;
    co_return *path;
  }

  // Builds a fresh scanner around the fakes and returns null if its window is never exposed. The
  // callbacks capture this fixture, so the view must not outlive it.
  UserQrScannerView* open(std::shared_ptr<const core::QrCodeDetector> detector, bool camera = true,
                          QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    window_->resize(size);
    UserQrScannerView::Environment env;
    frames_ = camera ? new FakeFrames : nullptr;
    env.frames = frames_;
    env.detector = std::move(detector);
    env.pickImage = [this](QWidget*) { return pick(); };
    // Closing is only recorded and the view stays alive, so tests can still query it after a code
    // was taken.
    env.close = [this](const QString& text) { closed_ << text; };
    env.nowMs = [this] { return now_; };
    auto* view = new UserQrScannerView(std::move(env), window_.get());
    // The window has no layout, so the view has to be sized by hand.
    view->setGeometry(QRect(QPoint(), size));
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return nullptr;
    return view;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  void init() {
    test::applyScreenLook({});
    closed_.clear();
    now_ = 0;
    picks_ = 0;
  }
  void cleanup() { window_.reset(); }

  // A frame that shows a code closes the scanner with its text, read by the real detector.
  void cameraFrameClosesWithItsCode() {
    UserQrScannerView* view = open(core::QrCodeDetector::standard());
    QVERIFY(view && frames_->running);
    frames_->show(qrPicture(QStringLiteral("yorb://share/g/s_demo_team")));
    QTRY_COMPARE(closed_, QStringList{"yorb://share/g/s_demo_team"});
    QVERIFY(view->isHandled());
    QVERIFY(!frames_->running);
  }

  void detectionRules() {
    UserQrScannerView* view = open(std::make_shared<FakeDetector>(QStringList()));
    // Blank and empty results are not codes and must leave the scanner open.
    view->onDetection({QStringLiteral("  "), QString()});
    QVERIFY(!view->isHandled());
    // The empty entry is skipped and " first " is trimmed. The scanner is then handled, so
    // "second" is ignored and closed_ keeps a single entry.
    view->onDetection({QString(), QStringLiteral(" first ")});
    view->onDetection({QStringLiteral("second")});
    QCOMPARE(closed_, QStringList{"first"});
  }

  // At most one decode each 250 ms; frames that come while one runs only redraw the preview.
  void framesAreDecodedAtMostEvery250Ms() {
    auto detector = std::make_shared<FakeDetector>(QStringList());
    open(detector);
    // The pixels are left unset because FakeDetector never looks at them.
    const QImage frame(64, 48, QImage::Format_RGB32);
    frames_->show(frame);
    QTRY_COMPARE(detector->calls.load(), 1);
    now_ = 249;
    frames_->show(frame);
    // Gives a decode that was wrongly started time to show up in the count.
    QTest::qWait(20);
    QCOMPARE(detector->calls.load(), 1);
    // The limit is inclusive: 250 - 0 is enough. The frame refused at 249 must not restart the
    // interval, or this one would come only 1 ms after it.
    now_ = 250;
    frames_->show(frame);
    QTRY_COMPARE(detector->calls.load(), 2);
  }

  void galleryPicks_data() {
    QTest::addColumn<QString>("picture"); // "": cancelled
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QStringList>("closed");
    QTest::newRow("cancelled") << "" << QStringList() << QStringList();
    QTest::newRow("no code") << "blank" << QStringList{"conversations_scan_invalid_qr"}
                             << QStringList();
    QTest::newRow("not a picture")
        << "text" << QStringList{"conversations_scan_invalid_qr"} << QStringList();
    QTest::newRow("missing file") << "missing" << QStringList{"common_unknown_error"}
                                  << QStringList();
    QTest::newRow("code") << "code" << QStringList() << QStringList{"https://h/u/ada"};
  }
  void galleryPicks() {
    QFETCH(QString, picture);
    // With an empty table the toasts show their translation keys, which the rows compare against.
    i18n::setTranslationTable({});
    QString path;
    if (picture == u"blank") {
      QImage white(200, 200, QImage::Format_RGB32);
      white.fill(Qt::white);
      path = savePicture(white, QStringLiteral("blank.png"));
    } else if (picture == u"code") {
      path = savePicture(qrPicture(QStringLiteral("https://h/u/ada")), QStringLiteral("code.png"));
    } else if (picture == u"text") {
      // The file exists and is named like a picture but holds text, so it gets the same toast as a
      // picture without a code.
      path = dir_.filePath(QStringLiteral("notes.png"));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not a picture");
    } else if (picture == u"missing") {
      // Nothing is ever written here, so reading fails and the other toast is expected.
      path = dir_.filePath(QStringLiteral("gone.png"));
    }
    test::ToastCapture toasts;
    UserQrScannerView* view = open(core::QrCodeDetector::standard());
    QVERIFY(test::clickAsUser(view->galleryButton()));
    QTRY_COMPARE(picks_, 1);
    QVERIFY(view->isPicking());
    QVERIFY(view->galleryButton()->isBusy());
    QVERIFY(!frames_->running);
    // Camera detections wait while a pick runs, and a second press does nothing.
    view->onDetection({QStringLiteral("from the camera")});
    QVERIFY(test::clickAsUser(view->galleryButton()));
    QCOMPARE(picks_, 1);
    gate_.answer(path);
    QTRY_VERIFY(!view->isPicking());
    QStringList shown;
    for (int i = 0; i < toasts.size(); ++i)
      shown << toasts[i][0].toString();
    QTEST(shown, "toasts");
    QTEST(closed_, "closed");
    // The camera resumes only if no code was taken: a cancelled pick leaves closed_ empty and
    // expects it running, while the "code" row expects it stopped.
    QCOMPARE(frames_->running, closed_.isEmpty());
    QVERIFY(!view->galleryButton()->isBusy());
  }

  // Away from the application the camera pauses; back, it resumes unless a code was taken.
  void lifecyclePausesTheCamera() {
    UserQrScannerView* view = open(std::make_shared<FakeDetector>(QStringList()));
    // The signal is emitted by hand, and the check follows without waiting, so the view has to
    // react within the emit.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!frames_->running);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(frames_->running);
    view->onDetection({QStringLiteral("code")});
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!frames_->running);
  }

  // The back button leaves without a code.
  void backLeavesWithoutACode() {
    UserQrScannerView* view = open(std::make_shared<FakeDetector>(QStringList()), false);
    QVERIFY(!view->hasCamera());
    QVERIFY(test::clickAsUser(view->backButton()));
    QCOMPARE(closed_, QStringList{QString()});
  }

  void confirmationAnswers_data() {
    QTest::addColumn<QString>("button"); // "": a click outside the dialog
    QTest::addColumn<int>("answer");     // -1: none
    QTest::newRow("confirm") << "qrLoginConfirmButton" << 1;
    QTest::newRow("reject") << "qrLoginRejectButton" << 0;
    QTest::newRow("outside") << "" << -1;
  }
  void confirmationAnswers() {
    QFETCH(QString, button);
    QFETCH(int, answer);
    window_ = test::overlayHostWindow(QSize(1280, 800));
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    core::Task<std::optional<bool>> asked = askQrLoginConfirmation(window_.get());
    QPushButton* pressed = nullptr;
    // The dialog appears some time after the call. Its confirm button serves as the sign that it
    // is up, also in the rows that press something else.
    QTRY_VERIFY(
        (pressed = window_->findChild<QPushButton*>(QStringLiteral("qrLoginConfirmButton"))));
    // A button that exists may not be clickable yet, so wait until a pointer would really hit it.
    QTRY_VERIFY(test::pointerReaches(pressed));
    if (button.isEmpty()) {
      QVERIFY(test::clickAsUser(window_.get(), QPoint(10, 10)));
    } else {
      QVERIFY(test::clickAsUser(window_->findChild<QPushButton*>(button)));
    }
    // The outer optional says whether the task finished, the inner one whether the user answered.
    // A click outside finishes with an empty inner value, which becomes -1 below.
    const auto result = test::finish(asked);
    QVERIFY(result);
    QCOMPARE(result->has_value() ? int(**result) : -1, answer);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        UserQrScannerView* view = open(std::make_shared<FakeDetector>(QStringList()), false, size);
        QVERIFY(view);
        QVERIFY(!test::grabScreen(window_.get(), "conversations",
                                  test::screenName(QStringLiteral("qr_scanner"), look), size,
                                  look.dark)
                     .isEmpty());
        // Assigning the new host destroys the scanner window, so view must not be used from here
        // on.
        window_ = test::overlayHostWindow(size);
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        core::Task<std::optional<bool>> asked = askQrLoginConfirmation(window_.get());
        QPushButton* confirm = nullptr;
        QTRY_VERIFY(
            (confirm = window_->findChild<QPushButton*>(QStringLiteral("qrLoginConfirmButton"))));
        QTRY_VERIFY(test::pointerReaches(confirm));
        QVERIFY(!test::grabScreen(window_.get(), "conversations",
                                  test::screenName(QStringLiteral("qr_login_confirm"), look), size,
                                  look.dark)
                     .isEmpty());
        // Nobody answers the dialog here, so dismissing its route is what lets the task finish.
        // This has to happen before the window is reset.
        for (auto* route : window_->findChildren<core::ModalRoute*>())
          route->dismiss();
        QVERIFY(test::finish(asked));
        window_.reset();
      }
    }
    // Puts the default look back so that the last one in the loop does not carry over into later
    // tests.
    test::applyScreenLook({});
  }
};

// The .moc include that follows is needed because the Q_OBJECT classes, PickGate among them, are
// defined in a source file and not in a header.
YORB_TEST(UserQrScannerViewTest)
#include "UserQrScannerViewTest.moc"
