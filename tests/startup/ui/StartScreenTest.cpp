#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/i18n/AppLocale.h"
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
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(retries, 1);
  }

  // Start-up failed before the translations were installed: the texts are the built-in ones of
  // the system's language, Chinese for a Chinese system and English for any other.
  void textsFollowTheSystemLanguage_data() {
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("button");
    QTest::newRow("Chinese") << QByteArray("zh_CN.UTF-8") << QStringLiteral("启动失败，请重试")
                             << QStringLiteral("重试");
    QTest::newRow("Chinese of Taiwan")
        << QByteArray("zh_TW") << QStringLiteral("启动失败，请重试") << QStringLiteral("重试");
    QTest::newRow("English") << QByteArray("en_US.UTF-8")
                             << QStringLiteral("Start-up failed. Please try again.")
                             << QStringLiteral("Retry");
    QTest::newRow("German") << QByteArray("de_DE.UTF-8")
                            << QStringLiteral("Start-up failed. Please try again.")
                            << QStringLiteral("Retry");
  }
  void textsFollowTheSystemLanguage() {
    QFETCH(QByteArray, system);
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", system);
    i18n::setCurrentAppLocale(std::nullopt);
    BootstrapFallbackApp screen;
    screen.setState(false, kTimeoutText, [] {});
    qputenv("LC_ALL", saved);
    QTEST(screen.findChild<QLabel*>("startFailureLine")->text(), "line");
    QTEST(screen.findChild<QPushButton*>("startRetryButton")->text(), "button");
  }

  void buttonNeedsAnAction() {
    BootstrapFallbackApp screen;
    screen.setState(false, kTimeoutText, {});
    QVERIFY(!screen.findChild<QPushButton*>("startRetryButton")->isEnabled());
  }

  // The start screen in the gallery: loading and failed, at the window's default size and a
  // narrow one, in the light and the dark application look (it is drawn light in both), on an
  // English and a Chinese system.
  void gallery() {
    const QByteArray saved = qgetenv("LC_ALL");
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      qputenv("LC_ALL", look.locale.toLatin1() + ".UTF-8");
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
    qputenv("LC_ALL", saved);
  }
};

YORB_TEST(StartScreenTest)
#include "StartScreenTest.moc"
