// The REST facade's history page against the local service: the request it sends, the codes of
// its failures and the store rows it makes of the reply; the revoke request and its outcomes.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "im/messages/ApiService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ApiService;
using yorb::im::MessageHistoryPage;

// QTest keeps table cells as QVariant, so both column types must be declared as metatypes before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(std::optional<QString>)

class ApiServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Rebuilt for every data row, so request counts and the last recorded query belong to that row
  // alone.
  std::unique_ptr<SessionHarness> h_;

  // Runs one history request to its end. A helper that returns a value can't use QVERIFY, which
  // returns void on failure, so a request that never ends aborts the run through qFatal instead.
  MessageHistoryPage fetch(std::optional<QString> before, int limit,
                           const QString& sid = QStringLiteral("s_alice_bob")) {
    // The ApiService is a temporary that is gone before the task is awaited, so the task must not
    // refer back to it.
    auto page = ApiService(*h_->sessions).fetchMessageHistory(std::move(before), limit, sid);
    const auto out = awaitTask(std::move(page));
    if (!out) qFatal("the history request never ended");
    return *out;
  }
  // Parses the query of the newest recorded history request. Call it after a fetch that reached
  // the service: back() needs a non-empty list.
  QUrlQuery lastQuery() {
    const Json requests = h_->service.requests(QStringLiteral("/messages/history"));
    return QUrlQuery(QString::fromStdString(requests.back().value("query", "")));
  }
  // Adds messages to the service's s_alice_bob session. A failing QVERIFY in here returns from
  // this helper alone; the calling test runs on and fails at its own checks.
  void serviceHolds(const Json& messages) {
    QVERIFY(h_->service
                .request("POST", QStringLiteral("/_control/messages/add"),
                         Json{{"session_id", "s_alice_bob"}, {"messages", messages}})
                .ok());
  }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
  }
  void cleanup() { h_.reset(); }

  // The limit is kept within bounds (0 becomes 20, 120 becomes 100, 40 stays), and an absent or
  // blank before id goes out as "0", while " 77 " is trimmed to "77".
  void requestParameters_data() {
    QTest::addColumn<std::optional<QString>>("before");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("sentBefore");
    QTest::addColumn<QString>("sentLimit");
    QTest::newRow("limit 0") << std::optional<QString>() << 0 << "0"
                             << "20";
    QTest::newRow("limit 120") << std::optional<QString>("0") << 120 << "0"
                               << "100";
    QTest::newRow("limit 40, blank before") << std::optional<QString>(" ") << 40 << "0"
                                            << "40";
    QTest::newRow("before id") << std::optional<QString>(" 77 ") << 40 << "77"
                               << "40";
  }
  void requestParameters() {
    QFETCH(std::optional<QString>, before);
    QFETCH(int, limit);
    QCOMPARE(fetch(before, limit).code, 0);
    const QUrlQuery q = lastQuery();
    QFETCH(QString, sentBefore);
    QFETCH(QString, sentLimit);
    // queryItemValue gives an empty string for a missing item, so these compares also fail when a
    // parameter is left out.
    QCOMPARE(q.queryItemValue("before_id"), sentBefore);
    QCOMPARE(q.queryItemValue("limit"), sentLimit);
    QCOMPARE(q.queryItemValue("session_id"), QStringLiteral("s_alice_bob"));
  }

  // A code in the body wins over the HTTP status: 500 with 10005 gives 10005. Without one the
  // status decides, 404 giving 4004, 403 giving 4003 and 500 giving 50001. A code sent as text is
  // read as a number, so "7" gives 7.
  void failureCodes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<qint64>("code");
    QTest::newRow("404 without code") << 404 << Json{{"msg", "gone"}} << qint64(4004);
    QTest::newRow("403 without code") << 403 << Json{{"msg", "no"}} << qint64(4003);
    QTest::newRow("500 without code") << 500 << Json{{"msg", "boom"}} << qint64(50001);
    QTest::newRow("500 with code") << 500 << Json{{"code", 10005}} << qint64(10005);
    QTest::newRow("200 with code") << 200 << Json{{"code", "7"}, {"msg", "x"}} << qint64(7);
    // Code 0 alone is no success: data is a string here, not an object, so the page fails with
    // 50001.
    QTest::newRow("200 without data") << 200 << Json{{"code", 0}, {"data", "x"}} << qint64(50001);
    QTest::newRow("200 not an object") << 200 << Json::array() << qint64(50001);
  }
  void failureCodes() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(qint64, code);
    QVERIFY(h_->answer(QStringLiteral("/messages/history"), body, status));
    const MessageHistoryPage page = fetch(std::nullopt, 20);
    QCOMPARE(page.code, code);
    QVERIFY(page.messages.empty());
    QVERIFY(!page.hasMore);
  }

  // A session id of blanks counts as empty and is refused with 10003 before anything is sent.
  void emptySessionMakesNoRequest() {
    QCOMPARE(fetch(std::nullopt, 20, QStringLiteral("  ")).code, qint64(10003));
    QCOMPARE(h_->requestCount(QStringLiteral("/messages/history")), 0);
  }

  // Success takes a numeric code 0; a 200 reply with no code, or with the text "x" as code, counts
  // as refused. The log line tells the two failures apart: "failed" for a refusal inside a 200
  // reply, "error" for an HTTP status such as 404.
  void deleteMessageOutcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("log"); // empty: nothing logged
    QTest::newRow("accepted") << 200 << Json{{"code", 0}, {"data", nullptr}} << true << "";
    QTest::newRow("refused") << 200 << Json{{"code", 40003}, {"msg", "not yours"}} << false
                             << "Delete message failed: not yours";
    QTest::newRow("no code") << 200 << Json{{"msg", "odd"}} << false
                             << "Delete message failed: odd";
    QTest::newRow("refused without msg")
        << 200 << Json{{"code", "x"}} << false << "Delete message failed: common_unknown_error";
    QTest::newRow("http error") << 404 << Json{{"code", 40004}, {"msg", "message not found"}}
                                << false << "Delete message error: message not found";
  }
  void deleteMessageOutcomes() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(bool, ok);
    QFETCH(QString, log);
    QVERIFY(h_->answer(QStringLiteral("/messages/delete"), body, status));
    // With an empty translation table a key is shown as itself, which is why the row without msg
    // expects common_unknown_error. It has to be emptied before the request, as the text is looked
    // up while the reply is handled.
    yorb::i18n::setTranslationTable({});
    LogCapture logs;
    const auto out = awaitTask(yorb::im::requestDeleteMessage(*h_->sessions, QStringLiteral(" 77 "),
                                                              QStringLiteral(" s_alice_bob ")));
    // An engaged optional is expected, so a request that never ended can't pass for one that
    // returned false.
    QCOMPARE(out, std::optional<bool>(ok));
    const Json sent = h_->service.requests(QStringLiteral("/messages/delete")).back();
    // Both ids were passed with blanks around them and must arrive trimmed.
    QCOMPARE(sent["body"], (Json{{"session_id", "s_alice_bob"}, {"msg_id", "77"}}));
    // The shared prefix matches the "failed" and the "error" line alike, so an accepted delete
    // must have logged neither.
    if (log.isEmpty())
      QCOMPARE(logs.matching(QStringLiteral("Delete message")), QStringList());
    else
      QCOMPARE(logs.count(log), 1);
  }

  // One missing id is enough to stop the request, whether it is blank or a null QString; the
  // result is false and the service sees nothing.
  void deleteMessageWithoutIdsMakesNoRequest() {
    ApiService api(*h_->sessions);
    QCOMPARE(awaitTask(api.deleteMessage(QStringLiteral(" "), QStringLiteral("s_alice_bob"))),
             std::optional<bool>(false));
    QCOMPARE(awaitTask(api.deleteMessage(QStringLiteral("77"), QString())),
             std::optional<bool>(false));
    QCOMPARE(h_->requestCount(QStringLiteral("/messages/delete")), 0);
  }

  // Nothing is expected to listen at this port, so there is no HTTP status to map and the general
  // code 50001 comes back.
  void noConnectionIsAFailure() {
    h_->sessions->httpClient()->setBaseUrl(QStringLiteral("http://127.0.0.1:1/v1"));
    QCOMPARE(fetch(std::nullopt, 20).code, qint64(50001));
  }

  // Five messages go in and two rows come out: "2" has an unreadable time, "4" is revoked and the
  // last has no id.
  void rowsOfTheReply() {
    serviceHolds(Json::array({
        Json{{"msg_id", 1},
             {"created_at", "2025-12-21T06:53:20Z"},
             {"content", "iso"},
             {"client_msg_id", " c-1 "}},
        Json{{"msg_id", "2"}, {"created_at", "yesterday"}},
        Json{{"msg_id", " 3 "},
             {"session_id", "elsewhere"},
             {"sender_id", 1002},
             {"sender_type", 0},
             {"msg_type", "2"},
             {"created_at", 1766300000},
             {"extra", {{"k", 1}}},
             {"quoted_message_id", 1},
             {"visible_to", {"1001"}}},
        Json{{"msg_id", "4"}, {"created_at", 1766300000001}, {"is_revoked", "1"}},
        Json{{"created_at", 1766300000002}},
    }));
    const MessageHistoryPage page = fetch(std::nullopt, 20);
    QCOMPARE(page.code, 0);
    // The cursor for the next page is the oldest id of this one, not the newest.
    QCOMPARE(page.nextBeforeId, QStringLiteral("1"));
    QCOMPARE(page.messages.size(), std::size_t(2));
    const Json& three = page.messages[0]; // newest first, as sent
    QCOMPARE(three["msg_id"], Json("3"));
    QCOMPARE(three["session_id"], Json("elsewhere"));
    QCOMPARE(three["sender_id"], Json("1002"));
    // Values are normalised on the way: sender_type 0 becomes 1, msg_type "2" becomes the number
    // 2, and the numeric ids become text.
    QCOMPARE(three["sender_type"], Json(1));
    QCOMPARE(three["msg_type"], Json(2));
    // Times end up in milliseconds. 1766300000 is taken as seconds and multiplied by 1000, and the
    // ISO time of message 1 is the same instant, so both rows hold 1766300000000.
    QCOMPARE(three["created_at"], Json(1766300000000));
    QCOMPARE(three["extra"], (Json{{"k", 1}}));
    QCOMPARE(three["quoted_message_id"], Json("1"));
    QCOMPARE(three["visible_to"], (Json{"1001"}));
    // Fields the reply didn't carry stay absent from the row instead of being filled with
    // defaults.
    QVERIFY(!three.contains("status") && !three.contains("inbox_seq"));
    QVERIFY(!three.contains("client_msg_id"));
    const Json& one = page.messages[1];
    QCOMPARE(one["client_msg_id"], Json("c-1")); // one of this device's sends
    QCOMPARE(one["created_at"], Json(1766300000000));
    QCOMPARE(one["session_id"], Json("s_alice_bob"));
    QCOMPARE(one["content"], Json("iso"));
  }

  // Only the JSON value true means more pages; the text "true" and the number 1 are read as false.
  void hasMoreOnlyWhenTrue_data() {
    QTest::addColumn<Json>("hasMore");
    QTest::addColumn<bool>("read");
    QTest::newRow("true") << Json(true) << true;
    QTest::newRow("text") << Json("true") << false;
    QTest::newRow("one") << Json(1) << false;
  }
  void hasMoreOnlyWhenTrue() {
    QFETCH(Json, hasMore);
    QFETCH(bool, read);
    const Json body{{"code", 0}, {"data", {{"messages", Json::array()}, {"has_more", hasMore}}}};
    QVERIFY(h_->answer(QStringLiteral("/messages/history"), body));
    QCOMPARE(fetch(std::nullopt, 20).hasMore, read);
  }

  // Revoked messages give no rows, yet the cursor still comes from them: 8 is the older of the
  // two. Taken from the rows instead, it would have nothing to point at on such a page.
  void allRevokedPage() {
    serviceHolds(
        Json::array({Json{{"msg_id", "8"}, {"is_revoked", true}, {"created_at", 1766300000008}},
                     Json{{"msg_id", "9"}, {"is_revoked", true}, {"created_at", 1766300000009}}}));
    const MessageHistoryPage page = fetch(std::nullopt, 20);
    QVERIFY(page.messages.empty());
    QCOMPARE(page.nextBeforeId, QStringLiteral("8"));
    QVERIFY(!page.hasMore);
  }
};

YORB_TEST(ApiServiceTest)
#include "ApiServiceTest.moc"
