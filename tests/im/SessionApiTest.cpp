// The session REST client against the local service: one list page, all pages, the change read,
// and the detail read through its caches and serial queue on the test's clock.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "im/sessions/SessionApi.h"

#include <QTcpServer>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::SessionApi;
using yorb::im::SessionDetailResult;
using yorb::im::SessionListPage;
using yorb::im::SessionService;

namespace {

// The prefix keeps ids distinct between pages (p0_0, p1_0), and each session is one millisecond
// newer than the one before it.
Json sessionsNamed(const std::string& prefix, int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(wireSession(prefix + std::to_string(i), 1766300000000 + i));
  return list;
}

// A port nothing listens on: requests there get no response at all.
quint16 deadPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  // Read before close(), because a closed server reports port 0. Listening without a port number
  // makes the system choose a free one.
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

} // namespace

// Replies come from a real local HTTP service, while pauses, cache ages and cool-downs run on the
// harness clock. Tests therefore wait on the event loop for replies and advance the clock for
// everything timed.
class SessionApiTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SessionHarness> h_;

  // A new object per call is enough, since the detail answers and the queue are reached through
  // the shared session service.
  SessionApi api() { return SessionApi(*h_->sessions); }

  // Runs the event loop, letting the 120 ms pause after each request pass on the test's clock.
  std::optional<SessionDetailResult> settle(const yorb::core::Task<SessionDetailResult>& task) {
    QElapsedTimer waited;
    waited.start();
    while (!task.isFinished() && waited.elapsed() < 10000) {
      // Advances only while a timer is waiting, one pause at a time. A settled request therefore
      // moves the test's clock by 120 ms, which later age calculations must count; an answer from
      // the cache moves it by nothing.
      if (h_->clock().pendingTimers() > 0) h_->clock().advance(yorb::im::kDetailRequestGapMs);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // An empty result means that ten real seconds passed without an answer, so callers check it
    // before reading.
    if (!task.isFinished()) return std::nullopt;
    return task.result();
  }

  // Lists the queries the service has recorded, in order. Its size serves as the number of detail
  // requests really sent, which is how the tests tell a cached answer from a new one.
  QStringList detailQueries() const {
    QStringList out;
    for (const Json& r : h_->service.requests(QStringLiteral("/sessions/detail")))
      out << QString::fromStdString(r.value("query", ""));
    return out;
  }

private Q_SLOTS:
  void init() {
    yorb::i18n::TranslationTable table;
    // Each text is its own key in angle brackets, so a check can tell a translated fallback from a
    // message sent by the service.
    for (const char* key : {"common_unknown_error", "session_error_session_id_required",
                            "session_error_invalid_response_data"})
      table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
    yorb::i18n::setTranslationTable(table);
    h_ = std::make_unique<SessionHarness>();
    QVERIFY2(h_->ready(), qPrintable(h_->service.errorString()));
  }
  void cleanup() { h_.reset(); }

  void listPages_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // empty: the service's own answer
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("items");
    QTest::addColumn<qint64>("nextOffset");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<bool>("rateLimited");
    QTest::addColumn<QString>("logged");
    QTest::newRow("service answer")
        << 200 << QByteArray() << true << 1 << qint64(1) << false << false << "";
    // Three entries arrive and the blank id is dropped, leaving 2 items, but nextOffset is 0 + 3.
    // It follows what the service sent; counting the kept items would make the next page start on
    // an entry already read.
    QTest::newRow("empty id left out, still counted")
        << 200
        << QByteArray("{\"code\":0,\"data\":{\"list\":[{\"session_id\":\"a\"},{\"session_id\":\" "
                      "\"},{\"session_id\":\"b\"}],\"has_more\":true,\"cursor\":\"7\"}}")
        << true << 2 << qint64(3) << true << false << "";
    // Only a JSON true counts as more pages, whereas the cursor in the row above is accepted as
    // text.
    QTest::newRow("has_more as text is false")
        << 200 << QByteArray("{\"code\":0,\"data\":{\"list\":[],\"has_more\":\"true\"}}") << true
        << 0 << qint64(0) << false << false << "";
    QTest::newRow("code as text fails")
        << 200 << QByteArray("{\"code\":\"0\",\"msg\":\"odd\",\"data\":{\"list\":[]}}") << false
        << 0 << qint64(0) << false << false << "Fetch session types failed: odd";
    // A list of the wrong type fails the read without a log line, unlike a refused code.
    QTest::newRow("no list, quietly") << 200 << QByteArray("{\"code\":0,\"data\":{\"list\":{}}}")
                                      << false << 0 << qint64(0) << false << false << "";
    // The body alone would pass with its code 0; the status makes it fail. With no msg to show,
    // the log falls back to the translated text.
    QTest::newRow("201 is no success")
        << 201 << QByteArray("{\"code\":0,\"data\":{\"list\":[]}}") << false << 0 << qint64(0)
        << false << false << "Fetch session types failed: <common_unknown_error>";
    // A 429 sets rateLimited and is logged as "error", where the refusals above are logged as
    // "failed".
    QTest::newRow("rate limited") << 429 << QByteArray("{\"code\":42900,\"msg\":\"slow down\"}")
                                  << false << 0 << qint64(0) << false << true
                                  << "Fetch session types error: slow down";
  }
  void listPages() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, items);
    QFETCH(qint64, nextOffset);
    QFETCH(bool, hasMore);
    QFETCH(bool, rateLimited);
    QFETCH(QString, logged);
    // With an empty body nothing is scripted and the service answers from its own data.
    if (!body.isEmpty())
      QVERIFY(
          h_->answer(QStringLiteral("/sessions/list"), Json::parse(body.toStdString()), status));
    LogCapture log;
    // A negative offset and a limit that is not above 0 fall back to 0 and 40.
    const auto page = finish(api().listSessions(0, -5));
    QVERIFY(page);
    QCOMPARE(h_->service.requests(QStringLiteral("/sessions/list")).at(0)["query"],
             Json("limit=40&offset=0"));
    QCOMPARE(page->ok, ok);
    QCOMPARE(page->items.size(), items);
    QCOMPARE(page->nextOffset, nextOffset);
    QCOMPARE(page->hasMore, hasMore);
    // The status is reported for failed reads as well, and networkError stays false because a
    // response did arrive.
    QCOMPARE(page->httpStatus, status);
    QCOMPARE(page->rateLimited, rateLimited);
    QVERIFY(!page->networkError);
    // The shared prefix covers both the "failed" and the "error" wording, so a quiet row must log
    // neither.
    if (logged.isEmpty())
      QCOMPARE(log.count(QStringLiteral("Fetch session")), 0);
    else
      QCOMPARE(log.count(logged), 1);
    // Picks out the row with the blank id: "b" in second place shows that the entry between was
    // skipped, and the text cursor "7" was read as a number.
    if (!body.isEmpty() && ok && items == 2) {
      QCOMPARE(page->items.at(1).sessionId, QStringLiteral("b"));
      QCOMPARE(page->cursor, 7);
    }
  }

  void allPagesStopAtTheEndOrAfterFive_data() {
    QTest::addColumn<QList<int>>("sizes"); // every page says has_more true but the last
    QTest::addColumn<bool>("lastHasMore");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("requests");
    QTest::newRow("two pages to the end") << QList<int>{200, 3} << false << true << 2;
    // An empty page that still claims more ends the loop after 2 requests; following it would ask
    // for the same offset again.
    QTest::newRow("empty page that says more") << QList<int>{200, 0} << true << false << 2;
    // Five pages of 200 reach the limit with 1000 sessions read, and the result is marked as not
    // complete.
    QTest::newRow("five full pages and more")
        << QList<int>{200, 200, 200, 200, 200} << true << false << 5;
  }
  void allPagesStopAtTheEndOrAfterFive() {
    QFETCH(QList<int>, sizes);
    QFETCH(bool, lastHasMore);
    QFETCH(bool, complete);
    QFETCH(int, requests);
    int total = 0;
    for (int i = 0; i < sizes.size(); ++i) {
      const bool more = i + 1 < sizes.size() || lastHasMore;
      // The replies are queued in page order. Cursors 100, 101 and so on differ per page, so the
      // result reveals which page its cursor came from.
      QVERIFY(h_->answer(
          QStringLiteral("/sessions/list"),
          listReply(sessionsNamed("p" + std::to_string(i) + "_", sizes[i]), more, 100 + i)));
      total += sizes[i];
    }
    const auto all = finish(api().fetchAllSessionPages());
    QVERIFY(all);
    // Here ok means that the end of the list was reached. A run that stops early has ok false but
    // still returns the sessions it read.
    QCOMPARE(all->ok, complete);
    QCOMPARE(all->hasMore, lastHasMore);
    QCOMPARE(all->items.size(), total);
    QCOMPARE(all->nextOffset, qint64(total));
    QCOMPARE(all->cursor, 100); // the first page's
    const Json sent = h_->service.requests(QStringLiteral("/sessions/list"));
    QCOMPARE(int(sent.size()), requests);
    // The last request starts where the pages before it ended: 203 - 3 = 200 for two pages, 1000 -
    // 200 = 800 for five.
    QCOMPARE(sent.back()["query"],
             Json("limit=200&offset=" + std::to_string(total - sizes.back())));
  }

  void changeRead() {
    // Mixes usable and unusable values: a session with an empty id, and deleted ids given as
    // padded text, null, empty text and a number.
    QVERIFY(
        h_->answer(QStringLiteral("/sessions/sync"),
                   Json{{"code", 0},
                        {"data",
                         {{"list", Json::array({wireSession("x", 5), Json{{"session_id", ""}}})},
                          {"deleted_session_ids", Json::array({" d1 ", nullptr, "", 42})},
                          {"cursor", "9"},
                          {"has_more", true}}}}));
    const auto changes = finish(SessionApi::fetchSessionSync(*h_->sessions, -3));
    QVERIFY(changes && changes->ok);
    // The negative cursor -3 is sent as 0.
    QCOMPARE(h_->service.requests(QStringLiteral("/sessions/sync")).at(0)["query"],
             Json("since=0&limit=200"));
    QCOMPARE(changes->sessions.size(), 1);
    QCOMPARE(changes->sessions.at(0).updatedAt, 5000); // seconds scaled
    // Ids are trimmed and the number becomes text, while null and the empty string are dropped.
    QCOMPARE(changes->deletedSessionIds, (QStringList{"d1", "42"}));
    QCOMPARE(changes->cursor, 9);
    QVERIFY(changes->hasMore);

    // The change read compares the code with the number 0, like the list.
    QVERIFY(h_->answer(QStringLiteral("/sessions/sync"),
                       Json{{"code", "0"}, {"data", {{"list", Json::array()}}}}));
    LogCapture log;
    const auto refused = finish(SessionApi::fetchSessionSync(*h_->sessions, 4));
    QVERIFY(refused && !refused->ok);
    QCOMPARE(log.count(QStringLiteral("Fetch session sync failed: <common_unknown_error>")), 1);
  }

  void detailReadings_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<QString>("message");
    // The detail read accepts the text "0" as success, which the list and the change read both
    // refuse.
    QTest::newRow("code as text is read leniently")
        << 200 << QByteArray("{\"code\":\"0\",\"data\":{\"session_type\":1}}") << qint64(0) << true
        << "";
    QTest::newRow("refusal") << 200 << QByteArray("{\"code\":30001,\"msg\":\"no\"}")
                             << qint64(30001) << false << "no";
    // Code 0 without an object in data still becomes a failure, with code 50001 and its own
    // message. A body that is no object at all gets the same code but the general message.
    QTest::newRow("data not an object")
        << 200 << QByteArray("{\"code\":0,\"data\":[]}") << qint64(50001) << false
        << "<session_error_invalid_response_data>";
    QTest::newRow("not an object")
        << 200 << QByteArray("[]") << qint64(50001) << false << "<common_unknown_error>";
    // Without a code in the body the status supplies one, 403 giving 4003. The next row shows that
    // a code in the body wins over the status.
    QTest::newRow("403 without code")
        << 403 << QByteArray("{\"msg\":\"private\"}") << qint64(4003) << false << "private";
    QTest::newRow("404 with its own code") << 404 << QByteArray("{\"code\":40004,\"msg\":\"gone\"}")
                                           << qint64(40004) << false << "gone";
    // The body is not JSON, so the code falls back to 50001. The empty message column means that
    // the text is not compared.
    QTest::newRow("500 text") << 500 << QByteArray("down") << qint64(50001) << false << "";
  }
  void detailReadings() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, code);
    QFETCH(bool, hasData);
    QFETCH(QString, message);
    // The body is handed over as raw text, which also allows replies that are not JSON, and it is
    // used for the 200 rows too.
    QVERIFY(h_->service.failNext(QStringLiteral("/sessions/detail"),
                                 Json{{"status", status}, {"body", body.toStdString()}}));
    const auto read = finish(api().requestSessionDetail(QStringLiteral("s1")));
    QVERIFY(read);
    QCOMPARE(read->code, code);
    QCOMPARE(read->data.has_value(), hasData);
    QCOMPARE(read->httpStatus, status);
    if (!message.isEmpty()) QCOMPARE(read->message, message);
    QVERIFY(!read->networkError);
  }

  void detailQueueSharesAndSpacesRequests() {
    // A blank id is refused without a request.
    const auto blank = settle(h_->sessions->getSessionDetail(QStringLiteral("  ")));
    QVERIFY(blank);
    QCOMPARE(blank->code, 10003);
    QCOMPARE(blank->message, QStringLiteral("<session_error_session_id_required>"));

    // The first two ids are equal once trimmed and share one request. The third has to wait its
    // turn in the queue.
    auto first = h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"));
    auto again = h_->sessions->getSessionDetail(QStringLiteral(" s_alice_bob "));
    auto other = h_->sessions->getSessionDetail(QStringLiteral("other"));
    // The one pending timer is the pause that follows the first request, so its appearance shows
    // that this request is done at the service.
    QTRY_COMPARE_WITH_TIMEOUT(h_->clock().pendingTimers(), 1, 10000);
    // The second session waits for the pause after the first request.
    QCOMPARE(detailQueries(), QStringList{"session_id=s_alice_bob"});
    // The caller's task is held back until the pause is over, although the request itself has been
    // made.
    QVERIFY(!first.isFinished());
    h_->clock().advance(119);
    // Real time for a request released too early to reach the service; without it the check could
    // pass before such a request was recorded.
    QTest::qWait(50);
    QCOMPARE(detailQueries().size(), 1);
    h_->clock().advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished() && again.isFinished(), 10000);
    QVERIFY(first.result()->succeeded());
    QCOMPARE(QString::fromStdString(first.result()->data->value("session_id", "")),
             QStringLiteral("s_alice_bob"));
    QTRY_COMPARE_WITH_TIMEOUT(detailQueries().size(), 2, 10000);
    const auto gone = settle(other);
    QVERIFY(gone);
    QCOMPARE(gone->code, 4004); // the service's 404 carries no code of its own

    // A success is reused for 180 s.
    h_->clearRequests();
    // Counted from the first request, its answer is kept at 120 ms and settling the other session
    // brings the clock to 240. Adding 179879 gives 180119, so the answer is 179999 ms old and
    // still reused. One more millisecond makes it 180000, and it is asked for again.
    h_->clock().advance(180000 - 120 - 1);
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob")))->succeeded());
    QCOMPARE(detailQueries().size(), 0);
    h_->clock().advance(1);
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob")))->succeeded());
    QCOMPARE(detailQueries().size(), 1);

    // Until the group's members change.
    h_->sessions->forgetCachedDetail(QStringLiteral(" s_alice_bob"));
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"))));
    // One request after the expiry and one after forgetting. The id passed to forget had a leading
    // space, so it is trimmed like the others.
    QCOMPARE(detailQueries().size(), 2);
  }

  // A read under way when the detail is forgotten was perhaps answered before the change: the
  // next read asks again, and the earlier answer is not reused afterwards.
  void forgettingDropsAReadUnderWay() {
    auto before = h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"));
    // Waits until the service has the request, so that the detail is forgotten while that read is
    // really under way.
    QTRY_COMPARE_WITH_TIMEOUT(detailQueries().size(), 1, 10000);
    h_->sessions->forgetCachedDetail(QStringLiteral("s_alice_bob"));
    auto after = h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"));
    // The earlier caller still gets its answer. The second read must not join that request, hence
    // two queries.
    QVERIFY(settle(before));
    QVERIFY(settle(after));
    QCOMPARE(detailQueries().size(), 2);
    // The later answer is the one kept.
    h_->clearRequests();
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob")))->succeeded());
    QCOMPARE(detailQueries().size(), 0);
  }

  void failedDetailsCoolDown_data() {
    QTest::addColumn<int>("status"); // 0: no response at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("coolDownMs");
    QTest::newRow("not found") << 404 << QByteArray("{}") << qint64(1000);
    QTest::newRow("rate limited") << 429 << QByteArray("{}") << qint64(5000);
    // The status is 200, so the code in the body alone selects the longer cool-down here.
    QTest::newRow("service code 10005") << 200 << QByteArray("{\"code\":10005}") << qint64(5000);
    QTest::newRow("no response") << 0 << QByteArray() << qint64(2000);
  }
  void failedDetailsCoolDown() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, coolDownMs);
    SessionService* service = h_->sessions;
    std::unique_ptr<SessionService> dead;
    int attempts = 0;
    // Normally the service's own record gives the number of requests. With no response there is no
    // service to record them, so attempts are counted on this side instead.
    std::function<int()> sent = [this] { return int(detailQueries().size()); };
    if (status == 0) {
      // A second session service on the same fake clock, pointed at the closed port, so its
      // cool-down can be stepped like the others.
      dead = std::make_unique<SessionService>(h_->chat.clock);
      const QString base = QStringLiteral("http://127.0.0.1:%1/v1").arg(deadPort());
      dead->initClient([base](yorb::http::HttpClient* c) { c->setBaseUrl(base); });
      service = dead.get();
      sent = [&attempts] { return attempts; };
    } else {
      // Scripted twice because the test sends two requests, one before and one after the
      // cool-down.
      QVERIFY(h_->service.failNext(
          QStringLiteral("/sessions/detail"),
          Json{{"status", status}, {"body", body.toStdString()}, {"count", 2}}));
    }
    const auto read = [&] {
      auto task = service->getSessionDetail(QStringLiteral("s1"));
      // An answer reused from the cool-down is finished on return, so an unfinished task means
      // that a new request was started.
      if (!task.isFinished()) ++attempts;
      return settle(task);
    };
    const auto failed = read();
    QVERIFY(failed && !failed->succeeded());
    QCOMPARE(failed->networkError, status == 0);
    QCOMPARE(sent(), 1);
    // For a 404 the same failure is returned at 999 ms without a request, and at 1000 ms the
    // service is asked again. The time starts after settle() has let the pause pass.
    h_->clock().advance(coolDownMs - 1);
    QCOMPARE(read()->code, failed->code);
    QCOMPARE(sent(), 1);
    h_->clock().advance(1);
    QVERIFY(read());
    QCOMPARE(sent(), 2);
  }

  void userChangeForgetsAnswers() {
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob")))->succeeded());
    h_->sessions->clearUserState();
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"))));
    QCOMPARE(detailQueries().size(), 2);
    // A read still running when the user changes answers its caller but is not kept.
    h_->clock().advance(180000);
    auto running = h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"));
    QVERIFY(!running.isFinished());
    h_->sessions->clearUserState();
    QVERIFY(settle(running));
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"))));
    // One request before the first change, one after it, the read that was running during the
    // second change, and one more because that read's answer was not kept.
    QCOMPARE(detailQueries().size(), 4);
  }
};

YORB_TEST(SessionApiTest)
#include "SessionApiTest.moc"
