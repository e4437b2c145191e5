// Card actions of an open chat against the local service stand-in: a real AuthService signed in
// over REST, the chat socket on loopback, the chat's controller and the card view on screen. An
// agent's exec approval sends its decision, which the stand-in's agent answers; the same card in
// a message of the user's own stays read-only and sends nothing. The demo agent's approval counts
// its 30 s down on a fake clock, a deny is confirmed first and sent once, and the agent's status
// card for it ends the countdown.
#include "FakeTimerSource.h"
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "OverlayHostWindow.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "auth/AuthService.h"
#include "cards/ChatCardStateResolver.h"
#include "cards/ExecApprovalCardState.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/ChatCardActions.h"
#include "chat/ChatController.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/ThemeScope.h"
#include "im/sessions/SessionService.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "store/LocalDb.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::cards::ChatMessageCard;
using yorb::cards::ChatMessageCardView;
using yorb::im::ImService;
using yorb::store::LocalDb;

namespace {

// alice talks with the agent "a_writer".
QByteArray seed() {
  return DevService::seedWithSession(Json{{"session_id", "s_writer"},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"peer_nickname", "Writer"},
                                          {"updated_at", 1766200000000}});
}

const char* const kApproval = "yorb://card/exec_approval?approval_id=a1&approval_slug=s1"
                              "&command=make+deploy&host=dev-box&allowed_decisions=allow,deny";

} // namespace

class ChatCardActionsDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

  // The service's next push into alice's inbox; its message id.
  QString push(const Json& message) {
    const auto reply =
        svc_->request("POST", QStringLiteral("/_control/messages/push"),
                      Json{{"user_id", "1001"}, {"cmd", "push_msg"}, {"message", message}});
    const Json& data = reply.data();
    return data.is_object() ? QString::fromStdString(data.value("msg_id", std::string()))
                            : QString();
  }
  QString cardMessage(const char* senderId, int senderType) {
    return push(Json{{"session_id", "s_writer"},
                     {"session_type", 1},
                     {"sender_id", senderId},
                     {"sender_type", senderType},
                     {"msg_type", 1},
                     {"content", kApproval}});
  }
  bool shown(const QString& id) const { return im_->openMessages().indexOfMsgId(id) >= 0; }
  QStringList sentTexts() const {
    QStringList out;
    for (const Json& entry : svc_->receivedFrames(QStringLiteral("send_msg")))
      out << QString::fromStdString(entry["frame"]["payload"].value("content", ""));
    return out;
  }
  bool agentAnswered() const {
    const auto& list = im_->openMessages();
    for (qsizetype i = 0; i < list.size(); ++i)
      if (const auto& m = list.at(i);
          m.senderType == 2 && m.content.startsWith(u"yorb://card/exec_status?"))
        return true;
    return false;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    chat_.addSessionService();
    im_ = chat_.putChatService();
    QVERIFY(chat_.signInAndConnect());
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_writer")).has_value(), 10000);
  }

  void cleanup() {
    chat_.stop();
    im_ = nullptr;
  }

  void anAgentsCardActsAndTheUsersOwnCopyStaysInert() {
    im_->state().messages.currentSessionId = QStringLiteral("s_writer");
    im_->subscribeMessageChangeBus();
    yorb::core::RouteInstance route;
    route.name = QStringLiteral("/chat");
    route.path = QStringLiteral("/chat");
    route.arguments =
        QVariantMap{{"session_id", "s_writer"}, {"title", "Writer"}, {"type", "private"}};
    yorb::richtext::ChatMarkdownPipeline markdown{
        [](const QString&, const yorb::richtext::ChatMarkdownPrepared&) {}};
    yorb::chat::ChatController::Environment env;
    env.registry = chat_.registry.get();
    env.chatService = im_;
    env.route = &route;
    env.scheduler = clock_;
    env.markdown = &markdown;
    yorb::chat::ChatController chat(std::move(env));
    chat.onInit();
    QCOMPARE(chat.sessionId(), QStringLiteral("s_writer"));

    const QString fromAgent = cardMessage("a_writer", 2);
    const QString ownCopy = cardMessage("1001", 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown(fromAgent) && shown(ownCopy), 10000);
    const ChatMessageCard card = *ChatMessageCard::fromUri(QString::fromLatin1(kApproval));
    const auto viewFor = [&](const QString& messageId) {
      yorb::richtext::ChatMarkdownCardContext context;
      context.actionHandler = &chat.cardActions();
      context.messageId = messageId;
      return std::make_unique<ChatMessageCardView>(card, context);
    };

    // The user's own copy of the card: its decisions locked, and nothing goes out when asked
    // directly.
    const auto inert = viewFor(ownCopy);
    QVERIFY(inert->readOnly());
    for (QPushButton* b : inert->actionButtons())
      QVERIFY(!b->isEnabled());
    const auto ignored =
        awaitTask(chat.performCardAction({card, QStringLiteral("allow"), ownCopy}));
    QCOMPARE(ignored, std::optional(yorb::cards::ChatMessageCardActionResult::ignored()));

    // The agent's card sends the decision; the stand-in's agent answers it with a status card.
    const auto acting = viewFor(fromAgent);
    QVERIFY(acting->actionable());
    QCOMPARE(acting->actionButtons().size(), 2);
    acting->actionButtons().at(0)->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        sentTexts(),
        QStringList{
            "[[exec-approval-resolution|approval_id=a1|approval_command_id=s1|decision=allow]]"},
        10000);
    // On its way: every decision locked until the agent's status arrives.
    QTRY_VERIFY(!acting->actionButtons().at(0)->isEnabled());
    QVERIFY(chat.isApprovalSubmitted(QStringLiteral("a1")));
    QTRY_VERIFY_WITH_TIMEOUT(agentAnswered(), 10000);
    // A second answer to the approval is ignored with the normal toast.
    ToastCapture toasts;
    const auto again = awaitTask(chat.performCardAction({card, QStringLiteral("deny"), fromAgent}));
    QCOMPARE(again, std::optional(yorb::cards::ChatMessageCardActionResult::ignored()));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{"chat_message_card_exec_approval_already_submitted", false}));
    // Nothing else was sent: the read-only copy stayed inert throughout.
    QCOMPARE(sentTexts().size(), 1);
    chat.onClose();
  }

  void theDemoApprovalCountsDownAndEndsWithTheAgentsStatus() {
    im_->state().messages.currentSessionId = QStringLiteral("s_writer");
    im_->subscribeMessageChangeBus();
    yorb::core::RouteInstance route;
    route.name = QStringLiteral("/chat");
    route.path = QStringLiteral("/chat");
    route.arguments =
        QVariantMap{{"session_id", "s_writer"}, {"title", "Writer"}, {"type", "private"}};
    yorb::richtext::ChatMarkdownPipeline markdown{
        [](const QString&, const yorb::richtext::ChatMarkdownPrepared&) {}};
    yorb::chat::ChatController::Environment env;
    env.registry = chat_.registry.get();
    env.chatService = im_;
    env.route = &route;
    env.scheduler = clock_;
    env.markdown = &markdown;
    yorb::chat::ChatController chat(std::move(env));
    chat.onInit();
    FakeTimerSource timers;
    const qint64 epoch = QDateTime::currentMSecsSinceEpoch();
    chat.cardActions().cardStates()->setClock(
        {[&timers, epoch] { return epoch + timers.now(); }, &timers});

    // Asked to approve, the demo agent posts its approval card.
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                          Json{{"delay_ms", 5}})
                .ok());
    awaitDone(
        im_->sendMessage(QStringLiteral("please approve the push"), QStringLiteral("s_writer")));
    const auto approvalMessage = [&]() -> QString {
      const auto& list = im_->openMessages();
      for (qsizetype i = 0; i < list.size(); ++i)
        if (const auto& m = list.at(i);
            m.senderType == 2 && m.content.startsWith(u"yorb://card/exec_approval?"))
          return m.msgId;
      return {};
    };
    QTRY_VERIFY_WITH_TIMEOUT(!approvalMessage().isEmpty(), 10000);
    const QString messageId = approvalMessage();

    const auto window = overlayHostWindow({480, 640});
    yorb::richtext::ChatMarkdownCardContext context;
    context.actionHandler = &chat.cardActions();
    context.messageId = messageId;
    // The card the chat's list shows for the message: with the statuses the list joins to it.
    yorb::cards::ChatCardStateResolver resolver;
    const auto resolvedCard = [&]() -> std::optional<ChatMessageCard> {
      const QList<yorb::im::MessageModel> items = im_->openMessages().items();
      const qsizetype index = im_->openMessages().indexOfMsgId(messageId);
      const yorb::cards::ChatCardOverrides overrides =
          resolver.resolve(items, QStringLiteral("1001"));
      if (const auto* replaced = overrides.replacementAt(index)) return *replaced;
      return std::nullopt;
    };
    const auto shownCard = [&] {
      if (const auto replaced = resolvedCard()) return *replaced;
      return *ChatMessageCard::fromUri(
          im_->openMessages().at(im_->openMessages().indexOfMsgId(messageId)).content);
    };
    auto* view = new ChatMessageCardView(shownCard(), context, window.get());
    static_cast<QVBoxLayout*>(window->layout())->insertWidget(1, view);
    window->layout()->activate();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* state = qobject_cast<yorb::cards::ExecApprovalCardState*>(view->state());
    QVERIFY(state);
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(30));
    timers.advance(1000);
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(29));

    // Deny asks first: dismissed, nothing goes out; confirmed, the marker goes once.
    const int sentBefore = sentTexts().size();
    const auto route_ = [] {
      const QList<QWidget*> entries = yorb::core::OverlayHost::root()->entries();
      return entries.isEmpty() ? nullptr : qobject_cast<yorb::core::ModalRoute*>(entries.last());
    };
    QPushButton* deny = view->actionButtons().at(2);
    QCOMPARE(deny->property("decision").toString(), QStringLiteral("deny"));
    QVERIFY(clickAsUser(deny));
    QTRY_VERIFY(route_());
    QVERIFY(clickAsUser(route_()->findChild<QPushButton*>(QStringLiteral("cancelButton"))));
    QTRY_VERIFY(!route_());
    QCOMPARE(sentTexts().size(), sentBefore);
    QVERIFY(clickAsUser(deny));
    QTRY_VERIFY(route_());
    QVERIFY(clickAsUser(route_()->findChild<QPushButton*>(QStringLiteral("confirmButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(sentTexts().size(), sentBefore + 1, 10000);
    const QString marker = sentTexts().last();
    QVERIFY2(marker.startsWith(u"[[exec-approval-resolution|approval_id=demo-approval-") &&
                 marker.endsWith(u"|decision=deny]]"),
             qPrintable(marker));
    QVERIFY(state->busy());
    QVERIFY(state->isCountingDown());
    QVERIFY(chat.isApprovalSubmitted(state->card().approvalId));

    // The agent's exec status card joins the approval; the row's card built anew with it ends
    // the countdown and the busy state.
    QTRY_VERIFY_WITH_TIMEOUT(agentAnswered(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(resolvedCard().has_value(), 10000);
    auto* rebuilt = new ChatMessageCardView(shownCard(), context, window.get());
    delete view;
    QCOMPARE(rebuilt->state(), state);
    QVERIFY(state->card().resolvedStatus);
    QCOMPARE(state->card().resolvedStatus->status, QStringLiteral("resolved-deny"));
    QVERIFY(!state->isCountingDown());
    QVERIFY(!state->busy());
    timers.advance(60000);
    QCOMPARE(sentTexts().size(), sentBefore + 1);
    delete rebuilt;
    chat.onClose();
  }
};

YORB_TEST(ChatCardActionsDevServiceTest)
#include "ChatCardActionsDevServiceTest.moc"
