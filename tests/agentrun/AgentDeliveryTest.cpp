// Delivery statuses of the user's messages to agents: the newest-wins gate with its bound, the
// grace before a "timeout", the store and open-list writes of one status and of a batch, the
// offline reminder, the end of the run a failed message triggered, and delivery errors of a
// delegate.
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agentrun/ImAgentDelivery.h"
#include "core/i18n/Translations.h"
#include "records/MessageModel.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::ImAgentDelivery;
using yorb::im::MessageModel;

namespace {

// Builds one status payload for session "s". Generation and revision default to 0, which the gate
// treats as not given, so tests that are not about ordering can leave them out.
Json status(const std::string& msg, const std::string& value, qint64 gen = 0, qint64 rev = 0) {
  return Json{{"trigger_msg_id", msg},
              {"status", value},
              {"session_id", "s"},
              {"dispatch_generation", gen},
              {"revision", rev}};
}

QString storedStatus(const QString& msgId) {
  const auto out = awaitTask(yorb::store::LocalDb::getMessageByMsgId(msgId));
  if (!out || !out->ok() || !out->value()) return QStringLiteral("<none>");
  const Json& value = (*out->value())["agent_delivery_status"];
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// Each test starts with messages u1, u2 and u3 of session "s", present both in the database and in
// the open list. A status must normally reach both places, so the tests read it back through
// storedStatus and listedStatus.
class AgentDeliveryTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Built anew for each test. Its clock is a fake one, so the grace period passes only when a test
  // advances it.
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  ImAgentDelivery& delivery() { return *im().part<ImAgentDelivery>(); }
  QString listedStatus(const QString& msgId) {
    const qsizetype row = im().openMessages().indexOfMsgId(msgId);
    return row < 0 ? QStringLiteral("<none>")
                   : im().openMessages().at(row).agentDeliveryStatus.value_or(QString());
  }
  void apply(const Json& payload) { QVERIFY(awaitDone(im().handleAgentDeliveryStatus(payload))); }
  void applyBatch(const Json& payload) {
    QVERIFY(awaitDone(im().handleAgentDeliveryStatusBatch(payload)));
  }
  // Marks session "s" as running on behalf of the given message. An empty trigger stands for a run
  // that names no message.
  void runFor(const std::string& trigger) {
    im().applyAgentOutputStatus(Json{
        {"session_id", "s"}, {"state", "running"}, {"run_id", "r"}, {"trigger_msg_id", trigger}});
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // Fixes the reminder's text, so that the toast can be compared word for word.
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_agent_offline_reminder"), QStringLiteral("Agent offline")}});
    // A new database for each test keeps statuses stored by one test out of the next.
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    std::vector<Json> rows;
    for (const char* id : {"u1", "u2", "u3"}) {
      Json row = message(id, "s", kT0, "to the agent");
      row["sender_id"] = "1001";
      rows.push_back(row);
    }
    QVERIFY(storeMessages(rows));
    // Makes "s" the open session and puts the stored rows into its list, so that list and database
    // start out equal.
    im().state().messages.currentSessionId = QStringLiteral("s");
    for (const Json& row : rows)
      im().upsertCurrentMessage(*MessageModel::fromMap(row));
  }
  void cleanup() {
    // The harness goes first, while the user's database is still open, and only then is the user
    // switched away.
    h_.reset();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
    yorb::i18n::setTranslationTable({});
  }

  // Each row gives the generation and revision of a first status, those of a second one, and
  // whether the second may replace the first. Generations are compared before revisions.
  void theGateKeepsTheNewestStatus_data() {
    QTest::addColumn<qint64>("storedGen");
    QTest::addColumn<qint64>("storedRev");
    QTest::addColumn<qint64>("gen");
    QTest::addColumn<qint64>("rev");
    QTest::addColumn<bool>("accepted");
    // An equal revision is a repeat, not news, so it is turned away.
    QTest::newRow("same revision again")
        << qint64(2) << qint64(5) << qint64(2) << qint64(5) << false;
    // Within one generation a revision of 0, on either side, cannot be ordered, and the incoming
    // status is let through.
    QTest::newRow("revision 0 incoming")
        << qint64(2) << qint64(5) << qint64(2) << qint64(0) << true;
    QTest::newRow("revision 0 stored") << qint64(2) << qint64(0) << qint64(2) << qint64(5) << true;
    // Once generation 3 is known, a status without a generation loses, even though its revision 9
    // is above 1.
    QTest::newRow("no generation after one")
        << qint64(3) << qint64(1) << qint64(0) << qint64(9) << false;
    // A higher generation wins although its revision drops from 9 to 1.
    QTest::newRow("newer generation") << qint64(3) << qint64(9) << qint64(4) << qint64(1) << true;
  }
  void theGateKeepsTheNewestStatus() {
    QFETCH(qint64, storedGen);
    QFETCH(qint64, storedRev);
    QFETCH(qint64, gen);
    QFETCH(qint64, rev);
    QFETCH(bool, accepted);
    // The two statuses carry different words, so the word found in the database tells which
    // payload got through.
    apply(status("u1", "received", storedGen, storedRev));
    apply(status("u1", "responded", gen, rev));
    QCOMPARE(storedStatus(QStringLiteral("u1")),
             accepted ? QStringLiteral("responded") : QStringLiteral("received"));
    // Holds for refused statuses too: the list must not show a status that the database turned
    // down.
    QCOMPARE(listedStatus(QStringLiteral("u1")), storedStatus(QStringLiteral("u1")));
  }

  // The gate remembers at most kMaxGateKeys messages. "first" plus that many further keys is one
  // too many, so the oldest is dropped and "0" stays.
  void theGateForgetsTheOldestKeys() {
    QVERIFY(delivery().acceptDispatchGeneration("first", status("first", "queued", 5, 5)));
    // The key is the first argument, not the id in the payload: all these payloads name "x", yet
    // each call fills a place of its own.
    for (int i = 0; i < ImAgentDelivery::kMaxGateKeys; ++i)
      delivery().acceptDispatchGeneration(QString::number(i), status("x", "queued", 1, 1));
    QVERIFY(!delivery().hasGate(QStringLiteral("first")));
    QVERIFY(delivery().hasGate(QStringLiteral("0")));
    // Forgotten: a stale status of it passes again.
    QVERIFY(delivery().acceptDispatchGeneration("first", status("first", "queued", 1, 1)));
    // Taking "first" in again fills the gate past its bound once more, and now "0" is the oldest
    // and has to go.
    QVERIFY(!delivery().hasGate(QStringLiteral("0")));
  }

  // Covers the three fates of a timeout: stored at once without a run, stored after the grace
  // period when its run stays quiet, and dropped when the run reports again.
  void aTimeoutWaitsForTheRunItBelongsTo() {
    // No run: stored at once.
    apply(status("u1", "timeout"));
    QCOMPARE(storedStatus(QStringLiteral("u1")), QStringLiteral("timeout"));

    // The run of this message: 20 s later.
    runFor("u2");
    // Capturing starts before the status arrives, so the count at the end covers the whole wait.
    LogCapture log;
    apply(status("u2", "timeout"));
    QCOMPARE(storedStatus(QStringLiteral("u2")), QString());
    // One millisecond short of the 20000 ms grace: the list must still show no status.
    h_->clock->advance(19999);
    QCOMPARE(listedStatus(QStringLiteral("u2")), QString());
    h_->clock->advance(1);
    // The clock is fake but the database write is not, so the stored value is polled for up to 5
    // real seconds.
    QTRY_COMPARE_WITH_TIMEOUT(storedStatus(QStringLiteral("u2")), QStringLiteral("timeout"), 5000);
    QCOMPARE(log.count(QStringLiteral(
                 "⏰ agent_delivery_status timeout applied after grace period msg_id=u2 session=s")),
             1);
    // A timed-out message ends the run it triggered.
    QVERIFY(!im().agentOutputState(QStringLiteral("s")));

    // An active run status meanwhile cancels it.
    runFor("u3");
    // Starts a new wait for u3, which the running status below, naming the same trigger, must
    // cancel.
    apply(status("u3", "timeout"));
    im().applyAgentOutputStatus(Json{{"session_id", "s"},
                                     {"state", "running"},
                                     {"run_id", "r"},
                                     {"trigger_msg_id", "u3"},
                                     {"revision", 2}});
    // The whole grace period passes, and the cancelled timeout must not be stored.
    h_->clock->advance(20000);
    QCOMPARE(storedStatus(QStringLiteral("u3")), QString());
  }

  // Here the run sends no further status, but a reply in the session is still streaming when the
  // grace period ends. That alone shows that the agent is at work, so the timeout is thrown away.
  void aTimeoutWhileTheAgentAnswersIsDiscarded() {
    MessageModel reply;
    reply.msgId = QStringLiteral("r1");
    reply.sessionId = QStringLiteral("s");
    reply.senderType = 2;
    reply.msgType = 4;
    reply.createdAt = kT0 + 1;
    im().upsertCurrentMessage(reply);
    // Membership in this set is what marks the reply as still being written.
    im().state().messages.streamingMessageIds.insert(QStringLiteral("r1"));
    runFor("u1");
    apply(status("u1", "timeout"));
    h_->clock->advance(20000);
    QCOMPARE(storedStatus(QStringLiteral("u1")), QString());
    // The discarded timeout must also leave the waiting list, not just go unstored.
    QVERIFY(im().state().messages.deferredDeliveryTimeouts.isEmpty());
  }

  // The same failure, with the same code and scope, is treated differently by its route. Sent
  // alone it gets the detailed status and a reminder; as a batch element it is stored as plain
  // "failed" without one.
  void anUnavailableChannel() {
    ToastCapture toasts;
    Json single = status("u1", "failed");
    single["code"] = "agent_api_channel_unavailable";
    single["scope"] = "direct";
    apply(single);
    QCOMPARE(storedStatus(QStringLiteral("u1")), QStringLiteral("failed:channel_unavailable"));
    QCOMPARE(listedStatus(QStringLiteral("u1")), QStringLiteral("failed:channel_unavailable"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("Agent offline"), true}));

    Json element = status("u2", "failed");
    element["code"] = "agent_api_channel_unavailable";
    element["scope"] = "direct";
    applyBatch(Json{{"items", {element}}});
    QCOMPARE(storedStatus(QStringLiteral("u2")), QStringLiteral("failed"));
    // Still 1, the toast of the single status: the batch added none.
    QCOMPARE(toasts.size(), 1);
  }

  // A failed u1 ends the session's run if the run was triggered by u1 or names no trigger. A run
  // triggered by u2 goes on. Single and batch statuses follow the same rule.
  void aFailureEndsOnlyTheRunItTriggered_data() {
    QTest::addColumn<std::string>("trigger");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("ended");
    QTest::newRow("this message") << std::string("u1") << false << true;
    QTest::newRow("no trigger named") << std::string("") << false << true;
    QTest::newRow("another message") << std::string("u2") << false << false;
    QTest::newRow("this message, in a batch") << std::string("u1") << true << true;
    QTest::newRow("another message, in a batch") << std::string("u2") << true << false;
  }
  void aFailureEndsOnlyTheRunItTriggered() {
    QFETCH(std::string, trigger);
    QFETCH(bool, batch);
    QFETCH(bool, ended);
    runFor(trigger);
    if (batch)
      applyBatch(Json{{"items", {status("u1", "failed")}}});
    else
      apply(status("u1", "failed"));
    // The session has no output state once its run has ended, hence the negation.
    QCOMPARE(!im().agentOutputState(QStringLiteral("s")), ended);
  }

  // Malformed batches must pass without any effect, and bad elements must not stop the good ones
  // beside them.
  void aBatchStoresTheLastStatusOfEachMessage() {
    int changes = 0;
    QObject::connect(&im().openMessages(), &QAbstractItemModel::dataChanged,
                     [&changes] { ++changes; });
    // An empty list, a string in place of the list and a missing list: none may touch the open
    // messages.
    applyBatch(Json{{"items", Json::array()}});
    applyBatch(Json{{"items", "u1"}});
    applyBatch(Json::object());
    QCOMPARE(changes, 0);
    // The number, the element without a message id and the one without a status are passed over.
    // u1 occurs twice, and its later "streaming" wins over "queued".
    applyBatch(Json{{"items",
                     {status("u1", "queued"), 7, status("u2", "received"),
                      status("u1", "streaming"), status("", "queued"), status("u3", "")}}});
    QCOMPARE(storedStatus(QStringLiteral("u1")), QStringLiteral("streaming"));
    QCOMPARE(storedStatus(QStringLiteral("u2")), QStringLiteral("received"));
    QCOMPARE(storedStatus(QStringLiteral("u3")), QString());
    QCOMPARE(listedStatus(QStringLiteral("u1")), QStringLiteral("streaming"));
  }

  void aDelegatesChannelError() {
    const Json error{
        {"session_id", "s"}, {"scope", "delegate"}, {"code", "agent_api_channel_unavailable"}};
    // With no delegate known for the session, the error must not create an entry.
    im().handleAgentDeliveryError(error);
    QVERIFY(im().delegateStates().isEmpty());
    yorb::im::ImDelegateStates states;
    states.insert(QStringLiteral("s"), yorb::im::ImDelegateEntry{QStringLiteral("a1")});
    im().state().delegateStates = states;
    ToastCapture toasts;
    // With an entry present, the same error is recorded on it, and no toast is shown.
    im().handleAgentDeliveryError(error);
    QVERIFY(im().delegateStates().value(QStringLiteral("s")).channelUnavailable);
    QCOMPARE(im().delegateStates().value(QStringLiteral("s")).lastErrorCode,
             QStringLiteral("agent_api_channel_unavailable"));
    QCOMPARE(toasts.size(), 0);
    // The "direct" scope is what brings up the reminder; the delegate error before it raised none.
    im().handleAgentDeliveryError(
        Json{{"session_id", "s"}, {"scope", "direct"}, {"code", "agent_api_channel_unavailable"}});
    QCOMPARE(toasts.size(), 1);
  }
};

YORB_TEST(AgentDeliveryTest)
#include "AgentDeliveryTest.moc"
