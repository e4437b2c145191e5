// Entering and leaving a session against the local service: the first window from the store,
// its reconcile and retries, the load delay, the window cache and its bound, the history fetch
// with its upsert. The chat service's timers run on a fake clock; store and HTTP are real.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/log/CrashReporter.h"
#include "im/messages/ImSessionWindow.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImSessionWindow;
using yorb::im::MessageModel;

namespace {

const QString kSid = QStringLiteral("s_alice_bob");

class RecordingReporter : public yorb::core::CrashReporter {
public:
  explicit RecordingReporter(std::shared_ptr<QStringList> seen) : seen_(std::move(seen)) {}
  void addBreadcrumb(const QString& category, const QString& message) override {
    *seen_ << category + QStringLiteral(": ") + message;
  }
  void captureMessage(const QString&, Level) override {}
  void captureException(const QString&, const QString&) override {}

private:
  std::shared_ptr<QStringList> seen_;
};

std::vector<Json> localMessages(int count, const std::string& session = "s_alice_bob") {
  std::vector<Json> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back(
        message(std::to_string(1000 + i), session, kT0 + i, "text " + std::to_string(i)));
  return rows;
}

// Ends when `gate` is given a name: a warm-up that holds the window back that long.
yorb::core::Task<void> heldUntilNamed(QObject* gate) {
  co_await yorb::core::awaitSignal(gate, &QObject::objectNameChanged);
}

QStringList idsOf(const yorb::im::MessageListModel& list) {
  QStringList ids;
  for (const MessageModel& m : list.items())
    ids << m.msgId;
  return ids;
}

} // namespace

class ImSessionWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<SessionHarness> h_;
  std::shared_ptr<QStringList> crumbs_;
  struct WarmUpCall {
    int texts;
    int limit;
    qsizetype shown;
  };
  std::shared_ptr<std::vector<WarmUpCall>> warmUps_;

  yorb::im::ImService& im() { return h_->im(); }
  ImSessionWindow& window() { return *im().part<ImSessionWindow>(); }
  yorb::im::MessageListModel& list() { return im().openMessages(); }
  Json historyRequests() { return h_->service.requests(QStringLiteral("/messages/history")); }
  // The history requests' before-ids, in order.
  QStringList befores() {
    QStringList out;
    for (const Json& r : historyRequests()) {
      const QUrlQuery q(QString::fromStdString(r.value("query", "")));
      out << q.queryItemValue(QStringLiteral("before_id"));
    }
    return out;
  }
  void addServiceMessages(const Json& messages) {
    QVERIFY(h_->service
                .request("POST", QStringLiteral("/_control/messages/add"),
                         Json{{"session_id", kSid.toStdString()}, {"messages", messages}})
                .ok());
  }
  // Enters and lets the post-frame callback run; the load itself then runs on the event loop.
  void enter(const QString& sid, qint64 delayMs = 0) {
    im()._enterSessionImpl(sid, delayMs);
    h_->clock().advance(0);
  }

  // Enters the session with its first window's warm-up held until `gate` is named "open"; the
  // warm-ups after it wait for `later` when given, else for `gate` too. Gives whether exactly
  // the first one has begun (within 10 s).
  bool enterHeldAtWarmUp(QObject* gate, QObject* later = nullptr) {
    auto warmUps = std::make_shared<int>(0);
    window().setWarmUp([gate, later, warmUps](QStringList, int) {
      return heldUntilNamed(++*warmUps == 1 || !later ? gate : later);
    });
    enter(kSid);
    QTest::qWaitFor([warmUps] { return *warmUps >= 1; }, 10000);
    return *warmUps == 1;
  }

  // The agent's reply 2001 ("The answer is 42.") streamed in one chunk and finished.
  bool streamAReply() {
    const Json reply{{"msg_id", "2001"},
                     {"session_id", kSid.toStdString()},
                     {"sender_id", "a_helper"},
                     {"sender_type", 2},
                     {"created_at", kT0 + 10}};
    Json chunk = reply;
    chunk["delta_content"] = "The answer";
    chunk["chunk_seq"] = 1;
    im().handleStreamChunk(chunk);
    Json end = reply;
    end["final_content"] = "The answer is 42.";
    return awaitDone(im().handleStreamFinish(end));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(dir_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
    crumbs_ = std::make_shared<QStringList>();
    yorb::core::CrashReporter::install(std::make_unique<RecordingReporter>(crumbs_));
    warmUps_ = std::make_shared<std::vector<WarmUpCall>>();
    window().setWarmUp([this, calls = warmUps_](QStringList texts, int limit) {
      calls->push_back({int(texts.size()), limit, list().size()});
      return yorb::core::Task<void>();
    });
  }
  void cleanup() {
    h_.reset();
    yorb::core::CrashReporter::install(nullptr);
  }

  void firstWindowShowsTheNewest120_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("hasMoreOlder");
    QTest::newRow("121 rows") << 121 << true;
    QTest::newRow("120 rows") << 120 << false;
  }
  void firstWindowShowsTheNewest120() {
    QFETCH(int, stored);
    QVERIFY(storeMessages(localMessages(stored)));
    enter(kSid);
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), 120, 10000);
    QCOMPARE(list().first().msgId, QString::number(1000 + stored - 119));
    QCOMPARE(list().last().msgId, QString::number(1000 + stored));
    QFETCH(bool, hasMoreOlder);
    QCOMPARE(im().hasMoreOlder(), hasMoreOlder);
    QVERIFY(!im().hasMoreNewer());
    QCOMPARE(im().state().messages.oldestBound->msgId, list().first().msgId);
    // Warm-up of 30 before the window is shown, of the 90 after the first 30 once it is.
    h_->clock().advance(0);
    QCOMPARE(warmUps_->size(), std::size_t(2));
    QCOMPARE((*warmUps_)[0].limit, 30);
    QCOMPARE((*warmUps_)[0].texts, 120);
    QCOMPARE((*warmUps_)[0].shown, qsizetype(0));
    QCOMPARE((*warmUps_)[1].limit, 80);
    QCOMPARE((*warmUps_)[1].texts, 90);
    // The reconcile asks the service for its newest page (the facade sends at most 100).
    QTRY_COMPARE_WITH_TIMEOUT(int(historyRequests().size()), 1, 10000);
    const QUrlQuery q(QString::fromStdString(historyRequests()[0].value("query", "")));
    QCOMPARE(q.queryItemValue("limit"), QStringLiteral("100"));
    QCOMPARE(q.queryItemValue("before_id"), QStringLiteral("0"));
  }

  void emptyStoreAndFailingServiceRetriesThreeTimes() {
    LogCapture log;
    QVERIFY(h_->answer(QStringLiteral("/messages/history"), Json{{"msg", "boom"}}, 500, 10));
    enter(kSid);
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const QString line =
          QStringLiteral("🔄 安排初始消息加载重试 第%1次 session=s_alice_bob").arg(attempt);
      QTRY_COMPARE_WITH_TIMEOUT(log.count(line), 1, 10000);
      h_->clock().advance(1999);
      QCOMPARE(int(historyRequests().size()), attempt);
      h_->clock().advance(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count(QStringLiteral("⚠️ 初始消息加载重试已达上限 "
                                 "(3/3)，放弃重试 session=s_alice_bob")),
        1, 10000);
    h_->clock().advance(10000);
    QTest::qWait(50);
    QCOMPARE(int(historyRequests().size()), 4);
    QVERIFY(list().isEmpty());
    QVERIFY(!im().hasMoreOlder());
  }

  void remoteFirstWindowFillsAnEmptyStore() {
    Json messages = Json::array();
    for (int i = 1; i <= 3; ++i)
      messages.push_back(Json{{"msg_id", std::to_string(i)},
                              {"sender_id", "1002"},
                              {"content", "remote"},
                              {"created_at", 1766300000 + i}}); // seconds
    addServiceMessages(messages);
    enter(kSid);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list()), (QStringList{"1", "2", "3"}), 10000);
    QCOMPARE(list().first().createdAt, qint64(1766300001000));
    QCOMPARE(list().first().sessionId, kSid);
    QVERIFY(!im().hasMoreOlder());
  }

  void cacheHitShowsAtOnceThenReloadsAndLoadDelayDropsAStaleLoad() {
    QVERIFY(storeMessages(localMessages(130)));
    QVERIFY(storeMessages({message("9001", "s_other", kT0, "other")}));
    enter(kSid);
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), 120, 10000);
    // A page older than the first window is not kept by the reload after a cache hit.
    auto older = im().requestOlderMessages();
    QVERIFY(awaitDone(older));
    QCOMPARE(list().size(), 130);

    // Leaving for another chat with a load delay; back within the delay, from the cache.
    enter(QStringLiteral("s_other"), 330);
    QVERIFY(window().hasCachedWindow(kSid));
    QVERIFY(list().isEmpty());
    im()._enterSessionImpl(kSid, 330);
    QCOMPARE(list().size(), 130); // shown at once, before any load
    QVERIFY(!window().hasCachedWindow(kSid));
    h_->clock().advance(0);
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), 120, 10000);
    QCOMPARE(list().last().msgId, QStringLiteral("1130"));
    h_->clock().advance(330);
    QCOMPARE(crumbs_->filter("msg_window: timer: session changed, skipping load").size(), 1);
    QVERIFY(crumbs_->filter("\"expected\":\"s_other\"").size() == 1);
  }

  void leavingSavesTheWindowAndOnlyTheOpenSessionIsLeft() {
    QVERIFY(storeMessages(localMessages(5)));
    enter(kSid);
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), 5, 10000);
    im()._leaveSessionImpl(QStringLiteral("s_other"));
    QCOMPARE(im().currentSessionId(), kSid);
    QCOMPARE(list().size(), 5);
    im().leaveCurrentSession();
    QVERIFY(im().currentSessionId().isEmpty());
    QVERIFY(list().isEmpty());
    QVERIFY(window().hasCachedWindow(kSid));
    QVERIFY(!im().state().messages.oldestBound);
    QCOMPARE(crumbs_->filter("leaveSession").size(), 2);
  }

  void windowCacheKeepsTheSessionsLeftMostRecently() {
    // Windows filled by hand: the cache only sees what is open when a session is left.
    for (int i = 0; i <= yorb::im::kWindowCacheSessions; ++i) {
      const QString sid = QStringLiteral("s_%1").arg(i);
      im()._enterSessionImpl(sid, 0);
      MessageModel m;
      m.msgId = QString::number(i + 1);
      m.sessionId = sid;
      m.createdAt = kT0 + i;
      im().upsertCurrentMessage(m);
    }
    im().leaveCurrentSession();
    QCOMPARE(window().cachedWindowCount(), yorb::im::kWindowCacheSessions);
    QVERIFY(!window().hasCachedWindow(QStringLiteral("s_0")));
    QVERIFY(window().hasCachedWindow(QStringLiteral("s_1")));
    QVERIFY(window().hasCachedWindow(QStringLiteral("s_40")));
    im().resetRuntimeState();
    QCOMPARE(window().cachedWindowCount(), 0);
  }

  void historyKeepsTheStoredDeliveryState() {
    QVERIFY(storeMessages({Json{{"msg_id", "7"},
                                {"session_id", "s_alice_bob"},
                                {"content", "draft"},
                                {"created_at", kT0},
                                {"status", "success"},
                                {"agent_delivery_status", "responded"},
                                {"local_seq", "c-7"},
                                {"inbox_seq", 42}}}));
    addServiceMessages(
        Json::array({Json{{"msg_id", "7"}, {"content", "final"}, {"created_at", kT0}}}));
    auto fetch = im().fetchRemoteHistory(40, kSid);
    const auto result = awaitTask(std::move(fetch));
    QVERIFY(result && *result);
    QCOMPARE(**result, (yorb::im::HistoryLoadResult{false, false}));
    const auto row = awaitTask(yorb::store::LocalDb::getMessageByMsgId(QStringLiteral("7")));
    QVERIFY(row && row->ok() && row->value());
    const Json stored = *row->value();
    QCOMPARE(stored["content"], Json("final"));
    QCOMPARE(stored["status"], Json("success"));
    QCOMPARE(stored["agent_delivery_status"], Json("responded"));
    QCOMPARE(stored["local_seq"], Json("c-7"));
    QCOMPARE(stored["inbox_seq"], Json(42));
  }

  void fetchFollowsPagesWithNothingStorable() {
    // Five pages of one revoked message each, then a storable one that is never asked for.
    Json messages = Json::array({Json{{"msg_id", "1"}, {"created_at", kT0 + 1}}});
    for (int i = 2; i <= 7; ++i)
      messages.push_back(
          Json{{"msg_id", std::to_string(i)}, {"is_revoked", true}, {"created_at", kT0 + i}});
    addServiceMessages(messages);
    auto fetch = im().fetchRemoteHistory(1, kSid);
    const auto result = awaitTask(std::move(fetch));
    QVERIFY(result && *result);
    QCOMPARE(**result, (yorb::im::HistoryLoadResult{true, false}));
    QCOMPARE(befores(), (QStringList{"0", "7", "6", "5", "4"}));
    QCOMPARE(storedMessageCount(kSid), 0);
  }

  // A revoke applied here while a read of the session was under way, which still holds the
  // message: the read leaves it out of the window and out of the store.
  void aReadBegunBeforeARevokeLeavesTheMessageOut_data() {
    QTest::addColumn<bool>("historyPage");
    QTest::newRow("first window read from the store") << false;
    QTest::newRow("history page read at the service") << true;
  }
  void aReadBegunBeforeARevokeLeavesTheMessageOut() {
    QFETCH(bool, historyPage);
    const QString revoked = QStringLiteral("1002");
    yorb::core::Task<std::optional<yorb::im::HistoryLoadResult>> fetch;
    QObject gate;
    if (historyPage) {
      // The service still holds it, as a page it read before the revoke reached it would.
      addServiceMessages(Json::array({message("1001", "s_alice_bob", kT0 + 1, "a"),
                                      message("1002", "s_alice_bob", kT0 + 2, "b"),
                                      message("1003", "s_alice_bob", kT0 + 3, "c")}));
      im()._enterSessionImpl(kSid, 0); // open, its own load never let run
      fetch = im().fetchRemoteHistory(40, kSid);
    } else {
      QVERIFY(storeMessages(localMessages(3)));
      // Read, and held before it is shown.
      QVERIFY(enterHeldAtWarmUp(&gate));
    }
    auto removal = im().applyRevokedMessage(QStringLiteral("deleteMessage(test)"), revoked, kSid);
    QVERIFY(awaitDone(removal));
    if (historyPage) {
      QVERIFY(awaitTask(fetch).has_value());
    } else {
      gate.setObjectName(QStringLiteral("open"));
      QTRY_COMPARE_WITH_TIMEOUT(window().loadsInFlight(), 0, 10000);
    }
    QCOMPARE(idsOf(list()), (QStringList{"1001", "1003"}));
    QCOMPARE(storedMessageCount(kSid), 2);
    const auto row = awaitTask(yorb::store::LocalDb::getMessageByMsgId(revoked));
    QVERIFY(row && row->ok() && !row->value());
  }

  // A first window shorter than the service's history (the service's first page holds at most
  // 100, or the store held only the newest few) still pages back into the older messages.
  void aShortFirstWindowStillPagesBack_data() {
    QTest::addColumn<int>("stored");
    QTest::newRow("nothing stored") << 0;
    QTest::newRow("only the newest five stored") << 5;
  }
  void aShortFirstWindowStillPagesBack() {
    QFETCH(int, stored);
    const std::vector<Json> history = localMessages(150);
    addServiceMessages(Json(history));
    if (stored > 0)
      QVERIFY(storeMessages(std::vector<Json>(history.end() - stored, history.end())));
    enter(kSid);
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), 100, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(im().hasMoreOlder(), 10000);
    QCOMPARE(list().first().msgId, QStringLiteral("1051"));
    QVERIFY(awaitDone(im().requestOlderMessages()));
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), 140, 10000);
    QCOMPARE(list().first().msgId, QStringLiteral("1011"));
    QCOMPARE(list().at(40).msgId, QStringLiteral("1051"));
  }

  // A chat entered with a load delay: the reconnect's refresh of its newest page lands first,
  // and the rows it shows stay while the delayed first window is read and warmed up, which then
  // takes their place in one step.
  void rowsShownBeforeTheDelayedFirstWindowStayWhileItIsRead() {
    Json messages = Json::array();
    for (int i = 1; i <= 5; ++i)
      messages.push_back(message(std::to_string(1000 + i), "s_alice_bob", kT0 + i, "text"));
    addServiceMessages(messages);
    const QStringList ids{"1001", "1002", "1003", "1004", "1005"};
    QObject gate;
    auto warmUps = std::make_shared<int>(0);
    window().setWarmUp([&gate, warmUps](QStringList, int) {
      ++*warmUps;
      return heldUntilNamed(&gate);
    });
    im()._enterSessionImpl(kSid, 330);
    h_->clock().advance(0);
    QVERIFY(awaitDone(im().refreshActiveSessionHistoryOnReconnect()));
    QCOMPARE(idsOf(list()), ids);
    h_->clock().advance(330);
    QCOMPARE(idsOf(list()), ids);
    QTRY_COMPARE_WITH_TIMEOUT(*warmUps, 1, 10000);
    QCOMPARE(idsOf(list()), ids);
    QCOMPARE(im().state().messages.oldestBound->msgId, QStringLiteral("1001"));
    gate.setObjectName(QStringLiteral("open"));
    QTRY_COMPARE_WITH_TIMEOUT(window().loadsInFlight(), 0, 10000);
    QCOMPARE(idsOf(list()), ids);
    QVERIFY(!im().hasMoreOlder());
  }

  // An agent's reply that streams and finishes while the first window is read and warmed up
  // stays in the window once it is shown, after the rows read before it.
  void aReplyFinishedWhileTheWindowIsReadStaysInIt() {
    QVERIFY(storeMessages(localMessages(3)));
    QObject gate;
    QVERIFY(enterHeldAtWarmUp(&gate));
    QVERIFY(streamAReply());
    gate.setObjectName(QStringLiteral("open"));
    QTRY_COMPARE_WITH_TIMEOUT(window().loadsInFlight(), 0, 10000);
    QCOMPARE(idsOf(list()), (QStringList{"1001", "1002", "1003", "2001"}));
    QCOMPARE(list().last().content, QStringLiteral("The answer is 42."));
    QCOMPARE(list().last().msgType, qint64(1));
  }

  // The first open of a chat with nothing stored: a reply that finishes while that empty read is
  // warmed up is shown at once, not only when the service's history has come.
  void aReplyFinishedWhileAnEmptyWindowIsReadStaysInIt() {
    QObject first;
    QObject later;
    QVERIFY(enterHeldAtWarmUp(&first, &later));
    QVERIFY(streamAReply());
    first.setObjectName(QStringLiteral("open"));
    // The service's window, read next, waits at its own warm-up.
    QTRY_COMPARE_WITH_TIMEOUT(window().loadsInFlight(), 0, 10000);
    QCOMPARE(idsOf(list()), QStringList{"2001"});
    QCOMPARE(list().last().content, QStringLiteral("The answer is 42."));
    later.setObjectName(QStringLiteral("open"));
  }
};

YORB_TEST(ImSessionWindowTest)
#include "ImSessionWindowTest.moc"
