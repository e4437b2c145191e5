// The message menu: which entries a message offers, what each chosen entry does (forward alone,
// multi-select, copy with the card's text, reply, revoke after the confirmation and the service's
// delete), and the retry of a failed message through the outbox.
#include "ChatTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatMessageMenu.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatMessageAction;
using chat::ChatMessageMenuFlags;

Q_DECLARE_METATYPE(im::MessageModel)
Q_DECLARE_METATYPE(ChatMessageMenuFlags)
Q_DECLARE_METATYPE(std::optional<ChatMessageAction>)

namespace {

im::MessageModel own(const QString& id, const QString& content, const QString& status) {
  im::MessageModel m;
  m.msgId = id;
  m.senderId = QStringLiteral("1001");
  m.senderType = 1;
  m.content = content;
  m.status = status;
  return m;
}

ChatMessageMenuFlags flagsOf(const QString& set) {
  ChatMessageMenuFlags f;
  f.canForward = set.contains(u'F');
  f.canSelectMultiple = set.contains(u'M');
  f.canCopy = set.contains(u'C');
  f.canReply = set.contains(u'R');
  f.canRevoke = set.contains(u'V');
  return f;
}

} // namespace

class ChatMessageMenuTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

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

  void flags_data() {
    QTest::addColumn<im::MessageModel>("message");
    QTest::addColumn<bool>("selecting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own delivered") << own("1", "hi", "success") << false << "FMCRV";
    QTest::newRow("own sending") << own("temp_1", "hi", "sending") << false << "C";
    QTest::newRow("own failed") << own("1", "hi", "failed") << false << "FMC";
    QTest::newRow("own failed, empty: no menu") << own("1", "", "failed") << false << "";
    QTest::newRow("blank content: copy, no forward") << own("1", "  ", "success") << false << "CRV";
    im::MessageModel note = own("1", "joined", "success");
    note.msgType = 3;
    QTest::newRow("system note") << note << false << "CRV";
    im::MessageModel other = own("1", "hi", "success");
    other.senderId = QStringLiteral("42");
    QTest::newRow("another user's, private") << other << false << "FMCR";
    QTest::newRow("selection mode") << own("1", "hi", "success") << true << "CR";
  }
  void flags() {
    QFETCH(im::MessageModel, message);
    QFETCH(bool, selecting);
    QFETCH(QString, expected);
    openAsMe();
    f_->add(message);
    if (selecting) f_->c->enterSelectionMode();
    QCOMPARE(chat::messageMenuFlags(*f_->c, 0), flagsOf(expected));
    QCOMPARE(chat::messageMenuFlags(*f_->c, 5), ChatMessageMenuFlags{});
  }

  void actions_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<std::optional<ChatMessageAction>>("action");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("outcome");
    const QString card = QStringLiteral("[x](yorb://card/thinking?content=a+b)");
    QTest::newRow("dismissed") << "hi" << std::optional<ChatMessageAction>() << true << true << "";
    QTest::newRow("forward alone") << "hi" << std::optional(ChatMessageAction::forward) << true
                                   << true << "forward 1 separate";
    QTest::newRow("multi-select") << "hi" << std::optional(ChatMessageAction::selectMultiple)
                                  << true << true << "selecting";
    QTest::newRow("copy") << "hi" << std::optional(ChatMessageAction::copy) << true << true
                          << "clip hi|toast Copied";
    QTest::newRow("copy a card: its text") << card << std::optional(ChatMessageAction::copy) << true
                                           << true << "clip a b|toast Copied";
    QTest::newRow("reply") << "hi" << std::optional(ChatMessageAction::reply) << true << true
                           << "reply 1";
    QTest::newRow("revoke refused")
        << "hi" << std::optional(ChatMessageAction::revoke) << false << true << "";
    QTest::newRow("revoke") << "hi" << std::optional(ChatMessageAction::revoke) << true << true
                            << "reedit hi|delete 1|gone";
    QTest::newRow("revoke failed") << "hi" << std::optional(ChatMessageAction::revoke) << true
                                   << false << "reedit hi|delete 1|error Revoke failed";
  }
  void actions() {
    QFETCH(QString, content);
    QFETCH(std::optional<ChatMessageAction>, action);
    QFETCH(bool, confirmed);
    QFETCH(bool, deleted);
    QFETCH(QString, outcome);
    openAsMe();
    f_->add(own("1", content, "success"));
    ToastCapture toasts;
    QStringList seen;
    ChatMessageMenuFlags shown;
    chat::ChatMessageActionHooks hooks;
    hooks.showActionMenu =
        [&, action](ChatMessageMenuFlags flags,
                    std::function<void()>) -> core::Task<std::optional<ChatMessageAction>> {
      shown = flags;
      co_return action;
    };
    hooks.confirm = [confirmed](QString, QString, QString) -> core::Task<bool> {
      co_return confirmed;
    };
    hooks.setClipboard = [&](QString text) {
      seen << QStringLiteral("clip ") + text;
      return true;
    };
    hooks.forwardMessages = [&](QList<im::MessageModel> list,
                                chat::ChatForwardDispatchMode mode) -> core::Task<void> {
      seen << QStringLiteral("forward %1 %2")
                  .arg(list.first().msgId,
                       mode == chat::ChatForwardDispatchMode::separate ? "separate" : "merged");
      co_return;
    };
    hooks.requestDeleteMessage = [&, deleted](QString msgId, QString) -> core::Task<bool> {
      seen << QStringLiteral("delete ") + msgId;
      co_return deleted;
    };
    hooks.keepForReedit = [&](const im::MessageModel& m) { seen << "reedit " + m.content; };
    const ChatMessageMenuFlags flags = chat::messageMenuFlags(*f_->c, 0);
    QVERIFY(finish(
        chat::showMessageMenu(f_->c->messageView().messages.at(0), *f_->c, flags, hooks, {})));
    QCOMPARE(shown, flags);
    if (f_->c->selectionMode()) seen << "selecting";
    if (f_->c->replyTarget()) seen << "reply " + f_->c->replyTarget()->msgId;
    if (outcome.endsWith(u"gone")) {
      QTRY_VERIFY_WITH_TIMEOUT(f_->h.im->openMessages().indexOfMsgId("1") < 0, 2000);
      seen << "gone";
    }
    for (const QVariantList& t : toasts.toasts)
      seen << (t[1].toBool() ? "error " : "toast ") + t[0].toString();
    QCOMPARE(seen.join(u'|'), outcome);
  }

  void forwardLongPressCopiesTheId() {
    openAsMe();
    f_->add(own("77", "hi", "success"));
    ToastCapture toasts;
    QString clip;
    chat::ChatMessageActionHooks hooks;
    hooks.showActionMenu =
        [](ChatMessageMenuFlags,
           std::function<void()> onLongPress) -> core::Task<std::optional<ChatMessageAction>> {
      onLongPress();
      co_return std::nullopt;
    };
    hooks.setClipboard = [&](QString text) {
      clip = text;
      return true;
    };
    QVERIFY(finish(chat::showMessageMenu(f_->c->messageView().messages.at(0), *f_->c,
                                         chat::messageMenuFlags(*f_->c, 0), hooks, {})));
    QCOMPARE(clip, QStringLiteral("77"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("消息 ID 已复制"));
    QCOMPARE(toasts[0][1].toBool(), false);
  }

  void retryResendsAFailedDelivery() {
    openAsMe();
    QVERIFY(f_->h.connectAndAuthenticate());
    im::MessageModel late = own("m9", "run it", "success");
    late.agentDeliveryStatus = QStringLiteral("timeout");
    f_->add(late);
    // Neither id: nothing.
    QVERIFY(finish(chat::retryMessage(*f_->c, QString(), QStringLiteral(" "))));
    QVERIFY(f_->h.record().sent("retry_msg").empty());
    QVERIFY(finish(chat::retryMessage(*f_->c, QString(), QStringLiteral("m9"))));
    QTRY_COMPARE_WITH_TIMEOUT(f_->h.record().sent("retry_msg").size(), std::size_t(1), 2000);
    const Json frame = f_->h.record().sent("retry_msg").front();
    QCOMPARE(frame["payload"].value("msg_id", ""), std::string("m9"));
  }
};

YORB_TEST(ChatMessageMenuTest)
#include "ChatMessageMenuTest.moc"
