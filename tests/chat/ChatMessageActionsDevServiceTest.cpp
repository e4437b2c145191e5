// The message actions against the local service stand-in: alice signed in over REST with the
// chat socket on loopback and an open chat. A revoke reaches the service and removes the message
// here; a forwarded copy goes out without the original's mentions and shows in the open chat.
#include "ChatTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "auth/AuthService.h"
#include "chat/ChatActionHandler.h"
#include "chat/ChatForwardDelegate.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QDateTime>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using auth::AuthService;
using im::ImService;
using store::LocalDb;

namespace {

// Null JSON is returned when the read does not finish, when it fails and when there is no such
// message, so the caller has a single value to test for.
Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

} // namespace

// Each test opens one chat of alice's on a signed-in client, brings a message into it by sending
// or by a push from the service, runs an action with scripted dialogs, and checks what the service
// received against what is shown here. Messages travel over the loopback socket, so the tests wait
// for them to appear before acting. The service and chat service pointers are only valid between
// init and cleanup.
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
  // Declared after the route and the markdown pipeline, to which it is given pointers, so that it
  // is destroyed first.
  std::unique_ptr<chat::ChatController> chat_;

  chat::ChatController& openChat(const QString& sessionId) {
    // The chat service is told which session is open and subscribes to message changes before the
    // controller exists, so the controller starts on a list that already belongs to this chat.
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
    // The controller gets the same clock as the connection, so both run on one time.
    env.scheduler = clock_;
    env.markdown = &markdown_;
    chat_ = std::make_unique<chat::ChatController>(std::move(env));
    chat_->onInit();
    return *chat_;
  }
  // Finds a message by its exact text and returns a copy, which stays usable after the message has
  // left the list. With equal texts the first one wins, so the tests use a different text for each
  // message.
  std::optional<im::MessageModel> shown(const QString& content) const {
    for (const im::MessageModel& m : im_->openMessages().items())
      if (m.content == content) return m;
    return std::nullopt;
  }
  // Id and text of each message in the open chat, printed when a check fails.
  QString listed() const {
    QStringList out;
    for (const im::MessageModel& m : im_->openMessages().items())
      out << m.msgId + u'=' + m.content;
    return out.join(u", ");
  }
  // A sent message appears here before the service has answered. It counts as acknowledged only
  // when its id is one given by the service.
  bool acknowledged(const QString& content) const {
    const auto m = shown(content);
    return m && im::isServerMessageId(m->msgId);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    // A second conversation of alice's to forward to.
    const Json carol{{"session_id", "s_alice_carol"},
                     {"type", "private"},
                     {"peer_id", "1003"},
                     {"peer_type", 1},
                     {"peer_nickname", "Carol"},
                     {"updated_at", 1766200000000},
                     {"last_message", "see you"},
                     {"last_message_time", 1766200000000}};
    // The seed must be handed over at the start, before alice signs in and her session list is
    // loaded.
    QVERIFY2(loop_.start(DevService::seedWithSession(carol, QStringLiteral("1001"))),
             qPrintable(loop_.error()));
    // Real texts are needed here, since the merged transcript is compared word for word. "@count"
    // is a placeholder: one forwarded message gives "queued 1".
    i18n::setTranslationTable({{"chat_forward_queued", "queued @count"},
                               {"chat_forward_merged_header", "Chat history"},
                               {"chat_forward_sender", "Sender"},
                               {"chat_forward_time", "Time"},
                               {"chat_forward_empty_content", "[No text]"}});
    svc_ = loop_.service.get();
    clock_ = loop_.clock;
    auth_ = loop_.auth;
    loop_.addSessionService();
    im_ = loop_.putChatService();
    QVERIFY(loop_.signInAndConnect());
    // Signing in does not wait for the session list, so the tests may start only once bob's
    // conversation is in it.
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_alice_bob")).has_value(), 10000);
  }

  void cleanup() {
    // The chat is closed and destroyed while the services it uses still run; only then is the
    // connection taken down.
    if (chat_ && !chat_->isClosed()) chat_->onClose();
    chat_.reset();
    loop_.stop();
    im_ = nullptr;
  }

  void aRevokeReachesTheServiceAndRemovesTheMessageHere() {
    chat::ChatController& c = openChat(QStringLiteral("s_alice_bob"));
    QVERIFY(
        finish(im_->sendMessage(QStringLiteral("take this back"), QStringLiteral("s_alice_bob"))));
    // The revoke is sent with the message's id, so it has to wait until the service has given one.
    QTRY_VERIFY_WITH_TIMEOUT(acknowledged(QStringLiteral("take this back")), 10000);
    // A copy, because the message itself is gone from the list after the revoke while its id and
    // text are still needed below.
    const im::MessageModel sent = *shown(QStringLiteral("take this back"));
    chat::ChatMessageActionUi ui;
    ui.confirm = [](QString, QString, QString, bool) -> core::Task<bool> { co_return true; };
    ToastCapture toasts;
    QVERIFY(finish(chat::ChatActionHandler::confirmRevoke(ui, c, sent), 10000));
    const Json requests = svc_->requests(QStringLiteral("/messages/delete"));
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0]["body"],
             (Json{{"session_id", "s_alice_bob"}, {"msg_id", sent.msgId.toStdString()}}));
    // No read of the chat begun before the revoke brings it back.
    QVERIFY2(!shown(QStringLiteral("take this back")),
             qPrintable(QStringLiteral("%1; %2 toasts; %3 history reads")
                            .arg(listed())
                            .arg(toasts.size())
                            .arg(svc_->requests(QStringLiteral("/messages/history")).size())));
    // The message has to leave the local database too, or the next time the chat is opened it
    // would be shown again.
    QVERIFY(storedMessage(sent.msgId).is_null());
    // The text of the revoked message is kept by the controller after the message is gone.
    QCOMPARE(c.revokedText(), QStringLiteral("take this back"));
    QCOMPARE(toasts.size(), 0);

    // Gone at the service: a second revoke is refused and says so.
    QVERIFY(finish(chat::ChatActionHandler::revokeMessage(c, sent.msgId), 10000));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0].value(1).toBool(), true);
  }

  void aForwardedCopyGoesOutPlainAndShowsInTheOpenChat() {
    chat::ChatController& c = openChat(QStringLiteral("s_alice_bob"));
    // A message from bob (1002) that mentions alice (1001) by id, with one unrelated key in
    // "extra" to show what a forward keeps.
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
    // Picks the conversation the message came from, so that the copy has to appear in the open
    // chat. Returning nothing would mean that no target was chosen.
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
    // The original was pushed by the service and not sent from here, so the only frame is the
    // copy.
    QCOMPARE(frames.size(), std::size_t(1));
    const Json& payload = frames[0]["frame"]["payload"];
    QCOMPARE(payload["content"], Json(copy.toStdString()));
    // The mention ids are dropped and the unrelated key stays, so the copy does not notify alice's
    // mention a second time.
    QCOMPARE(payload["extra"], (Json{{"k", "v"}}));
  }

  // Three of bob's messages selected and forwarded to carol's conversation: merged, carol's
  // conversation gets one message with the transcript; one by one, each text with "@" + digits
  // neutralised and without the original send's mentions, delegate origin and audit.
  void theSelectionForwardedMergedAndOneByOne() {
    chat::ChatController& c = openChat(QStringLiteral("s_alice_bob"));
    // The second text has an "@" followed by digits, the form in which a mention travels on the
    // wire. Sent on unchanged, it could be taken for a mention of that id.
    const char* const texts[] = {"first", "ping @4242 now", "third"};
    for (const char* text : texts) {
      const Json pushed{{"session_id", "s_alice_bob"},
                        {"session_type", 1},
                        {"sender_id", "1002"},
                        {"sender_type", 1},
                        {"msg_type", 1},
                        {"content", text},
                        {"extra",
                         {{"mention_user_ids", {"4242"}},
                          {"delegate_origin", "agent"},
                          {"audit", {{"enabled", true}, {"scope", "turn"}}},
                          {"k", "v"}}}};
      QVERIFY(svc_->request("POST", QStringLiteral("/_control/messages/push"),
                            Json{{"user_id", "1001"}, {"message", pushed}})
                  .ok());
      // Each message must be shown before the next is pushed, so that their order in the chat is
      // certain.
      QTRY_VERIFY_WITH_TIMEOUT(shown(QString::fromUtf8(text)).has_value(), 10000);
    }
    c.rebuildMessageView();
    QList<im::MessageModel> messages;
    for (const char* text : texts)
      messages << *shown(QString::fromUtf8(text));
    // Entering the mode already selects the message it is given, so two toggles make three. They
    // are selected as second, third, first, to show that the forward follows the order of the chat
    // and not that of the selection.
    c.enterSelectionMode(messages[1]);
    c.toggleSelected(messages[2]);
    c.toggleSelected(messages[0]);
    QCOMPARE(c.selectedCount(), 3);

    chat::ChatMessageActionUi ui;
    QStringList offered;
    ui.pickTarget = [&offered](QList<chat::ChatForwardTarget> targets)
        -> core::Task<std::optional<chat::ChatForwardTarget>> {
      for (const chat::ChatForwardTarget& t : targets)
        offered << t.sessionId;
      for (const chat::ChatForwardTarget& t : targets)
        if (t.sessionId == u"s_alice_carol") co_return t;
      co_return std::nullopt;
    };
    // Only frames for carol's conversation count, in the order they were received, so that a copy
    // sent to the wrong chat would be missed here and fail the checks on the number.
    const auto toCarol = [this] {
      QList<Json> out;
      for (const Json& f : svc_->receivedFrames(QStringLiteral("send_msg")))
        if (f["frame"]["payload"].value("session_id", "") == "s_alice_carol")
          out << f["frame"]["payload"];
      return out;
    };
    ToastCapture toasts;
    QVERIFY(
        finish(c.forwarding().forwardSelectedMessages(ui, chat::ChatForwardMode::merged), 10000));
    // The open conversation itself is among the targets, next to carol's.
    QCOMPARE(offered, (QStringList{"s_alice_bob", "s_alice_carol"}));
    QTRY_COMPARE_WITH_TIMEOUT(toCarol().size(), 1, 10000);
    // Formatted from the message's own time in the local time zone, so the expected text fits on
    // whatever machine the test runs.
    const auto when = [](const im::MessageModel& m) {
      return QDateTime::fromMSecsSinceEpoch(m.createdAt)
          .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    const QString transcript =
        QStringLiteral("[Chat history]\n\n1. Sender: bob\nTime: ") + when(messages[0]) +
        QStringLiteral("\nfirst\n\n---\n\n2. Sender: bob\nTime: ") + when(messages[1]) +
        QStringLiteral("\nping \uFF204242 now\n\n---\n\n3. Sender: bob\nTime: ") +
        when(messages[2]) + QStringLiteral("\nthird");
    QCOMPARE(QString::fromStdString(toCarol()[0].value("content", "")), transcript);
    // The merged message may go without "extra"; if it has one, the audit of the originals must
    // not be in it.
    QVERIFY(!toCarol()[0].contains("extra") || !toCarol()[0]["extra"].contains("audit"));
    QCOMPARE(toasts.size(), 1);
    // The toast counts the three selected messages, although only one was sent.
    QCOMPARE(toasts[0], (QVariantList{"queued 3", false}));
    // A finished forward ends the selection, which is why the next one is given the messages
    // directly.
    QVERIFY(!c.selectionMode());

    QVERIFY(finish(chat::ChatActionHandler::forwardMessages(false, ui, c, messages,
                                                            chat::ChatForwardMode::separate),
                   10000));
    // The frames add up over the test: one merged message and three single ones.
    QTRY_COMPARE_WITH_TIMEOUT(toCarol().size(), 4, 10000);
    QStringList contents;
    // Starts at 1 to skip the merged message.
    for (qsizetype i = 1; i < 4; ++i) {
      contents << QString::fromStdString(toCarol()[i].value("content", ""));
      // Of the four keys in the original "extra" only "k" is left; mention ids, delegate origin
      // and audit belong to the first send and are removed.
      QCOMPARE(toCarol()[i]["extra"], (Json{{"k", "v"}}));
    }
    // Sent one by one, the texts go out in chat order without a heading, sender or time, and only
    // the "@" before the digits is changed.
    QCOMPARE(contents, (QStringList{"first", QStringLiteral("ping \uFF204242 now"), "third"}));
  }
};

YORB_TEST(ChatMessageActionsDevServiceTest)
#include "ChatMessageActionsDevServiceTest.moc"
