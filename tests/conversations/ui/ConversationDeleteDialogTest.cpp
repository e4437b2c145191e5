// The question before a conversation is deleted says what the delete does: the client resets the
// conversation's history at the service, which clears it on the user's other devices too. Read
// in the shipped English and Chinese tables, and answered through the window.
#include "ScreenGallery.h"
#include "ShippedTranslations.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "conversations/ui/ConversationsTabBuild.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

class ConversationDeleteDialogTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { applyScreenLook({}); }

  void textSaysOtherDevicesLoseTheHistoryToo_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("otherDevices");
    QTest::addColumn<QString>("onlyHere"); // what the text must no longer claim
    QTest::newRow("en_US") << "en_US"
                           << "other devices"
                           << "Only the copy";
    QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("其他设备")
                           << QStringLiteral("仅删除本设备");
  }
  void textSaysOtherDevicesLoseTheHistoryToo() {
    QFETCH(QString, locale);
    QFETCH(QString, otherDevices);
    QFETCH(QString, onlyHere);
    applyScreenLook({false, locale});
    QWidget window;
    window.resize(800, 600);
    window.show();
    core::OverlayHost::install(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    core::Task<bool> asked = conversations::confirmDeleteConversation(&window);
    const QList<QWidget*> entries = core::OverlayHost::root()->entries();
    QVERIFY(!entries.isEmpty());
    auto* route = qobject_cast<core::ModalRoute*>(entries.last());
    QVERIFY(route);
    QString shown;
    for (const QLabel* label : route->findChildren<QLabel*>())
      if (label->isVisible()) shown += label->text() + u'\n';
    QVERIFY2(shown.contains(otherDevices), qPrintable(shown));
    QVERIFY2(!shown.contains(onlyHere), qPrintable(shown));
    QVERIFY(!grabScreen(&window, QStringLiteral("conversations"),
                        screenName(QStringLiteral("delete_conversation_dialog"), {false, locale}),
                        {800, 600}, false)
                 .isEmpty());
    auto* cancel = route->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QTRY_VERIFY(pointerReaches(cancel));
    QVERIFY(clickAsUser(cancel));
    const std::optional<bool> answer = finish(asked);
    QVERIFY(answer);
    QVERIFY(!*answer);
  }
};

YORB_TEST(ConversationDeleteDialogTest)
#include "ConversationDeleteDialogTest.moc"
