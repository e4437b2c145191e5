// The outbox against the local service stand-in: a real AuthService signed in over REST, the chat
// socket on loopback, the chat service's timers on a fake clock. Messages written offline go out
// after the next authentication, a rejection fails its message, an application that ends between
// a send and its acknowledgement loses nothing, shows nothing twice and makes the service store
// nothing twice, a send while the socket authenticates waits for it, and a message the store cannot
// keep (a full disk) is failed, told and never sent until the user retries it.
#include "FullDiskVfs.h"
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImService;
using yorb::store::LocalDb;

namespace {

Json storedByLocalSeq(const QString& clientMsgId) {
  const auto out = awaitTask(LocalDb::getMessageByLocalSeq(clientMsgId));
  if (!out || !out->ok() || !out->value()) return Json::object(); // none: no row
  return *out->value();
}

Json storedByMsgId(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return Json::object(); // none: no row
  return *out->value();
}

} // namespace

class ImOutboxDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  // Owned here, so that a test can end it as an application that is killed would.
  std::unique_ptr<ImService> im_;

  void startChatService() {
    im_ = std::make_unique<ImService>(chat_.chatEnvironment());
    // As at the start of the application: the endpoint and the signed-in user's state.
    QVERIFY(awaitDone(im_->init()));
  }
  [[nodiscard]] bool connectChat() {
    im_->reconnectIfConfigured();
    QElapsedTimer waited;
    waited.start();
    while (!im_->isAuthenticated() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!im_->isAuthenticated()) return false;
    // The steps after the authentication (the resend from the store among them) have run.
    waited.restart();
    while ((svc_->receivedFrames(QStringLiteral("delegate_list")).size() <= delegateLists_ ||
            im_->state().resendFromStoreInFlight) &&
           waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    delegateLists_ = svc_->receivedFrames(QStringLiteral("delegate_list")).size();
    QTest::qWait(100);
    return !im_->state().resendFromStoreInFlight;
  }
  std::size_t delegateLists_ = 0;
  // The client ids of the send_msg frames the service received, in order.
  QStringList receivedSends() const {
    QStringList out;
    for (const Json& entry : svc_->receivedFrames(QStringLiteral("send_msg")))
      out << QString::fromStdString(entry["frame"]["payload"].value("client_msg_id", ""));
    return out;
  }
  // What the service stored of alice's sends: client id -> server id.
  QHash<QString, QString> storedOnService() const {
    QHash<QString, QString> out;
    const auto reply = svc_->request("GET", QStringLiteral("/_control/messages/sent?user_id=1001"));
    const Json data = reply.data();
    if (!data.is_object()) return out;
    for (const Json& m : data.value("messages", Json::array()))
      out.insert(QString::fromStdString(m.value("client_msg_id", "")),
                 QString::fromStdString(m.value("msg_id", "")));
    return out;
  }
  void script(const Json& body) {
    QCOMPARE(svc_->request("POST", QStringLiteral("/_control/messages/send_script"), body).status,
             200);
  }
  // Sends to bob and gives the stub's client id (read by content: an answer may have come).
  QString sendOne(const QString& content) {
    if (!awaitDone(im_->sendMessage(content, QStringLiteral("s_alice_bob")))) return {};
    auto read = [content](yorb::store::SqliteDatabase& db) {
      yorb::store::SqliteStatement st =
          db.prepare("SELECT local_seq FROM messages WHERE content = ? AND local_seq IS NOT NULL");
      st.bind(1, content);
      return st.step() ? st.columnQString(0) : QString();
    };
    const auto out = awaitTask(LocalDb::withDatabase(QStringLiteral("clientIdOf(test)"), read));
    return out && out->ok() && out->value() ? *out->value() : QString();
  }

  int rowsWithContent(const QString& content) const {
    auto count = [content](yorb::store::SqliteDatabase& db) {
      yorb::store::SqliteStatement st =
          db.prepare("SELECT COUNT(*) FROM messages WHERE content = ?");
      st.bind(1, content);
      return st.step() ? int(st.columnInt(0)) : -1;
    };
    const auto out =
        awaitTask(LocalDb::withDatabase(QStringLiteral("rowsWithContent(test)"), count));
    return out && out->ok() && out->value() ? *out->value() : -1;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    delegateLists_ = 0;
    chat_.addSessionService();
    QVERIFY(chat_.signIn());
    // Every test starts from an empty store: each run of the stand-in numbers messages afresh.
    const auto emptied = awaitTask(LocalDb::recreateSchema());
    QVERIFY(emptied && emptied->ok());
    startChatService();
  }

  void cleanup() {
    im_.reset();
    chat_.stop();
  }

  void messagesWrittenOfflineGoOutInOrderAfterTheNextAuthentication() {
    const QString first = sendOne(QStringLiteral("written offline, first"));
    clock_->advance(5);
    const QString second = sendOne(QStringLiteral("written offline, second"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(receivedSends().isEmpty());
    QCOMPARE(storedByLocalSeq(first).value("status", ""), std::string("sending"));

    QVERIFY(connectChat());
    QTRY_COMPARE_WITH_TIMEOUT(storedOnService().size(), 2, 10000);
    QCOMPARE(receivedSends(), (QStringList{first, second}));
    const QHash<QString, QString> onService = storedOnService();
    for (const QString& id : {first, second}) {
      const QString serverId = onService.value(id);
      QTRY_COMPARE_WITH_TIMEOUT(storedByMsgId(serverId).value("status", ""), std::string("success"),
                                10000);
      QVERIFY(storedByLocalSeq(id).empty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(awaitTask(LocalDb::getPendingOutboundRows())->value().size(),
                              std::size_t(0), 10000);
  }

  void aRejectedSendFailsWithTheReason() {
    QVERIFY(connectChat());
    script(Json{{"mode", "nack"}, {"count", 1}, {"nack_msg", "send too fast"}});
    ToastCapture toasts;
    const QString id = sendOne(QStringLiteral("too quick"));
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(storedByLocalSeq(id).value("status", ""), std::string("failed"),
                              10000);
    // The toast follows the stored failure.
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 5000);
    QCOMPARE(toasts[0][0].toString(), yorb::i18n::tr(u"chat_send_too_fast"));
    QVERIFY(storedOnService().isEmpty());

    // The user's resend goes out under a new client id and is acknowledged.
    QVERIFY(awaitDone(im_->resendMessage(id)));
    QTRY_COMPARE_WITH_TIMEOUT(storedOnService().size(), 1, 10000);
    const QString fresh = storedOnService().keys().first();
    QVERIFY(fresh != id);
    QTRY_COMPARE_WITH_TIMEOUT(storedByMsgId(storedOnService().value(fresh)).value("content", ""),
                              std::string("too quick"), 10000);
    QVERIFY(storedByLocalSeq(id).empty());
  }

  void anApplicationKilledBeforeTheAckLosesNothingAndSendsNothingTwice() {
    QVERIFY(connectChat());
    // The service stores the message, but its ack never reaches this run of the application.
    script(Json{{"mode", "drop_ack"}, {"count", 1}});
    const QString id = sendOne(QStringLiteral("in flight"));
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(receivedSends(), QStringList{id}, 10000);
    QCOMPARE(storedOnService().size(), 1);
    im_.reset();
    QCOMPARE(storedByLocalSeq(id).value("status", Json()), Json("sending"));

    startChatService();
    QVERIFY(connectChat());
    const QString serverId = storedOnService().value(id);
    QVERIFY(!serverId.isEmpty());
    // A pulled copy may be stored first, without a status (a null, not a text).
    QTRY_COMPARE_WITH_TIMEOUT(storedByMsgId(serverId).value("status", Json()), Json("success"),
                              10000);
    QVERIFY(storedByLocalSeq(id).empty());
    // Sent again once, under the same client id; the service still holds one message.
    QCOMPARE(receivedSends(), (QStringList{id, id}));
    QCOMPARE(storedOnService().size(), 1);
  }

  void aPulledCopyAfterARestartReplacesItsPendingStub() {
    QVERIFY(connectChat());
    script(Json{{"mode", "drop_ack"}, {"count", 1}});
    const QString content = QStringLiteral("in flight, then pulled");
    const QString id = sendOne(content);
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(receivedSends(), QStringList{id}, 10000);
    im_.reset();

    // The resend after the restart is answered only once the pulled copy is stored.
    QVERIFY(svc_->holdSocketCommand(QStringLiteral("send_msg")));
    startChatService();
    QVERIFY(connectChat());
    const QString serverId = storedOnService().value(id);
    QVERIFY(!serverId.isEmpty());
    QVERIFY(awaitDone(im_->pullSync()));
    QTRY_VERIFY_WITH_TIMEOUT(!storedByMsgId(serverId).empty(), 10000);
    QVERIFY(storedByLocalSeq(id).empty());
    QCOMPARE(rowsWithContent(content), 1);

    // The pulled copy carries no status; the acknowledgement tells it was delivered.
    QVERIFY(svc_->holdSocketCommand(QStringLiteral("send_msg"), false));
    QTRY_COMPARE_WITH_TIMEOUT(storedByMsgId(serverId).value("status", Json()), Json("success"),
                              10000);
    QCOMPARE(rowsWithContent(content), 1);
    QCOMPARE(storedOnService().size(), 1);
  }

  void aSendDuringTheHandshakeWaitsForItsAck() {
    QVERIFY(svc_->holdSocketCommand(QStringLiteral("auth")));
    im_->reconnectIfConfigured();
    QTRY_COMPARE_WITH_TIMEOUT(svc_->receivedFrames(QStringLiteral("auth")).size(), std::size_t(1),
                              10000);
    QVERIFY(im_->isConnected() && !im_->isAuthenticated());

    const QString id = sendOne(QStringLiteral("typed while authenticating"));
    QVERIFY(!id.isEmpty());
    QVERIFY(im_->isConnected());

    QVERIFY(svc_->holdSocketCommand(QStringLiteral("auth"), false));
    QTRY_COMPARE_WITH_TIMEOUT(storedOnService().size(), 1, 10000);
    // Delivered on the socket whose handshake it waited for.
    const Json auths = svc_->receivedFrames(QStringLiteral("auth"));
    QCOMPARE(auths.size(), std::size_t(1));
    const Json sends = svc_->receivedFrames(QStringLiteral("send_msg"));
    QVERIFY(!sends.empty());
    for (const Json& sent : sends)
      QCOMPARE(sent["connection"], auths[0]["connection"]);
    QCOMPARE(receivedSends().first(), id);
  }

  // The acknowledgement never comes; the user leaves the chat and comes back, so its window is
  // read from the store, and then the service's copy of the message arrives: in the history page
  // of the window's reconcile, or in the pull that the acknowledgement's timeout asks for. The
  // copy takes its pending stub's place, in the open list and in the store.
  void aLateServiceCopyTakesThePlaceOfItsStub_data() {
    QTest::addColumn<bool>("byHistory");
    QTest::newRow("history page") << true;
    QTest::newRow("pull after the ack timeout") << false;
  }
  void aLateServiceCopyTakesThePlaceOfItsStub() {
    QFETCH(bool, byHistory);
    const QString sid = QStringLiteral("s_alice_bob");
    QVERIFY(connectChat());
    const auto historyReads = [this] {
      return svc_->requests(QStringLiteral("/messages/history")).size();
    };
    im_->_enterSessionImpl(sid);
    QVERIFY(chat_.runUntil([&] { return historyReads() == 1; }));

    script(Json{{"mode", "drop_ack"}, {"count", 1}});
    const QString content = QStringLiteral("acknowledged too late");
    const QString id = sendOne(content);
    QVERIFY(!id.isEmpty());
    QVERIFY(chat_.runUntil([&] { return storedOnService().contains(id); }));
    const QString serverId = storedOnService().value(id);
    const yorb::im::MessageListModel& list = im_->openMessages();
    const auto shown = [&] {
      int n = 0;
      for (const yorb::im::MessageModel& m : list.items())
        n += m.content == content ? 1 : 0;
      return n;
    };
    QCOMPARE(shown(), 1);

    im_->leaveCurrentSession();
    // Without the history page, only the pull can bring the copy.
    if (!byHistory)
      QVERIFY(svc_->failNext(QStringLiteral("/messages/history"), Json{{"status", 500}}));
    im_->_enterSessionImpl(sid);
    QVERIFY(chat_.runUntil([&] { return historyReads() == 2; }));
    if (!byHistory) {
      // The window was read from the store before its history was asked for; the copy waits
      // for the pull.
      QVERIFY(list.indexOfMsgId(serverId) < 0);
      clock_->advance(yorb::im::kSendAckTimeoutMs + 1);
    }
    QVERIFY(chat_.runUntil([&] { return list.indexOfMsgId(serverId) >= 0; }));
    QTRY_COMPARE_WITH_TIMEOUT(rowsWithContent(content), 1, 10000);
    QCOMPARE(shown(), 1);
    QVERIFY(storedByLocalSeq(id).empty());
    QCOMPARE(storedByMsgId(serverId).value("content", ""), content.toStdString());
    // Nothing is sent again for it: the service holds it once.
    clock_->advance(yorb::im::kSendAckTimeoutMs + 1);
    QTest::qWait(100);
    QCOMPARE(shown(), 1);
    QCOMPARE(storedOnService().size(), 1);
  }

  // Offline with a full disk, ten sends: none is stored, so none may look sent or pending. Each is
  // failed in the open chat with the reason told, none goes out when the socket and the space come
  // back, and the user's retry stores and sends one.
  void sendsTheStoreCannotKeepAreFailedAndNeverGoOutUnasked() {
    FullDiskVfs disk;
    awaitTask(LocalDb::switchUser(std::nullopt)); // the file opens again, through the full disk
    awaitTask(LocalDb::switchUser(QStringLiteral("1001")));
    im_->state().messages.currentSessionId = QStringLiteral("s_alice_bob");
    im_->subscribeMessageChangeBus();
    ToastCapture toasts;
    FullDiskVfs::full = true;
    for (int i = 0; i < 10; ++i) {
      const auto stored =
          awaitTask(im_->sendMessage(QStringLiteral("offline %1").arg(i), "s_alice_bob"));
      QCOMPARE(stored, std::optional<bool>(false));
    }
    const auto& list = im_->openMessages();
    QCOMPARE(list.size(), qsizetype(10));
    for (qsizetype i = 0; i < list.size(); ++i)
      QCOMPARE(list.at(i).status, std::optional<QString>("failed"));
    QCOMPARE(toasts.size(), 10);
    QCOMPARE(toasts[0][0].toString(), yorb::i18n::tr(u"chat_send_not_stored_disk_full"));

    FullDiskVfs::full = false;
    QVERIFY(connectChat());
    QTest::qWait(200);
    QVERIFY(receivedSends().isEmpty());
    QCOMPARE(rowsWithContent(QStringLiteral("offline 0")), 0);

    const QString failed = list.at(0).clientMsgId.value_or(QString());
    const QString content = list.at(0).content;
    QVERIFY(awaitDone(im_->resendMessage(failed)));
    QTRY_COMPARE_WITH_TIMEOUT(storedOnService().size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rowsWithContent(content), 1, 10000);
    QCOMPARE(list.size(), qsizetype(10));
    QCOMPARE(list.indexOfClientMsgId(failed), qsizetype(-1));
  }
};

YORB_TEST(ImOutboxDevServiceTest)
#include "ImOutboxDevServiceTest.moc"
