// The sender avatar beside a bubble (its picture or letter, and its actions) and the copy with its
// toast.
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/composer/ui/ChatSenderAvatar.h"
#include "core/i18n/Translations.h"
#include "core/toast/ClipboardCopy.h"
#include "core/ui/LetterAvatar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

// Checks that an avatar trims its picture address and falls back to the letter when nothing is
// left, that the callbacks in its config decide whether it reacts to the mouse, and that a copy
// reaches the clipboard and raises one toast. Each test builds its own widgets; only the clipboard
// is shared.
class ChatSenderAvatarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void aBlankAddressShowsTheLetter() {
    chat::ChatSenderAvatar avatar(
        {QStringLiteral("   "), QStringLiteral("Ann"), QStringLiteral("7")});
    QCOMPARE(avatar.avatar()->config().imageUrl, QString());
    QCOMPARE(avatar.avatar()->config().size, 32.0);
    QCOMPARE(avatar.avatar()->geometry(), QRect(6, 0, 32, 32));
    chat::ChatSenderAvatar pictured({QStringLiteral(" https://cdn.example/a.png "),
                                     QStringLiteral("Ann"), QStringLiteral("7")});
    QCOMPARE(pictured.avatar()->config().imageUrl, QStringLiteral("https://cdn.example/a.png"));
  }

  void actionsDecideWhatAPressDoes() {
    chat::ChatSenderAvatar idle({{}, QStringLiteral("Ann"), QStringLiteral("7")});
    QVERIFY(!idle.isInteractive());
    // Without callbacks, mouse events pass through to whatever lies beneath.
    QVERIFY(idle.testAttribute(Qt::WA_TransparentForMouseEvents));

    int longPresses = 0;
    chat::ChatSenderAvatarConfig config{{}, QStringLiteral("Ann"), QStringLiteral("7")};
    config.onLongPress = [&] { ++longPresses; };
    chat::ChatSenderAvatar avatar(config);
    QVERIFY(avatar.isInteractive());
    // A quick click ends before the long press is due, so it must not count as one.
    QTest::mouseClick(&avatar, Qt::LeftButton);
    QCOMPARE(longPresses, 0);
    QTest::mousePress(&avatar, Qt::LeftButton);
    // The wait runs the event loop while the button is still down, which lets the long press fire;
    // the release afterwards must not add a second.
    QTRY_COMPARE_WITH_TIMEOUT(longPresses, 1, 3000);
    QTest::mouseRelease(&avatar, Qt::LeftButton);
    QCOMPARE(longPresses, 1);

    int taps = 0;
    config.onTap = [&] { ++taps; };
    chat::ChatSenderAvatar both(config);
    QTest::mouseClick(&both, Qt::LeftButton);
    QCOMPARE(taps, 1);
  }

  void copyingEvenAnEmptyTextConfirms() {
    ToastCapture toasts;
    // Known content first, so that an empty clipboard afterwards proves the copy replaced it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(awaitDone(core::copyTextWithToast(QString())));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_copy_success"), false}));
  }
};

YORB_TEST(ChatSenderAvatarTest)
#include "ChatSenderAvatarTest.moc"
