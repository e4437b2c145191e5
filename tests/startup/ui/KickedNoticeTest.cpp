// A sign-in of the same account elsewhere closes this device's chat socket for good: the root
// overlay says so to the signed-in user, and its button takes the connection back, against the
// local service stand-in through the window.
#include "LoopbackChat.h"
#include "ScreenGallery.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/routes/ui/RouterView.h"
#include "startup/ui/AppRootOverlay.h"
#include "startup/ui/ConnectionBannerView.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using im::ImConnectionStage;

class KickedNoticeTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  LoopbackChat chat_;

  // How many auth frames the service has received. Each connection that signs in sends one, so the
  // count shows whether the socket was taken back: 1 after the first connection, 2 after the
  // button.
  int authFrames() const {
    return int(chat_.service->receivedFrames(QStringLiteral("auth")).size());
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(LoopbackChat::prepareStore(home_));
    core::RouterView::setAnimationsEnabled(false);
  }
  // The chat service is registered only after the local service runs; the look is reset so that
  // the English texts compared below apply.
  void init() {
    QVERIFY2(chat_.start(), qPrintable(chat_.error()));
    chat_.putChatService();
    applyScreenLook({});
  }
  void cleanup() {
    chat_.stop();
    applyScreenLook({});
  }

  void signedInElsewhereOffersToReconnectHere() {
    QVERIFY(chat_.signInAndConnect());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* overlay = new startup::AppRootOverlay(new QWidget, *chat_.registry);
    // The layout gives the overlay to the window, which deletes it when the test ends.
    layout->addWidget(overlay);
    window.resize(900, 600);
    window.show();
    startup::ConnectionBannerView* banner = overlay->banner();
    QVERIFY(chat_.runUntil(
        [&] { return chat_.im->connectionStage() == ImConnectionStage::connected; }));
    QVERIFY(!banner->isVisible());
    QCOMPARE(authFrames(), 1);

    // The result is the number of sockets closed: one, as alice is connected once. This reason
    // leaves her signed in and only stops the connection.
    QCOMPARE(
        chat_.service->kickSockets(QStringLiteral("same_platform_login"), DevService::alice().id),
        1);
    QVERIFY(chat_.runUntil([&] { return banner->isVisible(); }));
    QCOMPARE(chat_.im->connectionStage(), ImConnectionStage::kicked);
    QVERIFY(chat_.auth->isLoggedIn());
    QCOMPARE(banner->text(), QStringLiteral("Your account was signed in on another device"));
    QCOMPARE(banner->retryButton()->text(), QStringLiteral("Reconnect"));
    // Nothing takes the connection back on its own.
    chat_.clock->advance(60000);
    // Delivers whatever the simulated minute set off, so that an automatic reconnect would show up
    // in the checks below.
    QCoreApplication::processEvents();
    QVERIFY(banner->isVisible());
    QCOMPARE(authFrames(), 1);
    QVERIFY(!grabScreen(&window, QStringLiteral("startup"), QStringLiteral("kicked_banner"),
                        {900, 600}, false)
                 .isEmpty());
    // No language event is sent to the window here, so refresh makes the overlay read its texts
    // again.
    applyScreenLook({false, QStringLiteral("zh_CN")});
    overlay->refresh();
    QVERIFY(hasChinese(banner->text()));
    QVERIFY(!grabScreen(&window, QStringLiteral("startup"), QStringLiteral("kicked_banner-zh"),
                        {900, 600}, false)
                 .isEmpty());

    QTRY_VERIFY(pointerReaches(banner->retryButton()));
    QVERIFY(clickAsUser(banner->retryButton()));
    // Both conditions are awaited together: the connection stands again and the banner has gone.
    QVERIFY(chat_.runUntil([&] {
      return chat_.im->connectionStage() == ImConnectionStage::connected && !banner->isVisible();
    }));
    // The first sign-in and the one the button caused, and no further attempt.
    QCOMPARE(authFrames(), 2);
    QVERIFY(chat_.im->isAuthenticated());
  }

  // Any other kick signs out: the login screen follows, and the banner never shows.
  void anOtherKickShowsNoReconnect() {
    QVERIFY(chat_.signInAndConnect());
    // Shown before the kick, so that a banner appearing at any time after it would be visible.
    startup::AppRootOverlay overlay(new QWidget, *chat_.registry);
    overlay.resize(900, 600);
    overlay.show();
    QCOMPARE(chat_.service->kickSockets(QStringLiteral("other"), DevService::alice().id), 1);
    QVERIFY(chat_.runUntil([&] { return !chat_.auth->isLoggedIn(); }));
    // Ten more simulated seconds give a late banner time to appear before its absence is checked.
    chat_.clock->advance(10000);
    QCoreApplication::processEvents();
    QVERIFY(!overlay.banner()->isVisible());
  }
};

YORB_TEST(KickedNoticeTest)
#include "KickedNoticeTest.moc"
