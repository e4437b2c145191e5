// The message actions against the local service stand-in: alice signed in over REST with the
// chat socket on loopback and an open chat. A revoke reaches the service and removes the message
// here; a forwarded copy goes out without the original's mentions and shows in the open chat.
#include "ChatTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "auth/AuthService.h"
#include "chat/ChatActionHandler.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using auth::AuthService;
using im::ImService;
using store::LocalDb;

namespace {

Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

} // namespace

class ChatMessageActionsDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat loop_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;
  core::RouteInstance route_;
  richtext::ChatMarkdownPipeline markdown_{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  std::unique_ptr<chat::ChatController> chat_;

  chat::ChatController& openChat(const QString& sessionId) {
    im_->state().messages.currentSessionId = sessionId;
    im_->subscribeMessageChangeBus();
    route_.name = route_.path = QStringLiteral("/chat");
    route_.arguments =
        QVariantMap{{"session_id", sessionId}, {"title", "Bob"}, {"type", "private"}};
    chat::ChatController::Environment env;
    env.registry = loop_.registry.get();
    env.chatService = im_;
    env.route = &route_;
    env.sessions = std::make_shared<FakeSessionLink>();
    env.scheduler = clock_;
    env.markdown = &markdown_;
    chat_ = std::make_unique<chat::ChatController>(std::move(env));
    chat_->onInit();
    return *chat_;
  }
  std::optional<im::MessageModel> shown(const QString& content) const {
    for (const im::MessageModel& m : im_->openMessages().items())
      if (m.content == content) return m;
    return std::nullopt;
  }
  QString listed() const {
    QStringList out;
    for (const im::MessageModel& m : im_->openMessages().items())
      out << m.msgId + u'=' + m.content;
    return out.join(u", ");
  }
  bool acknowledged(const QString& content) const {
    const auto m = shown(content);
    return m && im::isServerMessageId(m->msgId);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(loop_.start(), qPrintable(loop_.error()));
    i18n::setTranslationTable({{"chat_forward_queued", "queued @count"}});
    svc_ = loop_.service.get();
    clock_ = loop_.clock;
    auth_ = loop_.auth;
    loop_.addSessionService();
    im_ = loop_.putChatService();
    QVERIFY(loop_.signInAndConnect());
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_alice_bob")).has_value(), 10000);
  }

  void cleanup() {
    if (chat_ && !chat_->isClosed()) chat_->onClose();
    chat_.reset();
    loop_.stop();
    im_ = nullptr;
  }

  void aRevokeReachesTheServiceAndRemovesTheMessageHere() {
    chat::ChatController& c = openChat(QStringLiteral("s_alice_bob"));
    QVERIFY(
        finish(im_->sendMessage(QStringLiteral("take this back"), QStringLiteral("s_alice_bob"))));
    QTRY_VERIFY_WITH_TIMEOUT(acknowledged(QStringLiteral("take this back")), 10000);
    const im::MessageModel sent = *shown(QStringLiteral("take this back"));
    chat::ChatMessageActionUi ui;
    ui.confirm = [](QString, QString, QString, bool) -> core::Task<bool> { co_return true; };
    ToastCapture toasts;
    QVERIFY(finish(chat::ChatActionHandler::confirmRevoke(ui, c, sent), 10000));
    const Json requests = svc_->requests(QStringLiteral("/messages/delete"));
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0]["body"],
             (Json{{"session_id", "s_alice_bob"}, {"msg_id", sent.msgId.toStdString()}}));
    QVERIFY(!shown(QStringLiteral("take this back")));
    QVERIFY(storedMessage(sent.msgId).is_null());
    QCOMPARE(c.revokedText(), QStringLiteral("take this back"));
    QCOMPARE(toasts.size(), 0);

    // Gone at the service: a second revoke is refused and says so.
    QVERIFY(finish(chat::ChatActionHandler::revokeMessage(c, sent.msgId), 10000));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0].value(1).toBool(), true);
  }

  void aForwardedCopyGoesOutPlainAndShowsInTheOpenChat() {
    chat::ChatController& c = openChat(QStringLiteral("s_alice_bob"));
    const Json pushed{{"session_id", "s_alice_bob"},
                      {"session_type", 1},
                      {"sender_id", "1002"},
                      {"sender_type", 1},
                      {"msg_type", 1},
                      {"content", "@1001 look"},
                      {"extra", {{"mention_user_ids", {"1001"}}, {"k", "v"}}}};
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/messages/push"),
                          Json{{"user_id", "1001"}, {"message", pushed}})
                .ok());
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("@1001 look")).has_value(), 10000);
    chat::ChatMessageActionUi ui;
    ui.pickTarget = [](QList<chat::ChatForwardTarget> targets)
        -> core::Task<std::optional<chat::ChatForwardTarget>> {
      for (const chat::ChatForwardTarget& t : targets)
        if (t.sessionId == u"s_alice_bob") co_return t;
      co_return std::nullopt;
    };
    ToastCapture toasts;
    QVERIFY(finish(chat::ChatActionHandler::forwardOne(ui, c, *shown(QStringLiteral("@1001 look"))),
                   10000));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{"queued 1", false}));
    // The copy carries the text as the chat shows it: the mention by name, no longer a mention.
    const QString copy = QStringLiteral("@Alice look");
    QTRY_VERIFY2_WITH_TIMEOUT(acknowledged(copy), qPrintable(listed()), 10000);
    const Json frames = svc_->receivedFrames(QStringLiteral("send_msg"));
    QCOMPARE(frames.size(), std::size_t(1));
    const Json& payload = frames[0]["frame"]["payload"];
    QCOMPARE(payload["content"], Json(copy.toStdString()));
    QCOMPARE(payload["extra"], (Json{{"k", "v"}}));
  }
};

YORB_TEST(ChatMessageActionsDevServiceTest)
#include "ChatMessageActionsDevServiceTest.moc"
