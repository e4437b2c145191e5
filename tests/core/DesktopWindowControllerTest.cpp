/*
 * Drives DesktopWindowController against a fake window host that records host calls as strings, so
 * the tests can compare call sequences as plain lists. makeController() builds a fresh window
 * state and controller over one ini file in a temporary directory. The tests seed that file, run
 * setUp(), emit window events by name, then read back the recorded calls and the stored bounds.
 * Since the file outlives a controller, a second makeController() within one test plays the next
 * start of the program. init() empties the file again before each test function and data row.
 */
#include "FakeDesktopHosts.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/desktop/DesktopTitle.h"
#include "core/desktop/DesktopWindowController.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::FakeWindowHost;
using yorb::test::FakeWindowState;
using yorb::test::LogCapture;

namespace {

using StoredValues = QMap<QString, QVariant>; // key -> double or bool

// The calls that follow the geometry in every set-up.
const QStringList kSetUpTail{QStringLiteral("minimumSize 400x600"), QStringLiteral("title Yorb"),
                             QStringLiteral("listen"), QStringLiteral("preventClose on")};

} // namespace

class DesktopWindowControllerTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Shared with the fake host that controller_ owns, so a test can still set window state and read
  // calls after handing the host over. makeController() replaces it, so set state after that call.
  std::shared_ptr<FakeWindowState> window_;
  std::unique_ptr<DesktopWindowController> controller_;
  // Read by the opener at the time it is called, so clearing it after setUp() fails later openings
  // alone.
  bool storeAvailable_ = true;

  // Opens the same path on each call, which is how the tests and the controller see each other's
  // writes.
  std::shared_ptr<Preferences> store() {
    return Preferences::openFile(dir_.filePath(QStringLiteral("app.ini"))).store;
  }

  // The returned reference lasts until the next makeController() or cleanup(). A test that starts
  // twice must not touch the first controller after the second call.
  DesktopWindowController& makeController(const QString& profile = QStringLiteral("default")) {
    // Destroys the old controller before the new one is built; the assignment below would
    // otherwise do so afterwards, with two controllers alive over one settings file.
    controller_.reset();
    window_ = std::make_shared<FakeWindowState>();
    // The opener captures this, which holds because controller_ is a member and cannot outlive the
    // test object.
    controller_ = std::make_unique<DesktopWindowController>(
        std::make_unique<FakeWindowHost>(window_), profile, [this]() -> Preferences::Opened {
          // A failed opening is a null store plus an error text. saveBoundsFailureIsOnlyLogged()
          // expects this exact text at the end of its log line.
          if (!storeAvailable_) return {nullptr, QStringLiteral("store is gone")};
          return {store(), {}};
        });
    return *controller_;
  }

  void storeValues(const StoredValues& values) {
    for (auto it = values.begin(); it != values.end(); ++it) {
      // The variant's own type picks the setter: a bool goes to setBool(), anything else is
      // converted to double.
      if (it.value().typeId() == QMetaType::Bool)
        store()->setBool(it.key(), it.value().toBool());
      else
        store()->setDouble(it.key(), it.value().toDouble());
    }
  }

  // Enters a key only when it holds a value, so an empty map means that no bounds were saved, and
  // comparing the whole map also notices a missing key.
  StoredValues storedBounds() {
    StoredValues bounds;
    for (const char* key :
         {kDesktopWindowXKey, kDesktopWindowYKey, kDesktopWindowWidthKey, kDesktopWindowHeightKey})
      if (auto v = store()->getDouble(QString::fromLatin1(key)))
        bounds[QString::fromLatin1(key)] = *v;
    return bounds;
  }

private Q_SLOTS:
  // Qt Test runs this before each data row as well. The file lives as long as the test object, so
  // values left by the previous row would otherwise be restored in the next one; the switch is
  // reset because some tests leave it off.
  void init() {
    storeAvailable_ = true;
    for (const QString& key : store()->keys())
      store()->remove(key);
  }
  void cleanup() { controller_.reset(); }

  // What set-up does with what the last run stored, and with the window's state.
  void setUpRestoresGeometry_data() {
    QTest::addColumn<StoredValues>("stored");
    QTest::addColumn<QString>("state"); // the window's state before: "", "full", "max", "min"
    QTest::addColumn<QStringList>("geometry");
    const QString x = QString::fromLatin1(kDesktopWindowXKey);
    const QString y = QString::fromLatin1(kDesktopWindowYKey);
    const QString w = QString::fromLatin1(kDesktopWindowWidthKey);
    const QString h = QString::fromLatin1(kDesktopWindowHeightKey);
    QTest::newRow("first start: default size, centred")
        << StoredValues() << QString() << QStringList{"size 1280x800", "center"};
    // One stored coordinate is enough to suppress centring, but a move needs both, so the window
    // gets its size and nothing more.
    QTest::newRow("x alone: neither centred nor moved")
        << StoredValues{{x, 40.0}} << QString() << QStringList{"size 1280x800"};
    // The stored size counts only as a pair: 900 is dropped rather than combined with the default
    // height of 800.
    QTest::newRow("width without height: the default size")
        << StoredValues{{w, 900.0}} << QString() << QStringList{"size 1280x800", "center"};
    QTest::newRow("size without place: stored size, centred")
        << StoredValues{{w, 900.0}, {h, 700.0}} << QString()
        << QStringList{"size 900x700", "center"};
    // The position is absent here because it comes after the calls in kSetUpTail;
    // setUpRestoresGeometry() appends it.
    QTest::newRow("everything: stored size, moved after the guard")
        << StoredValues{{x, 40.0}, {y, 30.5}, {w, 900.0}, {h, 700.0}} << QString()
        << QStringList{"size 900x700"};
    // In this row and the next two the special state is left first, and the size is set after
    // that.
    QTest::newRow("full screen last time")
        << StoredValues() << QStringLiteral("full")
        << QStringList{"leaveFullScreen", "size 1280x800", "center"};
    QTest::newRow("maximised last time") << StoredValues() << QStringLiteral("max")
                                         << QStringList{"unmaximize", "size 1280x800", "center"};
    QTest::newRow("minimised last time") << StoredValues() << QStringLiteral("min")
                                         << QStringList{"restore", "size 1280x800", "center"};
  }
  void setUpRestoresGeometry() {
    // The alias is needed here: the comma in QMap<QString, QVariant> would split the macro's
    // arguments.
    QFETCH(StoredValues, stored);
    QFETCH(QString, state);
    QFETCH(QStringList, geometry);
    storeValues(stored);
    DesktopWindowController& controller = makeController();
    // Has to stand between makeController(), which replaces window_, and setUp(), whose calls
    // depend on these flags. An empty state leaves all three false.
    window_->fullScreen = state == QLatin1String("full");
    window_->maximized = state == QLatin1String("max");
    window_->minimized = state == QLatin1String("min");
    controller.setUp();
    // For the row that stores everything the full list becomes: size 900x700, minimumSize 400x600,
    // title Yorb, listen, preventClose on, position 40,30.5, show, focus.
    QStringList expected = geometry + kSetUpTail;
    // A stored y is enough as the test because the one row that has it also has x. The text is
    // fixed to that row's 40 and 30.5, so a new row with other coordinates needs this line
    // changed.
    if (stored.contains(QString::fromLatin1(kDesktopWindowYKey)))
      expected << QStringLiteral("position 40,30.5");
    expected << QStringLiteral("show") << QStringLiteral("focus");
    QCOMPARE(window_->calls, expected);
    // No row stores the close-to-tray key, so this checks that the setting is on by default.
    QVERIFY(controller.closeToTray());
  }

  // A broken settings store must not keep the window from coming up: the defaults apply.
  void setUpWithoutStore() {
    // Cleared before the controller exists, so even its first opening fails.
    storeAvailable_ = false;
    LogCapture log;
    DesktopWindowController& controller = makeController();
    controller.setUp();
    QCOMPARE(window_->calls.mid(0, 2), (QStringList{"size 1280x800", "center"}));
    QVERIFY(window_->visible);
    QVERIFY(controller.closeToTray());
    // Exactly one such message is expected for the whole of set-up.
    QCOMPARE(log.count(QStringLiteral("Desktop preferences unavailable")), 1);
  }

  // A close request saves the bounds, then hides the window to the tray, or closes it with the
  // guard lifted when close-to-tray is off or there is no tray to come back from.
  void closeRequest_data() {
    // A QVariant column gives three cases: stored on, stored off, and an invalid variant for a key
    // that was not written.
    QTest::addColumn<QVariant>("storedCloseToTray"); // invalid: nothing stored
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<QStringList>("reaction");
    QTest::newRow("default hides") << QVariant() << true << QStringList{"hide"};
    QTest::newRow("stored on hides") << QVariant(true) << true << QStringList{"hide"};
    QTest::newRow("stored off closes")
        << QVariant(false) << true << QStringList{"preventClose off", "close"};
    // The setting is on in this row, so the close comes from the missing tray alone.
    QTest::newRow("no tray closes")
        << QVariant(true) << false << QStringList{"preventClose off", "close"};
  }
  void closeRequest() {
    QFETCH(QVariant, storedCloseToTray);
    QFETCH(bool, trayAvailable);
    QFETCH(QStringList, reaction);
    if (storedCloseToTray.isValid())
      store()->setBool(QString::fromLatin1(kDesktopCloseToTrayKey), storedCloseToTray.toBool());
    DesktopWindowController& controller = makeController();
    controller.setTrayAvailable([trayAvailable] { return trayAvailable; });
    controller.setUp();
    // Drops the calls of set-up, leaving just the reaction to the close request for the
    // comparison.
    window_->calls.clear();
    // Changed directly on the fake, without a move or resize event, so these numbers can reach the
    // store only through the save made for the close request.
    window_->position = {12, 34};
    window_->size = {1000, 640};
    window_->emitEvent(QString::fromLatin1(kWindowEventClose));
    // Order matters in the closing rows: the guard has to be off before close is called, or it
    // would still apply to that close.
    QCOMPARE(window_->calls, reaction);
    QCOMPARE(storedBounds(), (StoredValues{{QString::fromLatin1(kDesktopWindowXKey), 12.0},
                                           {QString::fromLatin1(kDesktopWindowYKey), 34.0},
                                           {QString::fromLatin1(kDesktopWindowWidthKey), 1000.0},
                                           {QString::fromLatin1(kDesktopWindowHeightKey), 640.0}}));
  }

  // Moves and resizes store the bounds; other window events change nothing. Quit stores them,
  // lifts the guard and destroys the window.
  void boundsFollowTheWindow() {
    DesktopWindowController& controller = makeController();
    controller.setUp();
    window_->calls.clear();
    window_->position = {5, 6};
    window_->size = {700, 650};
    window_->emitEvent(QStringLiteral("focus"));
    window_->emitEvent(QStringLiteral("maximize"));
    // Also shows that setUp() itself stored no bounds, since init() had emptied the file.
    QVERIFY(storedBounds().isEmpty());
    window_->emitEvent(QString::fromLatin1(kWindowEventMoved));
    QCOMPARE(storedBounds().value(QString::fromLatin1(kDesktopWindowXKey)).toDouble(), 5.0);
    window_->size = {720, 660};
    window_->emitEvent(QString::fromLatin1(kWindowEventResized));
    QCOMPARE(storedBounds().value(QString::fromLatin1(kDesktopWindowWidthKey)).toDouble(), 720.0);
    // Saving the bounds must not act on the window: neither of the two saves may leave a recorded
    // call.
    QVERIFY(window_->calls.isEmpty());

    // Again no event follows, so the y of 60 found below can only have been stored by quit().
    window_->position = {50, 60};
    controller.quit();
    QCOMPARE(window_->calls, (QStringList{"preventClose off", "destroy"}));
    QCOMPARE(storedBounds().value(QString::fromLatin1(kDesktopWindowYKey)).toDouble(), 60.0);

    // The next start puts the window back there.
    DesktopWindowController& next = makeController();
    // The first controller is gone and window_ is a new state, so the calls below belong to this
    // start alone. The size 720x660 was stored after the resize, the place 50,60 by quit().
    next.setUp();
    QVERIFY(window_->calls.contains(QStringLiteral("size 720x660")));
    QVERIFY(window_->calls.contains(QStringLiteral("position 50,60")));
    QVERIFY(!window_->calls.contains(QStringLiteral("center")));
  }

  void saveBoundsFailureIsOnlyLogged() {
    DesktopWindowController& controller = makeController();
    controller.setUp();
    // Set-up has already succeeded; the opener now fails when the move event asks for the store to
    // save into.
    storeAvailable_ = false;
    LogCapture log;
    window_->emitEvent(QString::fromLatin1(kWindowEventMoved));
    // The complete list is compared, so a second failure line would fail the test too.
    QCOMPARE(log.matching(QStringLiteral("保存窗口位置失败: ")),
             QStringList{QStringLiteral("保存窗口位置失败: store is gone")});
  }

  // The switch changes at once and is what the next start reads.
  void closeToTraySwitchIsStored() {
    DesktopWindowController& controller = makeController();
    controller.setUp();
    controller.setCloseToTray(false);
    QVERIFY(!controller.closeToTray());
    // Read while the first controller is still alive, so the value must have been written by the
    // setter and not on destruction.
    QCOMPARE(store()->getBool(QString::fromLatin1(kDesktopCloseToTrayKey)), std::optional(false));
    DesktopWindowController& next = makeController();
    next.setUp();
    QVERIFY(!next.closeToTray());
  }

  void showAndFocus() {
    DesktopWindowController& controller = makeController();
    controller.setUp();
    window_->emitEvent(QString::fromLatin1(kWindowEventClose));
    // Removes what set-up and the close request recorded, so the list below holds the effect of
    // showAndFocus() alone.
    window_->calls.clear();
    controller.showAndFocus();
    QCOMPARE(window_->calls, (QStringList{"show", "focus"}));
  }

  void titleRule_data() {
    QTest::addColumn<QVariant>("name"); // invalid: none
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("title");
    QTest::newRow("nickname trimmed") << QVariant(" Bob ") << "default"
                                      << "Yorb · Bob";
    QTest::newRow("signed out, default") << QVariant() << "default"
                                         << "Yorb";
    QTest::newRow("signed out, work") << QVariant() << "work"
                                      << "Yorb · work";
    // A name that is blank once trimmed counts as no name, so the profile is shown, as for a
    // signed-out user.
    QTest::newRow("blank name, work") << QVariant("   ") << "work"
                                      << "Yorb · work";
    QTest::newRow("name wins over profile") << QVariant("Ann") << "work"
                                            << "Yorb · Ann";
  }
  void titleRule() {
    QFETCH(QVariant, name);
    QFETCH(QString, profile);
    QFETCH(QString, title);
    // Keeps a missing name apart from a blank one: an invalid variant becomes nullopt, while "   "
    // is passed on as a present string.
    const std::optional<QString> given =
        name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt;
    // The rule is checked twice, as the free function and through updateTitle(), which here works
    // without a prior setUp().
    QCOMPARE(desktopTitleFor(given, profile), title);
    DesktopWindowController& controller = makeController(profile);
    controller.updateTitle(given);
    QCOMPARE(window_->title, title);
  }

  void titleFailureIsOnlyLogged() {
    DesktopWindowController& controller = makeController();
    // Must follow makeController(), because that call installs a new window state with its own
    // flags.
    window_->failTitle = true;
    LogCapture log;
    controller.updateTitle(QStringLiteral("Bob"));
    QCOMPARE(log.matching(QStringLiteral("设置窗口标题失败: ")),
             QStringList{QStringLiteral("设置窗口标题失败: no title today")});
  }
};

YORB_TEST(DesktopWindowControllerTest)
#include "DesktopWindowControllerTest.moc"
