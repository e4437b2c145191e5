// The outbox over a scripted socket on a fake clock: the stub and its frame, the acknowledgement
// and its time, the time-out streak, rejections, the user's resend, delivery retries and the
// resends after an authentication.
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/OutboxRules.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::MessageModel;
using yorb::im::SendMessageOptions;
using yorb::store::LocalDb;

// The data tables below have Json and optional-list columns, and QTest::addColumn and QFETCH carry
// each cell through a QVariant, which takes only types declared to Qt's meta-type system.
Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// Reads a row by its client id. A read that gave no answer, a read that failed and a missing row
// all become an empty object, so .empty() does not tell them apart and value(key, fallback) then
// yields the fallback.
Json storedByLocalSeq(const QString& clientMsgId) {
  const auto out = awaitTask(LocalDb::getMessageByLocalSeq(clientMsgId));
  if (!out || !out->ok() || !out->value()) return Json::object(); // none: no row
  return *out->value();
}

// Reads a row by its msg_id. A pending stub is found here as "temp_" plus its client id; after the
// acknowledgement the same message is found under the service's id.
Json storedByMsgId(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return Json::object(); // none: no row
  return *out->value();
}

// A stored stub of this device in session "s".
Json stubRow(const std::string& clientId, qint64 createdAt, const std::string& status,
             const std::string& content = "hi") {
  // The two ids must agree: client id "old-1" gives msg_id "temp_old-1" and local_seq "old-1", the
  // same form that sendMessage stores.
  return Json{{"msg_id", "temp_" + clientId},
              {"session_id", "s"},
              {"sender_id", "me"},
              {"sender_type", 1},
              {"msg_type", 1},
              {"content", content},
              {"created_at", createdAt},
              {"status", status},
              {"local_seq", clientId}};
}

} // namespace

// Each test starts with an authenticated scripted socket, an empty user database and a clock that
// moves only on advance(). Tests send through ImService, read the frames from the harness record,
// answer them with deliver(), and then compare the store, the open list and the log. Timer steps
// are driven by the clock, but store work finishes in real time, hence the QTRY waits after an
// advance.
class ImOutboxTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Built anew in init() and destroyed in cleanup(). im() and channel() dereference it, so neither
  // may be used outside that span.
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  // Plays a frame from the service and lets the main lane settle before it returns, so the checks
  // that follow can read the frame's effects directly. The result tells whether it settled; wrap
  // the call in QVERIFY.
  bool deliver(const char* cmd, const Json& payload) {
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", 1}, {"payload", payload}});
    return h_->settleMainLane();
  }
  std::vector<Json> sends() { return h_->record().sent("send_msg"); }
  // Makes the session current by writing the state directly, then subscribes to the change bus.
  // Tests that look at the open list call this first; cleanup() ends the subscription.
  void openSession(const QString& id) {
    im().state().messages.currentSessionId = id;
    im().subscribeMessageChangeBus();
  }
  // Sends through the facade and gives the new stub's client id.
  QString send(const QString& content, const QString& session = QStringLiteral("s"),
               SendMessageOptions options = {}) {
    // The client id is read from the newest frame, so the count is compared first: with no new
    // frame, back() would give an earlier send's id or read an empty vector. Offline sends
    // therefore give an empty string here, and the offline tests call sendMessage themselves.
    const std::size_t before = sends().size();
    if (!awaitDone(im().sendMessage(content, session, std::move(options)))) return {};
    if (sends().size() == before) return {};
    return QString::fromStdString(sends().back()["payload"].value("client_msg_id", ""));
  }
  // Gives null when the id is not in the open list. The pointer leads into the list itself, so
  // look the message up again after anything that may change the list.
  const MessageModel* listed(const QString& clientId) {
    const qsizetype at = im().openMessages().indexOfClientMsgId(clientId);
    return at < 0 ? nullptr : &im().openMessages().at(at);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // The rejection test installs its own texts; emptying the table here keeps them from reaching
    // the tests that run after it.
    yorb::i18n::setTranslationTable({});
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    h_->auth->token = QStringLiteral("token-1");
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    // A known starting cursor: the acknowledgement test delivers inbox_seq 15 and expects the
    // cursor to move from 10 to 15.
    im().state().inbox.inboxSeqCursor = 10;
    im().state().inbox.inboxCursorLoaded = true;
    // The session type decides whether mentions are sent. The frame test relies on "g" being a
    // group and "s" being private.
    im().state().sessions.knownSessionTypes.insert(QStringLiteral("g"), QStringLiteral("group"));
    im().state().sessions.knownSessionTypes.insert(QStringLiteral("s"), QStringLiteral("private"));
  }
  void cleanup() {
    // The subscription is cancelled first because im() needs the harness, which the next line
    // destroys. The user's database is left last, when no service is there to use it.
    im().cancelMessageChangeSubscription();
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void theFrameCarriesMentionsAndRecipientsAsTheSessionAllows_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("content");
    QTest::addColumn<Json>("extra");
    QTest::addColumn<std::optional<QStringList>>("visibleTo");
    QTest::addColumn<Json>("payload"); // the keys beyond the four always sent
    // The list comes first, with "30" turned into a number: 7, 30. The text then offers 12, 7 and
    // 12, of which only the first 12 is new, so the result is 7, 30, 12.
    QTest::newRow("group mentions, list first")
        << "g"
        << "@12 look @7 and @12" << Json{{"mention_user_ids", {7, "30"}}}
        << std::optional<QStringList>() << Json{{"extra", {{"mention_user_ids", {7, 30, 12}}}}};
    // Nothing here is a mention: "a@b" has no id after the sign, and 0 and "x" are not valid ids.
    // The empty list is left out altogether, while the unrelated key "k" stays.
    QTest::newRow("group without mentions drops the key")
        << "g"
        << "a@b @0" << Json{{"mention_user_ids", {0, "x"}}, {"k", 1}}
        << std::optional<QStringList>() << Json{{"extra", {{"k", 1}}}};
    // With the mentions removed, extra has nothing left, so the frame carries no "extra" key at
    // all rather than an empty object.
    QTest::newRow("private session sends no mentions")
        << "s"
        << "@5 hi" << Json{{"mention_user_ids", {5}}} << std::optional<QStringList>()
        << Json::object();
    // " 12 " is trimmed to "12", "abc" and "0" are dropped, and the second "12" is a duplicate.
    // The ids stay strings and keep their order.
    QTest::newRow("visible-to trimmed, checked, once")
        << "s"
        << "x" << Json(nullptr)
        << std::optional<QStringList>({QStringLiteral(" 12 "), QStringLiteral("abc"),
                                       QStringLiteral("12"), QStringLiteral("0"),
                                       QStringLiteral("7")})
        << Json{{"visible_to", {"12", "7"}}};
    // "0x1F" is accepted as a positive number but sent as it was written, not as 31; "-3" is
    // dropped.
    QTest::newRow("hexadecimal ids count")
        << "s"
        << "x" << Json(nullptr)
        << std::optional<QStringList>({QStringLiteral("0x1F"), QStringLiteral("-3")})
        << Json{{"visible_to", {"0x1F"}}};
  }
  void theFrameCarriesMentionsAndRecipientsAsTheSessionAllows() {
    QFETCH(QString, session);
    QFETCH(QString, content);
    QFETCH(Json, extra);
    QFETCH(std::optional<QStringList>, visibleTo);
    QFETCH(Json, payload);
    SendMessageOptions options;
    // A null cell means that the sender gave no extra, which is not the same as giving an empty
    // object.
    if (!extra.is_null()) options.extra = extra;
    options.visibleTo = visibleTo;
    QVERIFY(!send(content, session, options).isEmpty());
    Json sent = sends().back()["payload"];
    QCOMPARE(sent.value("msg_type", 0), 1);
    QCOMPARE(QString::fromStdString(sent.value("content", "")), content);
    // The four common keys are taken out so that the rest can be compared as a whole; a key that
    // the row does not expect then fails the test.
    for (const char* key : {"session_id", "client_msg_id", "msg_type", "content"})
      sent.erase(key);
    QCOMPARE(sent, payload);
  }

  void aStubIsStoredShownAndSentBeforeAnyAnswer() {
    openSession(QStringLiteral("s"));
    SendMessageOptions options;
    options.quotedMessageId = QStringLiteral("77");
    // The session id is trimmed to "s", but the spaces in the content belong to the user's text
    // and must survive in the row, the frame and the session's last message.
    const QString id = send(QStringLiteral(" hello "), QStringLiteral(" s "), options);
    QCOMPARE(id.size(), 36);
    const Json row = storedByLocalSeq(id);
    QCOMPARE(QString::fromStdString(row.value("msg_id", "")), QStringLiteral("temp_") + id);
    QCOMPARE(row.value("status", ""), std::string("sending"));
    QCOMPARE(row.value("content", ""), std::string(" hello "));
    QCOMPARE(row.value("sender_id", ""), std::string("me"));
    QCOMPARE(row.value("session_id", ""), std::string("s"));
    QCOMPARE(row.value("quoted_message_id", ""), std::string("77"));
    // An exact comparison works because the fake clock has not moved since the send; the same
    // holds for the frame's seq below.
    QCOMPARE(row.value("created_at", qint64(0)), h_->clock->nowMs());
    const MessageModel* shown = listed(id);
    QVERIFY(shown);
    QCOMPARE(shown->status, std::optional<QString>(QStringLiteral("sending")));
    QCOMPARE(im().findSession(QStringLiteral("s"))->lastMessage, QStringLiteral(" hello "));
    QCOMPARE(sends().back()["payload"].value("quoted_message_id", ""), std::string("77"));
    QCOMPARE(sends().back()["seq"], Json(h_->clock->nowMs()));
    QVERIFY(im().hasSendAckTimer(id));
    // An empty session id does nothing at all.
    QVERIFY(awaitDone(im().sendMessage(QStringLiteral("x"), QStringLiteral("  "))));
    // The blank id is trimmed to nothing: the call still completes, but the count stays at the one
    // frame from the first send.
    QCOMPARE(sends().size(), std::size_t(1));
  }

  void offlineTheStubWaitsAndAReconnectIsScheduled() {
    // Automatic reconnecting is off only while the channel closes, so that the single
    // "Reconnecting" line counted below comes from the send and not from the close.
    h_->connection().autoReconnect = false;
    im().closeChannel();
    h_->connection().autoReconnect = true;
    LogCapture log;
    QVERIFY(awaitDone(im().sendMessage(QStringLiteral("later"), QStringLiteral("s"))));
    QCOMPARE(sends().size(), std::size_t(0));
    QCOMPARE(log.count(QStringLiteral("🔄 Reconnecting in ")), 1);
    const auto pending = awaitTask(LocalDb::getPendingOutboundRows());
    // The message is not lost for want of a socket: its row counts as pending, which is what the
    // resend after an authentication looks for.
    QCOMPARE(pending->value().size(), std::size_t(1));
  }

  void anAcknowledgementSettlesTheStub_data() {
    QTest::addColumn<Json>("createdAt");
    QTest::addColumn<bool>("copyStored");
    QTest::addColumn<qint64>("expectedTime"); // -1: the stub's own time
    // A time in seconds is scaled to milliseconds. The exact match with kT0 needs kT0 to be a
    // whole number of seconds, since the division drops any remainder.
    QTest::newRow("time in seconds") << Json(kT0 / 1000) << false << kT0;
    // A created_at of 0 counts as no time, so the row keeps the time the stub was given at
    // sending.
    QTest::newRow("no time") << Json(0) << false << qint64(-1);
    QTest::newRow("the service's copy came first") << Json(kT0) << true << kT0;
  }
  void anAcknowledgementSettlesTheStub() {
    QFETCH(Json, createdAt);
    QFETCH(bool, copyStored);
    QFETCH(qint64, expectedTime);
    openSession(QStringLiteral("s"));
    const QString id = send(QStringLiteral("hi"));
    const qint64 stubTime = storedByLocalSeq(id).value("created_at", qint64(0));
    // Stores the service's copy under id 900 before the acknowledgement names that id. Settling
    // the stub must then end in one row, not in a second row or a clash on the id.
    if (copyStored) {
      Json copy = message("900", "s", kT0, "hi");
      copy["sender_id"] = "1001";
      QVERIFY(storeMessages({copy}));
    }
    QVERIFY(deliver("send_ack", Json{{"client_msg_id", id.toStdString()},
                                     {"msg_id", "900"},
                                     {"inbox_seq", 15},
                                     {"created_at", createdAt}}));
    QVERIFY(storedByLocalSeq(id).empty());
    const Json row = storedByMsgId(QStringLiteral("900"));
    QCOMPARE(row.value("created_at", qint64(0)), expectedTime < 0 ? stubTime : expectedTime);
    // Where the copy was stored first, only its time and the row count are checked in the store;
    // the open list must show "success" in every case.
    if (!copyStored) {
      QCOMPARE(row.value("status", ""), std::string("success"));
      QCOMPARE(row.value("inbox_seq", 0), 15);
    }
    QCOMPARE(storedMessageCount(QStringLiteral("s")), 1);
    QCOMPARE(im().openMessages().size(), 1);
    const MessageModel& shown = im().openMessages().at(0);
    QCOMPARE(shown.msgId, QStringLiteral("900"));
    QCOMPARE(shown.status, std::optional<QString>(QStringLiteral("success")));
    QCOMPARE(shown.createdAt, expectedTime < 0 ? stubTime : expectedTime);
    QCOMPARE(im().inboxSeqCursor(), qint64(15));
    QVERIFY(!im().hasSendAckTimer(id));
  }

  void unansweredSendsPullThenReconnect_data() {
    QTest::addColumn<bool>("ackBetween");
    QTest::newRow("two time-outs in a row") << false;
    QTest::newRow("an ack in between") << true;
  }
  // Timeline from the send: at 15000 ms the first time-out, by 17000 the pull, by 20000 the second
  // time-out. Two in a row close the socket for a reconnect. In the other case a second message is
  // sent and acknowledged at 17000, which ends the streak, so the second time-out counts as a
  // first.
  void unansweredSendsPullThenReconnect() {
    QFETCH(bool, ackBetween);
    LogCapture log;
    const QString first = send(QStringLiteral("one"));
    const int pulls = int(h_->record().sent("pull_sync").size());
    h_->clock->advance(15000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("⚠️ send_ack timeout client_msg_id=") +
                                        first + ", keep pending"),
                              1, 5000);
    // The timer is started again only after the time-out's work has run in real time. Advancing
    // the clock before that would move it past a timer that does not exist yet.
    QTRY_VERIFY_WITH_TIMEOUT(im().hasSendAckTimer(first), 5000);
    h_->clock->advance(2000);
    QTRY_COMPARE_WITH_TIMEOUT(int(h_->record().sent("pull_sync").size()), pulls + 1, 5000);
    if (ackBetween) {
      const QString other = send(QStringLiteral("two"));
      QVERIFY(deliver("send_ack", Json{{"client_msg_id", other.toStdString()}, {"msg_id", "901"}}));
    }
    h_->clock->advance(3000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("⚠️ send_ack timeout client_msg_id=") +
                                        first + ", keep pending"),
                              2, 5000);
    const int reconnects = log.count(QStringLiteral("⚠️ repeated send_ack timeout, reconnect "
                                                    "websocket"));
    QCOMPARE(reconnects, ackBetween ? 0 : 1);
    QCOMPARE(h_->record().closed, !ackBetween);
    // Time-outs alone do not fail an ordinary message; it stays "sending" with or without the
    // reconnect.
    QCOMPARE(storedByLocalSeq(first).value("status", ""), std::string("sending"));
  }

  void aDelegateSendThatTimesOutFails() {
    const QString id = send(QStringLiteral("one"));
    // Starts the timer again for the same id, now marked as a delegate send. The clock has not
    // moved, so it is still due after 15000 ms.
    im().startSendAckTimer(id, true);
    h_->clock->advance(15000);
    QTRY_COMPARE_WITH_TIMEOUT(storedByLocalSeq(id).value("status", ""),
                              std::string("failed_delegate"), 5000);
    // A delegate send's time-out fails that message but does not add to the streak that leads to a
    // reconnect.
    QCOMPARE(im().state().consecutiveSendAckTimeouts, 0);
  }

  void aRejectionFailsTheMessageAndSaysWhy_data() {
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("storedStatus");
    QTest::addColumn<QString>("toast"); // empty: none
    QTest::addColumn<QString>("status");
    QTest::newRow("too fast") << "send too fast"
                              << "sending"
                              << "Sending too fast."
                              << "failed";
    // The reason is trimmed before it is matched, so the padding does not turn it into an unknown
    // text.
    QTest::newRow("too large, trimmed") << " message too large "
                                        << "sending"
                                        << "Too long."
                                        << "failed";
    QTest::newRow("group muted") << "group is muted"
                                 << "sending"
                                 << "All members are muted in this group."
                                 << "failed";
    // A reason that matches no known text is shown to the user as it came, only trimmed.
    QTest::newRow("unknown text as is") << " odd "
                                        << "sending"
                                        << "odd"
                                        << "failed";
    // Without a reason the message still fails, but there is nothing to tell, so no toast appears.
    QTest::newRow("no text") << ""
                             << "sending"
                             << ""
                             << "failed";
    // The stored status picks the failure: "sending" becomes "failed" and "sending_delegate"
    // becomes "failed_delegate".
    QTest::newRow("delegate send") << "send too fast"
                                   << "sending_delegate"
                                   << "Sending too fast."
                                   << "failed_delegate";
  }
  void aRejectionFailsTheMessageAndSaysWhy() {
    QFETCH(QString, msg);
    QFETCH(QString, storedStatus);
    QFETCH(QString, toast);
    QFETCH(QString, status);
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_send_blocked_all_members_muted"),
          QStringLiteral("All members are muted in this group.")},
         {QStringLiteral("chat_send_too_fast"), QStringLiteral("Sending too fast.")},
         {QStringLiteral("chat_send_rejected_too_large"), QStringLiteral("Too long.")}});
    openSession(QStringLiteral("s"));
    const QString id = send(QStringLiteral("hi"));
    // send() leaves the row at "sending", so the delegate case changes the status in the store
    // before the rejection arrives.
    if (storedStatus != u"sending") {
      const auto mark = awaitTask(LocalDb::updateMessageStatusByLocalSeq(id, storedStatus));
      QVERIFY(mark && mark->ok());
    }
    ToastCapture toasts;
    LogCapture log;
    const Json nack{
        {"client_msg_id", id.toStdString()}, {"code", 40029}, {"msg", msg.toStdString()}};
    QVERIFY(deliver("send_nack", nack));
    QCOMPARE(QString::fromStdString(storedByLocalSeq(id).value("status", "")), status);
    QCOMPARE(listed(id)->status, std::optional<QString>(status));
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QCOMPARE(log.count(QStringLiteral("❌ send_nack: client_msg_id=") + id + " code=40029 msg="), 1);
    QVERIFY(!im().hasSendAckTimer(id));
    // A second one finds nothing pending.
    QVERIFY(deliver("send_nack", nack));
    // The first rejection has already given the row a final status, so the repeat is only logged
    // with that status: the row is not failed again and no second toast appears.
    QCOMPARE(log.count(QStringLiteral("ℹ️ ignore stale send_nack: client_msg_id=") + id +
                       " effective_status=" + status),
             1);
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
  }

  void theUsersResendMakesANewStubAtTheSameTime() {
    openSession(QStringLiteral("s"));
    // The failed stub is put straight into the store, without a send in this run, as it would be
    // found after a restart.
    QVERIFY(storeMessages({stubRow("old-1", kT0, "failed")}));
    const std::size_t before = sends().size();
    QVERIFY(awaitDone(im().resendMessage(QStringLiteral("old-1"))));
    QCOMPARE(sends().size(), before + 1);
    const QString fresh =
        QString::fromStdString(sends().back()["payload"].value("client_msg_id", ""));
    QCOMPARE(fresh.size(), 36);
    QVERIFY(storedByLocalSeq(QStringLiteral("old-1")).empty());
    const Json row = storedByLocalSeq(fresh);
    QCOMPARE(QString::fromStdString(row.value("msg_id", "")), QStringLiteral("temp_") + fresh);
    QCOMPARE(row.value("status", ""), std::string("sending"));
    // The new stub takes over the old one's time, so the message does not move to the end of the
    // chat when it is sent again.
    QCOMPARE(row.value("created_at", qint64(0)), kT0);
    // One row means that the new stub replaced the old one instead of joining it.
    QCOMPARE(storedMessageCount(QStringLiteral("s")), 1);
    QVERIFY(im().hasSendAckTimer(fresh));
    QVERIFY(im().openMessages().indexOfMsgId(QStringLiteral("temp_") + fresh) >= 0);

    // A delegate send is not sent again: it ends failed.
    QVERIFY(storeMessages({stubRow("old-2", kT0 + 1, "sending_delegate")}));
    QVERIFY(awaitDone(im().resendMessage(QStringLiteral("old-2"))));
    // The frame count has not changed since the first resend, so the delegate message did not go
    // out.
    QCOMPARE(sends().size(), before + 1);
    QCOMPARE(storedByLocalSeq(QStringLiteral("old-2")).value("status", ""),
             std::string("failed_delegate"));
  }

  void aResendKeepsTheOldRowWhenTheNewOneCannotBeStored() {
    // The row "taken" already holds the msg_id that the replacement will ask for, which makes its
    // insert fail.
    QVERIFY(storeMessages({stubRow("old-3", kT0, "failed"), message("taken", "s", kT0, "x")}));
    Json copy = stubRow("new-3", kT0, "sending");
    copy["msg_id"] = "taken"; // the insert fails on the stored id
    const auto out = awaitTask(LocalDb::replaceMessageByLocalSeq(QStringLiteral("old-3"), copy));
    // The task must finish and report an error; a wait that ran out does not count as the expected
    // failure.
    QVERIFY(out && !out->ok());
    // Replacing is all or nothing: when the insert fails, the old row must still be there, or the
    // user's message would be lost.
    QCOMPARE(storedByLocalSeq(QStringLiteral("old-3")).value("status", ""), std::string("failed"));
    QVERIFY(storedByLocalSeq(QStringLiteral("new-3")).empty());
  }

  void aFailedDeliveryToAnAgentIsRetried_data() {
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<bool>("retried");
    QTest::newRow("channel unavailable") << "failed:channel_unavailable" << true;
    // The status is trimmed before it is compared, so a padded "timeout" still allows a retry.
    QTest::newRow("timed out, padded") << " timeout " << true;
    QTest::newRow("queued") << "queued" << false;
  }
  void aFailedDeliveryToAnAgentIsRetried() {
    QFETCH(QString, delivery);
    QFETCH(bool, retried);
    openSession(QStringLiteral("s"));
    Json row = message("950", "s", kT0, "to the agent");
    row["agent_delivery_status"] = delivery.toStdString();
    QVERIFY(storeMessages({row}));
    im().upsertCurrentMessage(*MessageModel::fromMap(row));
    // With no client id, the message is found by its service id. It is already stored there, so a
    // retry_msg frame names it and no new stub is made.
    QVERIFY(awaitDone(im().resendMessage(std::nullopt, QStringLiteral("950"))));
    const auto frames = h_->record().sent("retry_msg");
    QCOMPARE(frames.size(), std::size_t(retried ? 1 : 0));
    if (!retried) return;
    QCOMPARE(frames[0]["payload"], (Json{{"session_id", "s"}, {"msg_id", "950"}}));

    ToastCapture toasts;
    // A code other than 0 with a blank text falls back to the general error, so the user never
    // sees an empty toast.
    QVERIFY(deliver("retry_msg_ack", Json{{"msg_id", "950"}, {"code", 1}, {"msg", " "}}));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), yorb::i18n::tr(u"common_error"));
    // The padded id must still match 950. Code 0 sets the delivery status back to "queued", in the
    // store and in the open list alike.
    QVERIFY(deliver("retry_msg_ack", Json{{"msg_id", " 950 "}, {"code", 0}}));
    QCOMPARE(storedByMsgId(QStringLiteral("950")).value("agent_delivery_status", ""),
             std::string("queued"));
    const qsizetype at = im().openMessages().indexOfMsgId(QStringLiteral("950"));
    QCOMPARE(im().openMessages().at(at).agentDeliveryStatus,
             std::optional<QString>(QStringLiteral("queued")));
  }

  // Covers both sources of the resend: the open list, which holds the two offline sends, and the
  // store, which holds those two and 250 older stubs. A message present in both must go out once.
  void afterAnAuthenticationEveryPendingMessageGoesOutOnce() {
    openSession(QStringLiteral("s"));
    std::vector<Json> rows;
    for (int i = 0; i < 250; ++i)
      rows.push_back(stubRow("c-" + std::to_string(1000 + i), kT0 - 1000 + 250 - i, "sending"));
    rows.push_back(stubRow("c-done", kT0 - 5, "failed"));
    QVERIFY(storeMessages(std::move(rows)));
    im().closeChannel();
    // Two sends while offline with the session open: in the list and in the store.
    const QString a = [&] {
      // sendMessage is called directly because send() needs a frame to read the id from, and
      // offline there is none. The id is taken from the end of the open list instead.
      awaitDone(im().sendMessage(QStringLiteral("first"), QStringLiteral("s")));
      return im().openMessages().last().clientMsgId.value_or(QString());
    }();
    h_->clock->advance(1); // so that the second is the newest
    // This flag in extra marks the message as a delegate send, which is failed after the
    // authentication instead of being sent again.
    Json delegated{{"delegate_origin", true}};
    SendMessageOptions viaDelegate;
    viaDelegate.extra = delegated;
    awaitDone(im().sendMessage(QStringLiteral("second"), QStringLiteral("s"), viaDelegate));
    const QString b = im().openMessages().last().clientMsgId.value_or(QString());
    QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);

    QVERIFY(h_->connectAndAuthenticate());
    QTRY_VERIFY_WITH_TIMEOUT(!im().state().resendFromStoreInFlight && sends().size() >= 200, 10000);
    // The wait above ends as soon as 200 frames are out; this pause gives surplus or repeated
    // frames time to show up before the counting.
    QTest::qWait(50);
    QStringList ids;
    for (const Json& f : sends())
      ids << QString::fromStdString(f["payload"].value("client_msg_id", ""));
    QCOMPARE(ids.count(a), 1);
    QCOMPARE(ids.count(b), 0);
    // A set drops duplicates, so equal sizes prove that no client id was sent twice.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    QVERIFY(!ids.contains(QStringLiteral("c-done")));
    // The in-memory one first, then the 200 oldest stored ones, oldest first.
    QCOMPARE(ids.size(), 1 + 200);
    QCOMPARE(ids.first(), a);
    // Times fall as the ids rise: c-1000 is at kT0 - 750 and c-1249 at kT0 - 999. Oldest first
    // therefore starts at c-1249, and 200 rows reach down to c-1050, which leaves c-1000 out.
    // Sorting by id would give the opposite order.
    QCOMPARE(ids.at(1), QStringLiteral("c-1249"));
    QVERIFY(!ids.contains(QStringLiteral("c-1000")));
    QCOMPARE(storedByLocalSeq(b).value("status", ""), std::string("failed_delegate"));
    QVERIFY(!h_->record().sent("delegate_list").empty());
    QVERIFY(!h_->record().sent("delegate_list")[0].contains("seq"));
  }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below,
// after the full definition.
YORB_TEST(ImOutboxTest)
#include "ImOutboxTest.moc"
