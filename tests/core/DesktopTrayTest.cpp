/*
 * Checks the tray icon's menu, tooltip and events, and what they do to the window and the updater.
 * Fake hosts write each call into state objects that the test shares with them, and the tray finds
 * the window controller and the updater service through the registry. start() sets all this up and
 * then clears the recorded calls, so a test sees only what its own action caused. Translations and
 * locale are global to the process, which is why init() installs a known table before each test.
 */
#include "FakeAppUpdater.h"
#include "FakeDesktopHosts.h"
#include "ShippedTranslations.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/desktop/DesktopTray.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/update/DesktopAutoUpdaterService.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::FakeAppUpdater;
using yorb::test::FakeTrayHost;
using yorb::test::FakeTrayState;
using yorb::test::FakeWindowHost;
using yorb::test::FakeWindowState;
using yorb::test::LogCapture;
using yorb::test::ToastCapture;

// Needed for the event kind to serve as a data column, which is stored in a QVariant.
Q_DECLARE_METATYPE(yorb::core::TrayEventKind)

class DesktopTrayTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Holds what start() puts into it; cleanup() drops it after each test, so no service is carried
  // over into the next.
  std::unique_ptr<ServiceRegistry> registry_;
  // The tray takes over its host by unique_ptr, so the test keeps this shared state to read the
  // calls and to send events.
  std::shared_ptr<FakeTrayState> tray_;
  std::shared_ptr<FakeWindowState> window_;
  // Set by start(). Use it only until cleanup(), because the object is handed to the registry that
  // is reset there.
  DesktopTray* trayObject_ = nullptr;

  // A registry with the window controller (when asked) and a tray set up on it.
  void start(bool withWindow = true, const QString& profile = QStringLiteral("default")) {
    registry_ = std::make_unique<ServiceRegistry>();
    window_ = std::make_shared<FakeWindowState>();
    if (withWindow) {
      const QString file = dir_.filePath(QStringLiteral("app.ini"));
      // The preferences open a file in the temporary directory, not the user's own. The lambda
      // copies the path, as it can be called after start() has returned.
      auto* window = new DesktopWindowController(std::make_unique<FakeWindowHost>(window_), profile,
                                                 [file] { return Preferences::openFile(file); });
      registry_->put<DesktopWindowController>(window);
    }
    tray_ = std::make_shared<FakeTrayState>();
    trayObject_ = registry_->put<DesktopTray>(
        new DesktopTray(std::make_unique<FakeTrayHost>(tray_), profile, *registry_));
    QVERIFY(trayObject_->init().ok());
    // Set-up itself makes calls, such as installing the icon and menu. Only the call lists are
    // cleared; tray_->menu remains for idOf() to search.
    window_->calls.clear();
    tray_->calls.clear();
  }

  // Looks up the id the tray gave an item, so that tests need not fix the numbers; -1 if no item
  // has the key.
  int idOf(const char* key) const {
    for (const TrayMenuItem& item : tray_->menu)
      if (item.key == QLatin1String(key)) return item.id;
    return -1;
  }

private Q_SLOTS:
  void init() {
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("update_check_failed"), QStringLiteral("Could not check for updates")}});
  }
  void cleanup() { registry_.reset(); }

  // Icon, tooltip named after the profile, the menu in its order, then listening.
  void initInstallsIconTooltipMenu() {
    // Set up by hand because start() would clear the very calls this test compares. The registry
    // is a member, so it outlives the local tray that refers to it.
    registry_ = std::make_unique<ServiceRegistry>();
    tray_ = std::make_shared<FakeTrayState>();
    DesktopTray tray(std::make_unique<FakeTrayHost>(tray_), QStringLiteral("work"), *registry_);
    QVERIFY(tray.init().ok());
    QCOMPARE(tray_->calls, (QStringList{"icon :/assets/images/tray_icon.png", "toolTip Yorb · work",
                                        "menu", "listen"}));
    QStringList menu;
    for (const TrayMenuItem& item : tray_->menu)
      menu << (item.isSeparator() ? QStringLiteral("-") : item.key);
    QCOMPARE(menu, (QStringList{"show_window", "check_update", "-", "quit"}));
    // The name is trimmed and replaces the profile, so "Yorb · work" becomes "Yorb · Bob".
    tray.updateTooltip(QStringLiteral(" Bob "));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · Bob"));
  }

  // The tray is set up before start-up installs the translations: its menu speaks the built-in
  // language of the system until then, and the installed one after.
  void menuSpeaksTheInstalledLanguage_data() {
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QStringList english{"Show main window", "Check for updates", "", "Quit Yorb"};
    const QStringList chinese{"显示主窗口", "检查更新", "", "退出 Yorb"};
    QTest::newRow("English") << QByteArray("en_US.UTF-8") << "en_US" << english << english;
    QTest::newRow("Chinese") << QByteArray("zh_CN.UTF-8") << "zh_CN" << chinese << chinese;
    // The system's language decides the texts until a locale is installed, and the chosen one wins
    // from then on: Chinese first, English after.
    QTest::newRow("English chosen on a Chinese system")
        << QByteArray("zh_CN.UTF-8") << "en_US" << chinese << english;
    // A German system starts in English (the built-in texts) and takes German once installed.
    const QStringList german{"Hauptfenster anzeigen", "Nach Updates suchen", "", "Yorb beenden"};
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << "de_DE" << english << german;
  }
  void menuSpeaksTheInstalledLanguage() {
    QFETCH(QByteArray, system);
    QFETCH(QString, locale);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", system);
    // Removes the table init() installed, and below it any chosen locale, so that only LC_ALL
    // decides the first labels. All three have to be set before start(), which builds the menu.
    yorb::i18n::setTranslationTable({});
    yorb::i18n::setCurrentAppLocale(std::nullopt);
    start();
    const auto labels = [this] {
      QStringList out;
      // The separator has an empty label, which is the empty third entry of the expected lists.
      for (const TrayMenuItem& item : tray_->menu)
        out << item.label;
      return out;
    };
    QCOMPARE(labels(), before);
    yorb::test::installShippedTranslations(locale);
    QCOMPARE(labels(), after);
    // The host got the menu anew only when its texts changed.
    QCOMPARE(tray_->calls.count(QStringLiteral("menu")), before == after ? 0 : 1);
    yorb::i18n::setCurrentAppLocale(std::nullopt);
    qputenv("LC_ALL", saved);
  }

  void initFailsWithoutIcon() {
    registry_ = std::make_unique<ServiceRegistry>();
    tray_ = std::make_shared<FakeTrayState>();
    // Refusing the icon has to make init() fail as a whole instead of leaving a tray without an
    // icon.
    tray_->failIcon = true;
    DesktopTray tray(std::make_unique<FakeTrayHost>(tray_), QStringLiteral("default"), *registry_);
    QVERIFY(!tray.init().ok());
  }

  // Mouse and menu events of the icon, and what they do to the window.
  void trayEvents_data() {
    QTest::addColumn<TrayEventKind>("kind");
    QTest::addColumn<QString>("item"); // the key of the clicked item; "#99" an unknown id
    QTest::addColumn<QStringList>("windowCalls");
    QTest::addColumn<QStringList>("trayCalls");
    // The press acts and the release does nothing, so one click shows the window once.
    QTest::newRow("left down shows")
        << TrayEventKind::mouseDown << QString() << QStringList{"show", "focus"} << QStringList();
    QTest::newRow("right down only opens the menu")
        << TrayEventKind::rightMouseDown << QString() << QStringList() << QStringList{"popUp"};
    QTest::newRow("left up: nothing")
        << TrayEventKind::mouseUp << QString() << QStringList() << QStringList();
    QTest::newRow("right up: nothing")
        << TrayEventKind::rightMouseUp << QString() << QStringList() << QStringList();
    QTest::newRow("show item") << TrayEventKind::menuItemClick << QStringLiteral("show_window")
                               << QStringList{"show", "focus"} << QStringList();
    // The order matters: the guard against closing is lifted before the window is destroyed.
    QTest::newRow("quit item") << TrayEventKind::menuItemClick << QStringLiteral("quit")
                               << QStringList{"preventClose off", "destroy"} << QStringList();
    QTest::newRow("unknown item") << TrayEventKind::menuItemClick << QStringLiteral("#99")
                                  << QStringList() << QStringList();
  }
  void trayEvents() {
    QFETCH(TrayEventKind, kind);
    QFETCH(QString, item);
    QFETCH(QStringList, windowCalls);
    QFETCH(QStringList, trayCalls);
    start();
    // "#99" becomes the id 99, while other texts are looked up as keys. The temporary Latin-1
    // bytes live until the end of this full expression, long enough for idOf() to read them.
    const int id = item.startsWith(u'#') ? item.mid(1).toInt() : idOf(item.toLatin1().constData());
    tray_->emitEvent(kind, id);
    QCOMPARE(window_->calls, windowCalls);
    QCOMPARE(tray_->calls, trayCalls);
  }

  // Without the window controller the show and quit actions do nothing.
  void actionsWithoutWindowDoNothing() {
    // No controller is registered, so the tray's lookup finds nothing and both actions have to
    // cope with that.
    start(false);
    tray_->emitEvent(TrayEventKind::mouseDown);
    tray_->emitEvent(TrayEventKind::menuItemClick, idOf(kTrayQuitKey));
    QVERIFY(window_->calls.isEmpty());
  }

  // Before the deferred services registered the updater, the check only logs.
  void updateCheckBeforeUpdaterIsRegistered() {
    start();
    // Both captures begin after start(), so they hold only what the click brings about.
    LogCapture log;
    ToastCapture toasts;
    tray_->emitEvent(TrayEventKind::menuItemClick, idOf(kTrayCheckUpdateKey));
    QCOMPARE(log.count(QStringLiteral("DesktopTray: 更新服务尚未注册，检查更新被跳过")), 1);
    QCOMPARE(toasts.size(), 0);
  }

  // An interactive check after a failed hand-over of the feed, and one that fails itself: both
  // are logged and become the error toast; a check that works shows nothing of the tray's.
  void updateCheckOutcomes_data() {
    QTest::addColumn<QString>("failFeed");
    QTest::addColumn<QString>("failCheck");
    QTest::addColumn<QString>("logged"); // empty: nothing logged, no toast
    // The check itself would work here; it is the feed refused during init() that leaves the
    // service unready and makes it turn the request down.
    QTest::newRow("not initialised")
        << QStringLiteral("feed refused") << QString()
        << QStringLiteral("DesktopTray: 检查更新失败: desktop updater not initialized");
    QTest::newRow("check fails") << QString() << QStringLiteral("feed unreachable")
                                 << QStringLiteral("DesktopTray: 检查更新失败: feed unreachable");
    QTest::newRow("check works") << QString() << QString() << QString();
  }
  void updateCheckOutcomes() {
    QFETCH(QString, failFeed);
    QFETCH(QString, failCheck);
    QFETCH(QString, logged);
    start();
    auto updater = std::make_shared<FakeAppUpdater>();
    // The feed's failure must be set before init(), which hands the feed over.
    updater->failFeed = failFeed;
    auto* service =
        registry_->put<DesktopAutoUpdaterService>(new DesktopAutoUpdaterService(updater));
    QVERIFY(yorb::test::awaitDone(service->init()));
    // Set only after init(), because start-up runs a background check of its own and the failure
    // is meant for the interactive one.
    updater->failCheck = failCheck;
    LogCapture log;
    ToastCapture toasts;
    trayObject_->checkForUpdates();
    if (logged.isEmpty()) {
      // checkForUpdates() returns nothing to wait on, so the test polls for the recorded call. The
      // events are then processed once more, giving a wrongly sent toast the chance to show up
      // before the count.
      QTRY_VERIFY_WITH_TIMEOUT(updater->calls.contains(QStringLiteral("check interactive")), 5000);
      QCoreApplication::processEvents();
      QCOMPARE(toasts.size(), 0);
      return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 5000);
    // The text comes from the table installed in init(), which shows that the toast is translated
    // and does not carry the raw error.
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("Could not check for updates"), true}));
    QCOMPARE(log.count(logged), 1);
  }
};

YORB_TEST(DesktopTrayTest)
#include "DesktopTrayTest.moc"
