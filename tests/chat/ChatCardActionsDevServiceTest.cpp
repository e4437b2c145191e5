// Card actions of an open chat against the local service stand-in: a real AuthService signed in
// over REST, the chat socket on loopback, the chat's controller and the card view on screen. An
// agent's exec approval sends its decision, which the stand-in's agent answers; the same card in
// a message of the user's own stays read-only and sends nothing.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "auth/AuthService.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/ChatCardActions.h"
#include "chat/ChatController.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ThemeScope.h"
#include "im/sessions/SessionService.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "store/LocalDb.h"

#include <QLabel>
#include <QPushButton>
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
          m.senderType == 2 &&
          m.content.startsWith(u"yorb://card/agent_status?category=exec_approval"))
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

    // The user's own copy of the card: no controls, and nothing goes out when asked directly.
    const auto inert = viewFor(ownCopy);
    QVERIFY(inert->readOnly());
    QVERIFY(inert->actionButtons().isEmpty());
    const auto ignored =
        awaitTask(chat.performCardAction({card, QStringLiteral("allow"), ownCopy}));
    QCOMPARE(ignored, std::optional(yorb::cards::ChatMessageCardActionResult::ignored()));

    // The agent's card sends the decision; the stand-in's agent answers it with a status card.
    const auto acting = viewFor(fromAgent);
    QVERIFY(acting->actionable());
    QCOMPARE(acting->actionButtons().size(), 2);
    acting->actionButtons().at(1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        sentTexts(),
        QStringList{
            "[[exec-approval-resolution|approval_id=a1|approval_command_id=s1|decision=deny]]"},
        10000);
    QTRY_COMPARE(acting->statusLabel()->text(),
                 QStringLiteral("chat_message_card_action_submitted"));
    QVERIFY(chat.isApprovalSubmitted(QStringLiteral("a1")));
    QTRY_VERIFY_WITH_TIMEOUT(agentAnswered(), 10000);
    // A second answer to the approval is ignored with the normal toast.
    ToastCapture toasts;
    const auto again =
        awaitTask(chat.performCardAction({card, QStringLiteral("allow"), fromAgent}));
    QCOMPARE(again, std::optional(yorb::cards::ChatMessageCardActionResult::ignored()));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{"chat_message_card_exec_approval_already_submitted", false}));
    // Nothing else was sent: the read-only copy stayed inert throughout.
    QCOMPARE(sentTexts().size(), 1);
    chat.onClose();
  }
};

YORB_TEST(ChatCardActionsDevServiceTest)
#include "ChatCardActionsDevServiceTest.moc"
