// The chat controller's card part: the answered approvals of the chat (trimmed ids, the normal
// toast on a repeat, a release), the voice call only in a private chat with an agent, and the
// sink a card view finds in its card context.
#include "ChatTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "cards/ChatCardActionSink.h"
#include "chat/ChatCardActions.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Only the id is set and it is passed on with its blanks, so any trimming the tests below see is
// done by the controller.
cards::ChatExecApprovalCard approval(const char* id) {
  cards::ChatExecApprovalCard card;
  card.approvalId = QString::fromLatin1(id);
  return card;
}

} // namespace

// Each test builds its own fixture, so a claimed approval or a recorded call cannot reach the next
// one.
class ChatCardActionsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // With an empty table a toast shows its translation key, which is what the approval test
  // compares.
  void init() { i18n::setTranslationTable({}); }

  void anApprovalIsClaimedOncePerChatUntilReleased() {
    ChatFixture f;
    QVERIFY(f.h.connectAndAuthenticate());
    chat::ChatController& c = f.open();
    ToastCapture toasts;
    // A blank id can be neither claimed nor found, and it is refused silently: the toast count is
    // still 0 further down.
    QVERIFY(!c.beginApprovalSubmit(approval("  ")));
    QVERIFY(!c.isApprovalSubmitted(QStringLiteral(" ")));
    QVERIFY(c.beginApprovalSubmit(approval(" a1 ")));
    QVERIFY(c.isApprovalSubmitted(QStringLiteral("a1")));
    QCOMPARE(toasts.size(), 0);
    // " a1 " was claimed above and "a1" is the same approval after trimming, so this second claim
    // fails and raises the one toast.
    QVERIFY(!c.beginApprovalSubmit(approval("a1")));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(
        toasts[0],
        (QVariantList{QStringLiteral("chat_message_card_exec_approval_already_submitted"), false}));
    // The release trims as well; if it did not, "a1 " would miss the claim on "a1" and the new
    // claim below would fail.
    c.releaseApprovalSubmit(approval("a1 "));
    QVERIFY(!c.isApprovalSubmitted(QStringLiteral("a1")));
    QVERIFY(c.beginApprovalSubmit(approval("a1")));
    // The card views reach the same part through their card context.
    cards::ChatCardActionSink* sink = cards::cardActionSinkOf(&c.cardActions());
    QVERIFY(sink);
    QVERIFY(sink->isApprovalSubmitted(QStringLiteral("a1")));
  }

  void aVoiceCallIsAskedOnlyOfAPrivateAgentChat_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<int>("calls");
    QTest::newRow("private, agent") << "private" << qint64(2) << 1;
    QTest::newRow("private, person") << "private" << qint64(1) << 0;
    // This row keeps peer type 2, so it differs from the first row in the session type alone.
    QTest::newRow("group") << "group" << qint64(2) << 0;
  }
  void aVoiceCallIsAskedOnlyOfAPrivateAgentChat() {
    QFETCH(QString, type);
    QFETCH(qint64, peerType);
    ChatFixture f;
    QVERIFY(f.h.connectAndAuthenticate());
    im::SessionModel session;
    session.sessionId = QStringLiteral("s1");
    session.type = type;
    session.peerId = QStringLiteral("a9");
    session.peerType = peerType;
    // The route arguments below hold no peer type; the test supplies it through this published
    // session.
    f.h.im->publishSessionList({session});
    QStringList called;
    f.route.name = QStringLiteral("/chat");
    f.route.path = QStringLiteral("/chat");
    f.route.arguments = QVariantMap{{"session_id", "s1"}, {"title", "Chat"}, {"type", type}};
    chat::ChatController::Environment env;
    env.registry = &f.h.registry;
    env.chatService = f.h.im.get();
    env.route = &f.route;
    env.sessions = f.link;
    env.scheduler = f.h.clock;
    env.markdown = &f.markdown;
    // The list is captured by reference and declared before the controller, so it outlives the
    // callback.
    env.agentVoiceCall = [&called](QString id) { called << id; };
    chat::ChatController c(std::move(env));
    c.onInit();
    c.cardActions().requestAgentVoiceCall();
    QTEST(int(called.size()), "calls");
    // The rows that expect no call leave the list empty, and index 0 may not be read then.
    if (!called.isEmpty()) QCOMPARE(called[0], QStringLiteral("s1"));
  }
};

YORB_TEST(ChatCardActionsTest)
#include "ChatCardActionsTest.moc"
