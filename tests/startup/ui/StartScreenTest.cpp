#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/ui/CircularProgressIndicator.h"
#include "startup/ui/BootstrapFallbackApp.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using startup::BootstrapFallbackApp;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

struct Parts {
  bool failureLine, progress, errorBox, button;
};

Parts visibleParts(const BootstrapFallbackApp& screen) {
  const auto shown = [&screen](const char* name) {
    const auto* w = screen.findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisible();
  };
  return {shown("startFailureLine"), shown("startProgress"), shown("startErrorBox"),
          shown("startRetryButton")};
}

const QString kTimeoutText = QStringLiteral("Initialization timeout in AuthService after 12s");

} // namespace

class StartScreenTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { test::applyScreenLook({}); }

  void partsPerState_data() {
    QTest::addColumn<bool>("loading");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<bool>("failed");
    QTest::newRow("loading") << true << std::optional<QString>() << false;
    QTest::newRow("failed") << false << std::optional<QString>(kTimeoutText) << true;
    QTest::newRow("error of blanks") << false << std::optional<QString>(" \n\t ") << false;
  }
  // While loading: the ring and no button. After a failure: the line, the error and the button,
  // and no ring. An error of blanks shows none of them.
  void partsPerState() {
    QFETCH(bool, loading);
    QFETCH(std::optional<QString>, error);
    QFETCH(bool, failed);
    BootstrapFallbackApp screen;
    int retries = 0;
    std::function<void()> retry;
    if (!loading) retry = [&retries] { ++retries; };
    screen.setState(loading, error, retry);
    screen.resize(800, 600);
    screen.show();
    const Parts parts = visibleParts(screen);
    QCOMPARE(parts.progress, loading);
    QCOMPARE(parts.failureLine, failed);
    QCOMPARE(parts.errorBox, failed);
    QCOMPARE(parts.button, failed);
    if (!failed) return;
    QCOMPARE(screen.findChild<QLabel*>("startErrorText")->text(), *error);
    auto* button = screen.findChild<QPushButton*>("startRetryButton");
    QCOMPARE(button->text(), QStringLiteral("重试"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(retries, 1);
  }

  void buttonNeedsAnAction() {
    BootstrapFallbackApp screen;
    screen.setState(false, kTimeoutText, {});
    QVERIFY(!screen.findChild<QPushButton*>("startRetryButton")->isEnabled());
  }

  // The start screen in the gallery: loading and failed, at the window's default size and a
  // narrow one, in the light and the dark application look (it is drawn light in both; its texts
  // are the same in every language).
  void gallery() {
    for (const bool dark : {false, true}) {
      const test::ScreenLook look{dark};
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1200, 800), QSize(360, 640)}) {
        for (const bool failed : {false, true}) {
          BootstrapFallbackApp screen;
          if (failed) screen.setState(false, kTimeoutText, [] {});
          const QString name = test::screenName(
              failed ? QStringLiteral("start-failed") : QStringLiteral("start-loading"), look);
          QVERIFY(!test::grabScreen(&screen, "startup", name, size, look.dark).isEmpty());
        }
      }
    }
  }
};

YORB_TEST(StartScreenTest)
#include "StartScreenTest.moc"
