// The chat page under a desktop pointer: a right click anywhere on a bubble, its text included,
// opens the message's action sheet (copy of the selection first when text is selected); a right
// click or a long press on a sender's avatar or name in a group mentions the sender in the
// composer, while a plain click opens the profile. Everything is pressed through the window.
#include "ChatPageTestBase.h"
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "cards/ui/ChatCardPieces.h"
#include "chat/composer/ui/ChatSenderAvatar.h"
#include "chat/ui/ChatMessageActionSheet.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/MessageBubbleBody.h"
#include "chat/ui/MessageTextView.h"
#include "chat/ui/SelectableMessageText.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <algorithm>

using namespace yorb;
using namespace yorb::test;

namespace {

using test::chat_page::text;

Json member(const char* id, int type, const char* nickname) {
  return Json{{"member_id", id}, {"member_type", type}, {"nickname", nickname}};
}

using test::chat_page::PageWindow;

QStringList sheetLabels(QWidget& root) {
  QStringList labels;
  for (auto* sheet : root.findChildren<chat::ChatMessageActionSheet*>())
    for (QWidget* entry : sheet->entries())
      if (auto* b = qobject_cast<QAbstractButton*>(entry)) labels << b->text();
  return labels;
}

QAbstractButton* sheetEntry(QWidget& root, const QString& label) {
  for (auto* sheet : root.findChildren<chat::ChatMessageActionSheet*>())
    for (QWidget* entry : sheet->entries())
      if (auto* b = qobject_cast<QAbstractButton*>(entry); b && b->text() == label) return b;
  return nullptr;
}

void closeSheets() {
  if (core::OverlayHost* host = core::OverlayHost::root())
    for (QWidget* entry : host->entries())
      if (auto* route = qobject_cast<core::ModalRoute*>(entry)) route->dismiss();
  while (QWidget* popup = QApplication::activePopupWidget())
    popup->close();
  QCoreApplication::processEvents();
}

} // namespace

class ChatPagePointerMenusTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  void signIn() {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->user->nickname = QStringLiteral("Neo");
  }

  void shown(PageWindow& window) {
    window.root.resize(700, 800);
    window.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.root));
    window.root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.root));
    for (int i = 0; i < 4; ++i) {
      f_->h.clock->advance(16);
      QCoreApplication::processEvents();
    }
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    closeSheets();
    f_.reset();
    i18n::setTranslationTable({});
  }

  // A right click on the words of a message, plain or Markdown, with or without a selection,
  // opens the message's sheet and no menu of the text's own; with text selected its first entry
  // copies just that text.
  void rightClickOnTheTextOpensTheMessageSheet_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("select");
    QTest::newRow("plain, nothing selected") << "Message with a few words" << false;
    QTest::newRow("plain, a word selected") << "Message with a few words" << true;
    QTest::newRow("markdown, nothing selected") << "**Step one**\n\n- read\n- write" << false;
    QTest::newRow("markdown, all selected") << "**Step one**\n\n- read\n- write" << true;
  }
  void rightClickOnTheTextOpensTheMessageSheet() {
    QFETCH(QString, content);
    QFETCH(bool, select);
    signIn();
    f_->open();
    f_->add(text(QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("Hello there")));
    f_->add(text(QStringLiteral("2"), QStringLiteral("42"), content));
    PageWindow window(*f_->c);
    shown(window);
    chat::MessageBubbleBody* body = window.page->messageList()->bodyAt(1);
    QVERIFY(body && body->selection());
    // A point on the first word, not on the bubble's padding.
    QWidget* words = nullptr;
    QPoint at;
    if (chat::MessageTextView* plain = body->textView()) {
      words = plain;
      at = QPoint(6, plain->fontMetrics().height() / 2);
    } else {
      richtext::ChatTextSelectionArea* area = body->selection()->area();
      QVERIFY(area);
      area->selectAll(); // finds the flows
      QVERIFY(!area->flows().isEmpty());
      const richtext::SelectableFlow& first = area->flows().first();
      words = first.owner;
      at = (first.origin + QPointF(6, 6)).toPoint();
      area->clearSelection();
    }
    QVERIFY(words && pointerReaches(words, at));
    QString selected;
    if (select) {
      // A double click turns selection on and takes the word.
      QVERIFY(doubleClickAsUser(words, at));
      QTRY_VERIFY(!body->selectedText().isEmpty());
      selected = body->selectedText();
    }
    QCOMPARE(body->selectedText(), selected);

    QVERIFY(rightClickAsUser(words, at));
    QTRY_VERIFY(!sheetLabels(window.root).isEmpty());
    QVERIFY(!QApplication::activePopupWidget());
    const QStringList labels = sheetLabels(window.root);
    QCOMPARE(labels.contains(u"chat_copy_selection"), select);
    QVERIFY(labels.contains(u"chat_reply"));
    if (!select) return;
    QCOMPARE(labels.first(), QStringLiteral("chat_copy_selection"));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QAbstractButton* copy = sheetEntry(window.root, QStringLiteral("chat_copy_selection"));
    QTRY_VERIFY(pointerReaches(copy));
    QVERIFY(clickAsUser(copy));
    QTRY_COMPARE(QApplication::clipboard()->text(), selected);
  }

  // A card's selectable text (an approval's command) follows the message's rule: a right click
  // opens the message's sheet, never the text's own Copy / Select all menu, and a word selected
  // in it is what the sheet's first entry copies.
  void rightClickOnACardTextOpensTheMessageSheet_data() {
    QTest::addColumn<bool>("select");
    QTest::newRow("nothing selected") << false;
    QTest::newRow("a word selected") << true;
  }
  void rightClickOnACardTextOpensTheMessageSheet() {
    QFETCH(bool, select);
    signIn();
    f_->open();
    f_->add(text(QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("Hello there")));
    f_->add(
        text(QStringLiteral("2"), QStringLiteral("42"),
             QStringLiteral("yorb://card/exec_approval?approval_id=a1&approval_slug=s1"
                            "&command=make+release&host=dev-box&allowed_decisions=allow,deny")));
    PageWindow window(*f_->c);
    shown(window);
    chat::MessageBubbleBody* body = window.page->messageList()->bodyAt(1);
    QVERIFY(body);
    cards::ChatCardSelectableText* command = nullptr;
    for (auto* label : body->findChildren<cards::ChatCardSelectableText*>())
      if (label->text() == u"make release") command = label;
    QVERIFY(command);
    const QPoint word(command->fontMetrics().horizontalAdvance(QStringLiteral("ma")),
                      command->height() / 2);
    QTRY_VERIFY(pointerReaches(command, word));
    if (select) {
      QVERIFY(doubleClickAsUser(command, word));
      QTRY_COMPARE(command->selectedText(), QStringLiteral("make"));
    }

    QVERIFY(rightClickAsUser(command, word));
    QTRY_VERIFY(!sheetLabels(window.root).isEmpty());
    QVERIFY(!QApplication::activePopupWidget());
    const QStringList labels = sheetLabels(window.root);
    QCOMPARE(labels.contains(u"chat_copy_selection"), select);
    if (!select) return;
    QCOMPARE(labels.first(), QStringLiteral("chat_copy_selection"));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QAbstractButton* copy = sheetEntry(window.root, QStringLiteral("chat_copy_selection"));
    QTRY_VERIFY(pointerReaches(copy));
    QVERIFY(!grabScreen(&window.root, QStringLiteral("chat"),
                        screenName(QStringLiteral("card-text-sheet-with-selection"), {}),
                        {700, 800}, false)
                 .isEmpty());
    QVERIFY(clickAsUser(copy));
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("make"));
  }

  // In a group, a right click or a long press on a sender's avatar or name puts a mention of the
  // sender in the composer; a click on them opens the profile and mentions nobody.
  void theSenderIsMentionedFromTheAvatarOrTheName() {
    signIn();
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    c.setMembers({member("1001", 1, "Neo"), member("42", 1, "Trinity"), member("a7", 2, "Oracle")});
    f_->add(text(QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("Good morning")));
    im::MessageModel agent = text(QStringLiteral("2"), QStringLiteral("a7"), QStringLiteral("Hi"));
    agent.senderType = 2;
    f_->add(agent);
    PageWindow window(*f_->c);
    QStringList profiles;
    window.page->setOpenSenderProfile([&](const im::MessageModel& m) { profiles << m.senderId; });
    shown(window);
    chat::ChatMessageListView* list = window.page->messageList();

    // The avatars beside the bubbles, top to bottom: Trinity's, then the agent's.
    QList<chat::ChatSenderAvatar*> avatars;
    for (auto* avatar : list->viewport()->findChildren<chat::ChatSenderAvatar*>())
      if (avatar->isVisible()) avatars << avatar;
    std::sort(avatars.begin(), avatars.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QCOMPARE(avatars.size(), 2);
    chat::ChatSenderAvatar* trinity = avatars.first();
    QVERIFY(pointerReaches(trinity));

    // A plain click: the profile, no mention.
    QVERIFY(clickAsUser(trinity));
    QCOMPARE(profiles, QStringList{"42"});
    QCOMPARE(c.composerText().text(), QString());

    // A right click on the avatar.
    QVERIFY(rightClickAsUser(trinity));
    QCOMPARE(c.composerText().text(), QStringLiteral("@Trinity "));
    QVERIFY(sheetLabels(window.root).isEmpty());
    QVERIFY(!QApplication::activePopupWidget());

    // A right click on the name over the agent's bubble, and a long press on it.
    chat::MessageBubbleBody* agentBody = list->bodyAt(1);
    QVERIFY(agentBody);
    const QPoint name = agentBody->mapTo(list->viewport(), QPoint(0, 0)) + QPoint(8, -6);
    QVERIFY(rightClickAsUser(list->viewport(), name));
    QCOMPARE(c.composerText().text(), QStringLiteral("@Trinity @Oracle "));
    QVERIFY(longPressAsUser(list->viewport(), name));
    QCOMPARE(c.composerText().text(), QStringLiteral("@Trinity @Oracle @Oracle "));
    QCOMPARE(profiles, QStringList{"42"});
    // A click on the name opens the agent's profile.
    QVERIFY(clickAsUser(list->viewport(), name));
    QCOMPARE(profiles, (QStringList{"42", "a7"}));
    QVERIFY(sheetLabels(window.root).isEmpty());
    // A long press on the avatar mentions too.
    QVERIFY(longPressAsUser(trinity));
    QCOMPARE(c.composerText().text(), QStringLiteral("@Trinity @Oracle @Oracle @Trinity "));
    QCOMPARE(profiles, (QStringList{"42", "a7"}));

    QVERIFY(!grabScreen(&window.root, QStringLiteral("chat"),
                        screenName(QStringLiteral("chat-sender-mentioned"), {}), {700, 800}, false)
                 .isEmpty());
  }

  // A group opened while the service cannot answer (no members, no profiles): a sender who is the
  // peer of a private chat keeps the name the stored session list holds; a stranger shows the id.
  // A right click on the avatar mentions the sender by that name.
  void offlineTheSendersTakeTheirStoredNames() {
    signIn();
    im::SessionModel group;
    group.sessionId = QStringLiteral("s1");
    group.type = QStringLiteral("group");
    group.title = QStringLiteral("Crew");
    im::SessionModel trinity;
    trinity.sessionId = QStringLiteral("p42");
    trinity.type = QStringLiteral("private");
    trinity.peerId = QStringLiteral("42");
    trinity.peerType = 1;
    trinity.peerNickname = QStringLiteral("Trinity");
    im::SessionModel tank = trinity;
    tank.sessionId = QStringLiteral("p43");
    tank.peerId = QStringLiteral("43");
    tank.peerNickname = QString();
    tank.peerUsername = QStringLiteral("tank");
    // An agent's chat under the same id names no person.
    im::SessionModel agentChat = trinity;
    agentChat.sessionId = QStringLiteral("p77");
    agentChat.peerId = QStringLiteral("77");
    agentChat.peerType = 2;
    agentChat.peerNickname = QStringLiteral("Helper");
    for (const im::SessionModel& s : {group, trinity, tank, agentChat})
      f_->h.im->sessionList().append(s);
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    f_->add(text(QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("Good morning")));
    f_->add(text(QStringLiteral("2"), QStringLiteral("43"), QStringLiteral("Morning")));
    f_->add(text(QStringLiteral("3"), QStringLiteral("77"), QStringLiteral("Hello?")));
    PageWindow window(*f_->c);
    shown(window);
    chat::ChatMessageListView* list = window.page->messageList();
    QTRY_VERIFY(list->bodyAt(2));
    QCOMPARE(list->senderNameAt(0), QStringLiteral("Trinity"));
    QCOMPARE(list->senderNameAt(1), QStringLiteral("tank"));
    QCOMPARE(list->senderNameAt(2), QStringLiteral("77"));

    QList<chat::ChatSenderAvatar*> avatars;
    for (auto* avatar : list->viewport()->findChildren<chat::ChatSenderAvatar*>())
      if (avatar->isVisible()) avatars << avatar;
    std::sort(avatars.begin(), avatars.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QVERIFY(!avatars.isEmpty());
    QVERIFY(pointerReaches(avatars.first()));
    QVERIFY(rightClickAsUser(avatars.first()));
    QCOMPARE(c.composerText().text(), QStringLiteral("@Trinity "));
    QVERIFY(!grabScreen(&window.root, QStringLiteral("chat"),
                        screenName(QStringLiteral("chat-group-offline-names"), {}), {700, 800},
                        false)
                 .isEmpty());
  }

  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      f_ = std::make_unique<ChatFixture>();
      signIn();
      f_->open();
      f_->add(text(QStringLiteral("1"), QStringLiteral("42"),
                   QStringLiteral("Message with a few words to select")));
      PageWindow window(*f_->c);
      shown(window);
      chat::MessageBubbleBody* body = window.page->messageList()->bodyAt(0);
      QVERIFY(body && body->textView());
      const QPoint word(6, body->textView()->fontMetrics().height() / 2);
      QVERIFY(doubleClickAsUser(body->textView(), word));
      QTRY_VERIFY(!body->selectedText().isEmpty());
      QVERIFY(rightClickAsUser(body->textView(), word));
      const QString copyLabel = i18n::tr(u"chat_copy_selection");
      QTRY_VERIFY(sheetEntry(window.root, copyLabel));
      QTRY_VERIFY(pointerReaches(sheetEntry(window.root, copyLabel)));
      QVERIFY(!grabScreen(&window.root, QStringLiteral("chat"),
                          screenName(QStringLiteral("message-sheet-with-selection"), look),
                          {700, 800}, look.dark)
                   .isEmpty());
      closeSheets();
    }
  }
};

YORB_TEST(ChatPagePointerMenusTest)
#include "ChatPagePointerMenusTest.moc"
