// The conversations tab's add menu as a user reaches it: the home shell on the application's
// routes, the "+" button and a row of its menu clicked with the pointer, and the row's page on
// top.
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "conversations/ConversationListController.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/OverlayHost.h"
#include "startup/ui/AppRoutes.h"

#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

class ConversationsAddMenuTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(LoopbackChat::prepareStore(home_));
    core::RouterView::setAnimationsEnabled(false);
  }
  void init() {
    QVERIFY2(chat_.start(), qPrintable(chat_.error()));
    chat_.addSessionService();
    chat_.putChatService();
    core::ServiceRegistry* registry = chat_.registry.get();
    registry->lazyPut<conversations::ConversationListController>(
        [registry]() -> conversations::ConversationListController* {
          return new conversations::ConversationListController(*registry,
                                                               *registry->find<im::ImService>());
        });
  }
  void cleanup() { chat_.stop(); }

  void rowsOpenTheirPages_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pageObject");
    QTest::newRow("scan QR code") << 0 << "/scan-qr"
                                  << "userQrScannerView";
    // The friend and group rows open their dialogs over the home route.
    QTest::newRow("add friend") << 1 << "/home"
                                << "addFriendDialog";
    QTest::newRow("new group") << 2 << "/home"
                               << "newGroupDialog";
  }
  void rowsOpenTheirPages() {
    QFETCH(int, row);
    QFETCH(QString, page);
    QVERIFY(chat_.signIn());
    core::Router router(*chat_.registry, startup::appRoutes());
    core::Router::setRoot(&router);
    const auto unsetRoot = qScopeGuard([] { core::Router::setRoot(nullptr); });
    core::RouterView view(router);
    view.resize(1280, 800);
    router.toNamed(QStringLiteral("/home"));
    view.show();
    core::OverlayHost::install(&view);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* tab = view.findChild<conversations::ConversationsTabPage*>();
    QVERIFY(tab);
    auto* add = tab->findChild<QWidget*>(QStringLiteral("conversationsAddMenu"));
    QVERIFY(add);

    // The menu runs its own loop: its row is clicked from inside it, once it shows.
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible() || menu->actions().size() != 3) return;
      poll.stop();
      clicked = clickAsUser(menu, menu->actionGeometry(menu->actions().at(row)).center());
    });
    poll.start();
    // A row that does not take the click would leave the menu open for ever.
    QTimer::singleShot(10000, &poll, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QVERIFY(clickAsUser(add));
    QTRY_VERIFY(clicked);
    QTRY_COMPARE(router.currentRouteName(), page);
    QVERIFY(view.currentPage());
    QFETCH(QString, pageObject);
    if (page == u"/home") {
      QTRY_VERIFY(view.findChild<QWidget*>(pageObject));
      QVERIFY(view.findChild<QWidget*>(pageObject)->isVisible());
      return;
    }
    QCOMPARE(view.currentPage()->objectName(), pageObject);
  }
};

YORB_TEST(ConversationsAddMenuTest)
#include "ConversationsAddMenuTest.moc"
