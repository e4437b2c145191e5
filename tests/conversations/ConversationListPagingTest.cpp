// The conversation list against the local service's conversation pages: paging through them,
// the gate between page requests, the silence after 429, the refresh that waits for the open
// chat, and the fall-back to the chat service's session pages in local mode.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "conversations/ConversationListController.h"
#include "im/ImService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::conversations::ConversationListController;
using yorb::store::LocalDb;

namespace {

// alice: a pinned group, two sessions with peer 1002 (one muted), then 22 plain groups: 24
// conversations, two pages.
QByteArray seed() {
  // Only account 1001's sessions are replaced, and the rest of the default seed stays as it is, so
  // signing in works as in the other tests.
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  // Both private sessions share peer 1002 and must fold into one tile. p2 is newer (kT0 + 90
  // against kT0 + 50), so it becomes the latest session. Unread adds up to 2 + 3 = 5, while the
  // badge leaves out the muted 3 and shows 2.
  Json sessions = Json::array({Json{{"session_id", "p1"},
                                    {"type", "private"},
                                    {"peer_id", "1002"},
                                    {"peer_type", 1},
                                    {"updated_at", kT0 + 50},
                                    {"unread_count", 2}},
                               Json{{"session_id", "p2"},
                                    {"type", "private"},
                                    {"peer_id", "1002"},
                                    {"peer_type", 1},
                                    {"updated_at", kT0 + 90},
                                    {"unread_count", 3},
                                    {"is_muted", true}},
                               Json{{"session_id", "g_pin"},
                                    {"type", "group"},
                                    {"is_pinned", true},
                                    {"pinned_at", kT0},
                                    {"updated_at", kT0}}});
  // Each group is a second older than the one before, so g0 is the newest and g21 has to come last
  // on the second page.
  for (int i = 0; i < 22; ++i)
    sessions.push_back(Json{{"session_id", "g" + std::to_string(i)},
                            {"type", "group"},
                            {"updated_at", kT0 - 1000 * (i + 1)}});
  for (Json& account : doc["accounts"])
    if (account["id"] == "1001") account["sessions"] = sessions;
  return QByteArray::fromStdString(doc.dump());
}

// Wraps a list in the reply shape of a successful page, code 0 with the list, the more flag and
// the cursor under data. Tests use it to script a page that the seeded sessions would not produce.
Json conversationReply(const Json& list, bool hasMore, const char* cursor) {
  return Json{{"code", 0},
              {"data", {{"list", list}, {"has_more", hasMore}, {"next_cursor", cursor}}}};
}

} // namespace

// Every test gets its own harness and controller, and time moves only when a test advances the
// harness clock. Request counts therefore show exactly which calls passed the gate.
class ConversationListPagingTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // The controller is built from this harness's registry and chat service, so each teardown here
  // releases list_ before h_.
  std::unique_ptr<SessionHarness> h_;
  std::unique_ptr<ConversationListController> list_;
  // The controller reads this through the currentTab callback on each call, so a test changes tab
  // by assigning it. Paging on scroll is expected at 0 and not at 1.
  int tab_ = 0;

  // Tells only that the task ended, not that it succeeded: a next page answered with 429 still
  // returns true here. Tests check the request count and the paging state for the outcome.
  template <class T> bool run(yorb::core::Task<T> task) { return h_->settle(task); }
  int pageRequests() { return h_->requestCount(QStringLiteral("/sessions/conversations")); }
  // Requests of one more page of 40 local sessions.
  int sessionPageRequests() {
    // The page size in the query tells these requests apart from others to the same path, which
    // are not counted.
    int n = 0;
    for (const Json& r : h_->service.requests(QStringLiteral("/sessions/list")))
      n += r.value("query", "").find("limit=40") != std::string::npos;
    return n;
  }
  yorb::conversations::ConversationPaging& paging() { return list_->paging(); }

  // False covers both a request the gate held back and a reply that failed. Callers compare
  // pageRequests() when the difference matters.
  bool first() {
    auto task = list_->loadFirstConversationsPage();
    return h_->settle(task) && task.result().value_or(false);
  }

  void start(const QByteArray& seed) {
    h_ = std::make_unique<SessionHarness>(seed);
    QVERIFY(h_->ready());
    tab_ = 0;
    ConversationListController::Environment env;
    env.currentTab = [this] { return tab_; };
    list_ =
        std::make_unique<ConversationListController>(h_->chat.registry, h_->im(), std::move(env));
    // Comes last so that whatever the harness and the controller sent while starting is not
    // counted. Each test's counts and request indexes begin at zero.
    h_->clearRequests();
  }
  // Replaces the objects init() made with ones over other service sessions, closing the controller
  // first and then dropping the harness. The user database from init() stays in use.
  void restartWith(const Json& sessions) {
    list_->onClose();
    list_.reset();
    h_.reset();
    Json doc = Json::parse(DevService::defaultSeed().toStdString());
    for (Json& account : doc["accounts"])
      if (account["id"] == "1001") account["sessions"] = sessions;
    start(QByteArray::fromStdString(doc.dump()));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  // The user's database is renewed before the harness starts, so no session stored by an earlier
  // test can show up in the list.
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    start(seed());
  }
  // Leaves the user's database last, once the controller and the harness that work with it are
  // gone.
  void cleanup() {
    list_->onClose();
    list_.reset();
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void pagesThroughTheServicesConversations() {
    QVERIFY(first());
    QVERIFY(paging().serverPaging);
    QVERIFY(paging().hasMorePages);
    QCOMPARE(list_->items().size(), 20);
    QCOMPARE(list_->items().first()->key, QStringLiteral("session:g_pin"));
    QVERIFY(list_->items().first()->pinned);
    // The pinned group comes first although its time, kT0, is older than this tile's kT0 + 90: a
    // pin outranks activity.
    const auto peer = list_->items()[1];
    QCOMPARE(peer->key, QStringLiteral("private:1:1002"));
    QCOMPARE(peer->latest.sessionId, QStringLiteral("p2"));
    QCOMPARE(peer->unreadCount, 5);
    QCOMPARE(peer->badgeUnreadCount, 2);
    QVERIFY(peer->hasMutedUnread);
    QCOMPARE(peer->threadCount, 2);

    // Scrolled to the end at once: the gate holds the next page back for a second.
    QVERIFY(run(list_->loadMoreAtEnd()));
    // The call ends normally without sending anything, so a gated scroll is no error. The clock
    // has not moved since the first page.
    QCOMPARE(pageRequests(), 1);
    h_->clock().advance(ConversationListController::kPageGapMs);
    QVERIFY(run(list_->loadMoreAtEnd()));
    QCOMPARE(pageRequests(), 2);
    // The first page held 20 of the 24 tiles and the second adds the remaining 4, which also ends
    // the paging.
    QCOMPARE(list_->items().size(), 24);
    QCOMPARE(list_->items().last()->key, QStringLiteral("session:g21"));
    QVERIFY(!paging().hasMorePages);
    // Index 1 is the second page, since start() cleared the earlier requests. It must carry a
    // cursor, or it would ask for the first page again.
    const auto second = h_->service.requests(QStringLiteral("/sessions/conversations"))[1];
    QVERIFY2(second.value("query", "").find("cursor=o20") != std::string::npos,
             second.dump().c_str());

    // A first page again refreshes the head and keeps the older pages.
    h_->clock().advance(ConversationListController::kPageGapMs);
    QVERIFY(first());
    QCOMPARE(list_->items().size(), 24);
    // The flag follows the newest first-page reply, which again covers 20 of 24, even though the
    // older 4 are still listed. So there is a page left to ask for in the next step.
    QVERIFY(paging().hasMorePages);

    // Another tab is current: scrolling pages nothing.
    tab_ = 1;
    // Opens the gate first, so that only the tab can be what stops the request. The count stays at
    // 3: two first pages and one next page.
    h_->clock().advance(ConversationListController::kPageGapMs);
    QVERIFY(run(list_->loadMoreAtEnd()));
    QCOMPARE(pageRequests(), 3);
  }

  void aLocalUnreadOverrideWinsOverTheServicesCounts() {
    // Marked before the page is loaded, so the override has to survive the merge of the service's
    // counts. The group is not muted, so the badge shows the same 1.
    h_->im().markSessionUnread(QStringLiteral("g_pin")); // the service counts 0
    QVERIFY(first());
    const auto pinned = list_->items().first();
    QCOMPARE(pinned->key, QStringLiteral("session:g_pin"));
    QCOMPARE(pinned->unreadCount, 1);
    QCOMPARE(pinned->badgeUnreadCount, 1);
    QVERIFY(!pinned->hasMutedUnread);
  }

  void theGateSpacesPagesAndSilencesAfterRateLimit() {
    QVERIFY(first());
    QVERIFY(!first()); // within the second
    QCOMPARE(pageRequests(), 1);

    // A rate-limited next page keeps the mode but silences both kinds for 60 s.
    h_->clock().advance(ConversationListController::kPageGapMs);
    // The scripted reply serves one request: the later first() succeeds without scripting anything
    // new.
    QVERIFY(h_->answer(QStringLiteral("/sessions/conversations"), Json{{"msg", "slow"}}, 429));
    QVERIFY(run(list_->loadMoreConversations()));
    QCOMPARE(pageRequests(), 2);
    QVERIFY(paging().serverPaging);
    QVERIFY(!paging().pageLoading);
    // Stops one millisecond short of the deadline, where both a first and a next page must still
    // be refused. The single millisecond added below reaches it exactly, and a request at the
    // deadline is allowed.
    h_->clock().advance(ConversationListController::kRateLimitedPageGapMs - 1);
    QVERIFY(!first());
    QVERIFY(run(list_->loadMoreConversations()));
    QCOMPARE(pageRequests(), 2);
    h_->clock().advance(1);
    QVERIFY(first());
    QCOMPARE(pageRequests(), 3);

    // A rate-limited first page goes back to local mode.
    h_->clock().advance(ConversationListController::kPageGapMs);
    QVERIFY(h_->answer(QStringLiteral("/sessions/conversations"), Json{{"msg", "slow"}}, 429));
    QVERIFY(!first());
    // Unlike a next page, whose failure above kept server paging on, a failed first page switches
    // it off.
    QVERIFY(!paging().serverPaging);
    // The gate is an absolute time on the monotonic clock. The clock has not moved since the
    // reply, so the comparison can be exact.
    QCOMPARE(paging().nextPageAllowedAt,
             h_->clock().monotonicMs() + ConversationListController::kRateLimitedPageGapMs);
  }

  void aRepeatedKeyKeepsTheItemListed() {
    QVERIFY(first());
    h_->clock().advance(ConversationListController::kPageGapMs);
    // The first entry repeats a key from the first page but names another latest session, and the
    // second is new with a thread count of 0.
    const Json next = Json::array(
        {Json{{"group_key", "session:g_pin"}, {"latest_session_id", "elsewhere"}},
         Json{{"group_key", "session:new"}, {"latest_session_id", "new"}, {"thread_count", 0}}});
    QVERIFY(
        h_->answer(QStringLiteral("/sessions/conversations"), conversationReply(next, false, "")));
    QVERIFY(run(list_->loadMoreConversations()));
    int pins = 0;
    for (const auto& item : paging().pagedItems) {
      if (item->key == u"session:g_pin") {
        ++pins;
        // The item already listed wins over the repeated one, so its latest session is not
        // replaced by "elsewhere".
        QCOMPARE(item->latest.sessionId, QStringLiteral("g_pin"));
      }
      // A thread count of 0 is raised to 1, since a tile stands for at least one session.
      if (item->key == u"session:new") QCOMPARE(item->threadCount, 1);
    }
    QCOMPARE(pins, 1);
    // 20 items from the first page plus the one new key; the repeat adds nothing.
    QCOMPARE(paging().pagedItems.size(), 21);
  }

  void aFailedReplyIsNoPage() {
    // A single entry with a fractional unread count makes the whole page fail, rather than being
    // skipped or rounded.
    QVERIFY(h_->answer(QStringLiteral("/sessions/conversations"),
                       Json{{"code", 0},
                            {"data",
                             {{"list", Json::array({Json{{"group_key", "k"},
                                                         {"latest_session_id", "s"},
                                                         {"unread", 7.5}}})}}}}));
    LogCapture log;
    QVERIFY(!first());
    QCOMPARE(
        log.count(QStringLiteral(
            "Fetch conversations error: Conversation.unread expects integer number, got float")),
        1);
    QVERIFY(!paging().serverPaging);
    QCOMPARE(paging().nextPageAllowedAt, 0); // only 429 closes the gate
    // The status is 200 but the body carries no code 0, so this counts as a failure too. It is
    // logged as "failed" with the service's message, where the unreadable reply above was logged
    // as "error". The request goes out without advancing the clock because the gate is still open.
    QVERIFY(h_->answer(QStringLiteral("/sessions/conversations"), Json{{"msg", "boom"}}, 200));
    QVERIFY(!first());
    QCOMPARE(log.count(QStringLiteral("Fetch conversations failed: boom")), 1);
  }

  void aRefreshWaitsWhileTheOpenChatLoads() {
    // A tapped notification is reloading a chat.
    h_->im().state().sessions.sessionSyncCooldownUntilMs = h_->clock().monotonicMs() + 500;
    QVERIFY(h_->im().isSessionSyncBusy());
    // The refresh ends at once instead of waiting inside the task: it sends nothing, clears its
    // refreshing flag and leaves a retry on the clock.
    QVERIFY(run(list_->refreshAll()));
    QCOMPARE(pageRequests(), 0);
    QVERIFY(list_->isRefreshRetryPending());
    QVERIFY(!paging().refreshing);
    // The cooldown of 500 ms must outlast one retry interval but not two. The first retry finds
    // the chat still busy and schedules another, and the second one gets through.
    h_->clock().advance(ConversationListController::kRefreshRetryMs);
    QVERIFY(list_->isRefreshRetryPending()); // still busy: tried again later
    h_->clock().advance(ConversationListController::kRefreshRetryMs);
    // The retry is started by the clock, so the test holds no task to settle and has to poll for
    // the request and its reply.
    QTRY_COMPARE_WITH_TIMEOUT(pageRequests(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(paging().serverPaging, 5000);
    QVERIFY(!list_->isRefreshRetryPending());
    QTRY_VERIFY_WITH_TIMEOUT(!paging().refreshing, 5000);

    // The retry does nothing once another tab is current.
    h_->clock().advance(ConversationListController::kPageGapMs);
    // This cooldown is over by the time the retry fires, so the changed tab alone keeps it from
    // refreshing.
    h_->im().state().sessions.sessionSyncCooldownUntilMs = h_->clock().monotonicMs() + 100;
    QVERIFY(run(list_->refreshAll()));
    tab_ = 3;
    h_->clock().advance(ConversationListController::kRefreshRetryMs);
    QVERIFY(!list_->isRefreshRetryPending());
    // Gives a wrongly started request real time to reach the service before the count is compared.
    QTest::qWait(50);
    QCOMPARE(pageRequests(), 1);
  }

  // The rows sit on both sides of the limit: 15 tiles are too few and cost one extra page of
  // sessions, 20 cost none.
  void localModeBackfillsShortLists_data() {
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("sessionPages");
    QTest::newRow("15 tiles ask for more") << 15 << 1;
    QTest::newRow("20 tiles are enough") << 20 << 0;
  }
  void localModeBackfillsShortLists() {
    QFETCH(int, tiles);
    QFETCH(int, sessionPages);
    // The service knows these groups, so the tiles' member loads keep them.
    Json seeded = Json::array();
    QList<yorb::im::SessionModel> sessions;
    for (int i = 0; i < tiles; ++i) {
      yorb::im::SessionModel s;
      s.sessionId = QStringLiteral("local%1").arg(i);
      s.type = QStringLiteral("group");
      s.updatedAt = kT0 - i;
      sessions << s;
      seeded.push_back(Json{{"session_id", s.sessionId.toStdString()}, {"type", "group"}});
    }
    restartWith(seeded);
    // The sessions go straight into the chat service's list and reload() builds the tiles from
    // them, so the tile count is exact before the refresh starts.
    h_->im().sessionList().assign(sessions);
    list_->reload();
    QCOMPARE(list_->items().size(), tiles);
    // Set for both rows, so that the number of tiles alone decides whether another page is
    // requested.
    h_->im().state().sessions.sessionPagesHaveMore = true;
    // Synced a moment ago: the refresh's re-sync has nothing to do.
    h_->im().state().sessions.lastCompleteSessionSyncAt = h_->clock().monotonicMs();
    // The failed conversations request is what puts the refresh in local mode, where it falls back
    // to the chat service's session pages.
    QVERIFY(h_->answer(QStringLiteral("/sessions/conversations"), Json{{"msg", "down"}}, 503));
    QVERIFY(run(list_->refreshAll()));
    QCOMPARE(pageRequests(), 1);
    QVERIFY(!paging().serverPaging);
    QCOMPARE(sessionPageRequests(), sessionPages);
    QVERIFY(!paging().refreshing);
  }
};

YORB_TEST(ConversationListPagingTest)
#include "ConversationListPagingTest.moc"
