#include "TestRegistry.h"

#include "core/ui/MainWindowContent.h"

#include <QLabel>
#include <QMainWindow>
#include <QtTest/QtTest>

class MainWindowContentTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The window keeps the host's size and has no position of its own, so the window manager places
  // it instead of pinning it where a never-shown window's geometry says (0,0).
  void keepsTheSizeAndSetsNoPosition() {
    QMainWindow window;
    window.resize(1200, 800);
    yorb::core::setMainWindowContent(&window, new QLabel(QStringLiteral("content")));
    QCOMPARE(window.size(), QSize(1200, 800));
    QVERIFY(!window.testAttribute(Qt::WA_Moved));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(1200, 800));
    QVERIFY(!window.testAttribute(Qt::WA_Moved));
    QCOMPARE(window.centralWidget()->metaObject()->className(), "QLabel");
  }
};

YORB_TEST(MainWindowContentTest)
#include "MainWindowContentTest.moc"
