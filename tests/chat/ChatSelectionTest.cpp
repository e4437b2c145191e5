// Multi-select of the open chat: what may be selected, entering (the message alone, the reply and
// the mention suggestions closed), toggling (the last one off ends it), pruning after the list
// changed, and the per-message flags that let a row follow its own selection only.
#include "ChatTestSupport.h"
#include "TestRegistry.h"

#include "chat/composer/ChatComposerState.h"
#include "records/MessageIdentityKey.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

im::MessageModel text(const char* id, const char* content = "hello") {
  im::MessageModel m;
  m.msgId = QString::fromLatin1(id);
  m.senderId = QStringLiteral("7");
  m.senderType = 1;
  m.content = QString::fromUtf8(content);
  return m;
}

} // namespace

class ChatSelectionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  chat::ChatController& openWith(const QList<im::MessageModel>& messages) {
    chat::ChatController& c = f_->open();
    for (const im::MessageModel& m : messages)
      f_->add(m);
    c.rebuildMessageView();
    return c;
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() { f_.reset(); }

  void onlyForwardableMessagesStartIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a group event") << "event";
    QTest::newRow("a streaming reply") << "streaming";
    QTest::newRow("still sending") << "sending";
    QTest::newRow("blank") << "blank";
  }
  void onlyForwardableMessagesStartIt() {
    QFETCH(QString, kind);
    im::MessageModel m = text("1");
    if (kind == u"event") m.msgType = 3;
    if (kind == u"sending") m.status = QStringLiteral(" sending_agent");
    if (kind == u"blank") m.content = QStringLiteral(" \n ");
    chat::ChatController& c = openWith({m, text("2")});
    if (kind == u"streaming") f_->h.im->state().messages.streamingMessageIds.insert(m.msgId);
    c.enterSelectionMode(m);
    QVERIFY(!c.selectionMode());
    QCOMPARE(c.selectedCount(), 0);
    c.enterSelectionMode(text("2"));
    c.toggleSelected(m);
    QCOMPARE(c.selectedKeys(), QSet<QString>{QStringLiteral("m:2")});
  }

  // Entering starts with the message alone, even over an earlier selection, and closes what the
  // composer had open.
  void enteringCancelsTheReplyAndTheSuggestions() {
    const im::MessageModel a = text("1");
    const im::MessageModel b = text("2");
    chat::ChatController& c = openWith({a, b});
    c.startReply(b);
    c.composerState().setMentionSuggestions(true, {nlohmann::json{{"member_id", "7"}}}, 1);
    QVERIFY(c.replyTarget());
    c.enterSelectionMode(b);
    c.enterSelectionMode(a);
    QVERIFY(c.selectionMode());
    QCOMPARE(c.selectedKeys(), QSet<QString>{QStringLiteral("m:1")});
    QVERIFY(c.isSelected(QStringLiteral("m:1")));
    QVERIFY(!c.isSelected(QStringLiteral("m:2")));
    QVERIFY(!c.replyTarget());
    QVERIFY(!c.composerState().mentionsVisible());
    QCOMPARE(c.composerState().highlightedMention(), 0);
    QVERIFY(!c.composerFocus().hasFocus());
  }

  void unselectingTheLastOneEndsIt() {
    const im::MessageModel a = text("1");
    const im::MessageModel b = text("2");
    chat::ChatController& c = openWith({a, b});
    c.enterSelectionMode(a);
    c.toggleSelected(b);
    QCOMPARE(c.selectedCount(), 2);
    c.toggleSelected(a);
    QVERIFY(c.selectionMode());
    QCOMPARE(c.selectedCount(), 1);
    c.toggleSelected(b);
    QVERIFY(!c.selectionMode());
    QCOMPARE(c.selectedCount(), 0);
    QVERIFY(!c.isSelected(QStringLiteral("m:2")));
  }

  // A selected message that leaves the list (revoked, deleted) leaves the selection; when none is
  // left, the selection ends.
  void pruningFollowsTheList() {
    const im::MessageModel a = text("1");
    const im::MessageModel b = text("2");
    chat::ChatController& c = openWith({a, b, text("3")});
    c.enterSelectionMode(a);
    c.toggleSelected(b);
    f_->h.im->openMessages().removeAt(0);
    c.rebuildMessageView();
    QVERIFY(c.selectionMode());
    QCOMPARE(c.selectedKeys(), QSet<QString>{QStringLiteral("m:2")});
    QVERIFY(!c.isSelected(QStringLiteral("m:1")));
    f_->h.im->openMessages().removeAt(0);
    c.rebuildMessageView();
    QVERIFY(!c.selectionMode());
    QCOMPARE(c.selectedCount(), 0);
    // The list changing while nothing is selected changes nothing.
    f_->add(text("4"));
    c.rebuildMessageView();
    QVERIFY(!c.selectionMode());
  }

  // A toggle notifies the observers of its own message's flag, not those of the others.
  void aToggleNotifiesItsOwnFlagOnly() {
    const im::MessageModel a = text("1");
    const im::MessageModel b = text("2");
    chat::ChatController& c = openWith({a, b});
    c.enterSelectionMode(a);
    int first = 0;
    int second = 0;
    QPropertyNotifier onFirst =
        c.selectedFlag(im::messageIdentityKey(a)).addNotifier([&] { ++first; });
    QPropertyNotifier onSecond =
        c.selectedFlag(im::messageIdentityKey(b)).addNotifier([&] { ++second; });
    c.toggleSelected(b);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    c.exitSelectionMode();
    QCOMPARE(first, 1);
    QCOMPARE(second, 2);
    QVERIFY(!c.selectionMode());
  }
};

YORB_TEST(ChatSelectionTest)
#include "ChatSelectionTest.moc"
