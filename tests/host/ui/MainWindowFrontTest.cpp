#include "TestRegistry.h"

#include "core/ui/MainWindowFront.h"

#include <QMainWindow>
#include <QtTest/QtTest>

class MainWindowFrontTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // What "activate" leaves of the window's state: shown, never minimised, otherwise as it was.
  void restores_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("expected");
    QTest::newRow("hidden to the tray")
        << false << int(Qt::WindowNoState) << int(Qt::WindowNoState);
    QTest::newRow("minimised") << true << int(Qt::WindowMinimized) << int(Qt::WindowNoState);
    QTest::newRow("maximised, then minimised")
        << true << int(Qt::WindowMaximized | Qt::WindowMinimized) << int(Qt::WindowMaximized);
  }
  void restores() {
    QFETCH(bool, shown);
    QFETCH(int, state);
    QMainWindow window;
    if (shown) window.show();
    window.setWindowState(Qt::WindowStates(state));
    yorb::core::bringMainWindowToFront(&window);
    QVERIFY(window.isVisible());
    QTEST(int(window.windowState() & ~Qt::WindowActive), "expected");
  }
};

YORB_TEST(MainWindowFrontTest)
#include "MainWindowFrontTest.moc"
