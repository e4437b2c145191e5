// The message menu of a row: which entries a message offers (in and out of selection mode), and
// the retry of a failed message through the outbox. What the entries do is the message actions'
// (ChatMessageActionsTest).
#include "ChatTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatMessageMenu.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatMessageMenuFlags;

// Lets a message be a column of a QtTest data table. The macro has to stand outside any namespace,
// before the first use of the type as a column.
Q_DECLARE_METATYPE(im::MessageModel)
Q_DECLARE_METATYPE(ChatMessageMenuFlags)

namespace {

// The sender 1001 is the user that openAsMe() signs in, which is what makes these messages the
// user's own.
im::MessageModel own(const QString& id, const QString& content, const QString& status) {
  im::MessageModel m;
  m.msgId = id;
  m.senderId = QStringLiteral("1001");
  m.senderType = 1;
  m.content = content;
  m.status = status;
  return m;
}

// Spells a flag set in letters: "FC" means forward and copy only, and an empty string means no
// entries. The order of the letters does not matter.
ChatMessageMenuFlags flagsOf(const QString& set) {
  ChatMessageMenuFlags f;
  f.canForward = set.contains(u'F');
  f.canCopy = set.contains(u'C');
  f.canReply = set.contains(u'R');
  f.canRevoke = set.contains(u'V');
  return f;
}

// Compares field by field, so a new flag has to be added here and in flagsOf(), or the rows would
// pass without checking it.
bool operator==(const ChatMessageMenuFlags& a, const ChatMessageMenuFlags& b) {
  return a.canCopy == b.canCopy && a.canForward == b.canForward && a.canReply == b.canReply &&
         a.canRevoke == b.canRevoke;
}

} // namespace

class ChatMessageMenuTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // The user is set before the chat is opened, so that the chat knows from the start whose
  // messages are its own.
  void openAsMe() {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->open();
  }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ChatFixture>();
    i18n::setTranslationTable({{"chat_copy_success", "Copied"},
                               {"common_error", "Error"},
                               {"chat_revoke_failed", "Revoke failed"}});
  }
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
  }

  // Each row changes one thing about the delivered own message, which offers all four entries.
  // Sending leaves only copy, while a failed message can still be forwarded. Empty and blank text
  // differ: "" gives no menu, "  " can still be copied.
  void flags_data() {
    QTest::addColumn<im::MessageModel>("message");
    QTest::addColumn<bool>("selecting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own delivered") << own("1", "hi", "success") << false << "FCRV";
    QTest::newRow("own sending") << own("temp_1", "hi", "sending") << false << "C";
    QTest::newRow("own failed") << own("1", "hi", "failed") << false << "FC";
    QTest::newRow("own failed, empty: no menu") << own("1", "", "failed") << false << "";
    QTest::newRow("blank content: copy, no forward") << own("1", "  ", "success") << false << "CRV";
    im::MessageModel note = own("1", "joined", "success");
    note.msgType = 3;
    QTest::newRow("system note") << note << false << "CRV";
    im::MessageModel other = own("1", "hi", "success");
    other.senderId = QStringLiteral("42");
    QTest::newRow("another user's, private") << other << false << "FCR";
    QTest::newRow("selection mode") << own("1", "hi", "success") << true << "CR";
  }
  void flags() {
    QFETCH(im::MessageModel, message);
    QFETCH(bool, selecting);
    QFETCH(QString, expected);
    openAsMe();
    f_->add(message);
    if (selecting) {
      f_->c->rebuildMessageView();
      f_->c->enterSelectionMode(message);
      QVERIFY(f_->c->selectionMode());
    }
    QVERIFY(chat::messageMenuFlags(*f_->c, 0) == flagsOf(expected));
    // The chat holds a single message, so row 5 does not exist and has to yield no entries.
    QVERIFY(chat::messageMenuFlags(*f_->c, 5) == ChatMessageMenuFlags{});
  }

  void retryResendsAFailedDelivery() {
    openAsMe();
    QVERIFY(f_->h.connectAndAuthenticate());
    im::MessageModel late = own("m9", "run it", "success");
    // The message itself was sent; only its delivery to the agent timed out, and that is what is
    // retried.
    late.agentDeliveryStatus = QStringLiteral("timeout");
    f_->add(late);
    // Neither id: nothing.
    QVERIFY(finish(chat::retryMessage(*f_->c, QString(), QStringLiteral(" "))));
    // An id of blanks counts as missing. As nothing was sent so far, the one frame awaited below
    // must come from the second call.
    QVERIFY(f_->h.record().sent("retry_msg").empty());
    QVERIFY(finish(chat::retryMessage(*f_->c, QString(), QStringLiteral("m9"))));
    // The outbox may send the frame after the retry task has finished, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(f_->h.record().sent("retry_msg").size(), std::size_t(1), 2000);
    const Json frame = f_->h.record().sent("retry_msg").front();
    QCOMPARE(frame["payload"].value("msg_id", ""), std::string("m9"));
  }
};

YORB_TEST(ChatMessageMenuTest)
#include "ChatMessageMenuTest.moc"
