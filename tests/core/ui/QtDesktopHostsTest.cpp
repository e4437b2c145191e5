#include "TestRegistry.h"

#include "core/desktop/ui/QtDesktopTrayHost.h"
#include "core/desktop/ui/QtDesktopWindowHost.h"

#include <QMainWindow>
#include <QMenu>
#include <QtTest/QtTest>

using namespace yorb::core;

class QtDesktopHostsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // With the guard on a close request is refused and reported after the close event; with it
  // off the window closes and the application ends with it (a closed main window with no tray
  // would leave a process nobody can reach or quit).
  void closeGuard() {
    QMainWindow window;
    int ended = 0;
    QtDesktopWindowHost host(&window, [&ended] { ++ended; });
    QStringList events;
    host.setEventListener([&events](const QString& event) { events << event; });
    window.show();
    host.setPreventClose(true);
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QVERIFY(events.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(events, QStringList{QStringLiteral("close")}, 2000);

    QCOMPARE(ended, 0);

    host.setPreventClose(false);
    host.close();
    QVERIFY(!window.isVisible());
    QCOMPARE(ended, 1);
    QCoreApplication::processEvents();
    QCOMPARE(events.size(), 1);
  }

  // A drag reports many moves and resizes; they are reported once, when the window rests.
  void movesAndResizesAreReportedAtRest() {
    QMainWindow window;
    QtDesktopWindowHost host(&window);
    window.show();
    QTest::qWait(kWindowRestMs + 100);
    QStringList events;
    host.setEventListener([&events](const QString& event) { events << event; });
    for (int i = 1; i <= 5; ++i) {
      host.setSize(QSizeF(500 + i * 10, 650));
      host.setPosition(QPointF(20 + i, 30));
    }
    QCOMPARE(host.size(), QSizeF(550, 650));
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 3000);
    QVERIFY(events.contains(QStringLiteral("moved")));
    QVERIFY(events.contains(QStringLiteral("resized")));
    QTest::qWait(kWindowRestMs + 100);
    QCOMPARE(events.size(), 2);
  }

  void windowStatesAreLeft() {
    QMainWindow window;
    QtDesktopWindowHost host(&window);
    window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    QVERIFY(host.isMaximized() && host.isMinimized());
    host.unmaximize();
    host.restore();
    QVERIFY(!host.isMaximized() && !host.isMinimized());
    QVERIFY(host.setTitle(QStringLiteral("Yorb · Bob")).ok());
    QCOMPARE(window.windowTitle(), QStringLiteral("Yorb · Bob"));
  }

  // The shipped icon is found, without loading an image format plugin (the tray is set up before
  // the first window); the menu's items report their ids when triggered.
  void trayIconAndMenu() {
    QtDesktopTrayHost tray;
    QVERIFY(tray.setIcon(QStringLiteral(":/assets/images/tray_icon.png")).ok());
    QVERIFY(!tray.icon().icon().isNull());
    QVERIFY(!tray.setIcon(QStringLiteral(":/assets/images/missing.png")).ok());
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("/imageformats/"));
    QList<int> clicked;
    tray.setEventListener([&clicked](const TrayEvent& event) {
      if (event.kind == TrayEventKind::menuItemClick) clicked << event.itemId;
    });
    tray.setContextMenu({{1, QStringLiteral("show_window"), QStringLiteral("显示主窗口")},
                         {2, QString(), QString()},
                         {3, QStringLiteral("quit"), QStringLiteral("退出 Yorb")}});
    QMenu* menu = tray.icon().contextMenu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QVERIFY(actions[1]->isSeparator());
    actions[2]->trigger();
    actions[0]->trigger();
    QCOMPARE(clicked, (QList<int>{3, 1}));
  }
};

YORB_TEST(QtDesktopHostsTest)
#include "QtDesktopHostsTest.moc"
