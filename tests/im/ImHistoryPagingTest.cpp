// Older and newer pages of the open session's window from the store, and the server backfill
// when the store runs short, against the local service.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/ImHistoryPaging.h"
#include "im/messages/ImSessionWindow.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::MessageModel;

namespace {

const QString kSid = QStringLiteral("s_alice_bob");

std::vector<Json> localMessages(int count, int first = 1) {
  std::vector<Json> rows;
  for (int i = first; i < first + count; ++i)
    rows.push_back(message(std::to_string(1000 + i), "s_alice_bob", kT0 + i, "text"));
  return rows;
}

} // namespace

class ImHistoryPagingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<SessionHarness> h_;

  yorb::im::ImService& im() { return h_->im(); }
  yorb::im::MessageListModel& list() { return im().openMessages(); }
  // The before-ids of the history requests other than the newest page.
  QStringList backfills() {
    QStringList out;
    for (const Json& r : h_->service.requests(QStringLiteral("/messages/history"))) {
      const QString before = QUrlQuery(QString::fromStdString(r.value("query", "")))
                                 .queryItemValue(QStringLiteral("before_id"));
      if (before != u"0") out << before;
    }
    return out;
  }
  // The window of the 120 newest stored messages, with the reconcile request answered.
  void openWindow(int expected = 120) {
    im()._enterSessionImpl(kSid, 0);
    h_->clock().advance(0);
    QTRY_COMPARE_WITH_TIMEOUT(list().size(), qsizetype(expected), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(h_->requestCount(QStringLiteral("/messages/history")), 1, 10000);
  }
  void older() {
    auto page = im().requestOlderMessages();
    QVERIFY(awaitDone(page));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(dir_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
    im().part<yorb::im::ImSessionWindow>()->setWarmUp(
        [](QStringList, int) { return yorb::core::Task<void>(); });
  }
  void cleanup() { h_.reset(); }

  void olderPageAndBackfill_data() {
    QTest::addColumn<int>("olderRows");
    QTest::addColumn<bool>("backfill");
    QTest::newRow("exactly 40 older") << 40 << true;
    QTest::newRow("41 older") << 41 << false;
  }
  void olderPageAndBackfill() {
    QFETCH(int, olderRows);
    QVERIFY(storeMessages(localMessages(120 + olderRows)));
    openWindow();
    older();
    QCOMPARE(list().size(), qsizetype(160));
    const QString oldest = QString::number(1000 + olderRows - 39);
    QCOMPARE(list().first().msgId, oldest);
    QCOMPARE(im().state().messages.oldestBound->msgId, oldest);
    QVERIFY(!im().state().messages.loadingOlder);
    QFETCH(bool, backfill);
    // A full page from the store may have more behind it: with 41 the store still has one, with
    // exactly 40 the service is asked (and its answer can already be in by now).
    if (backfill) {
      QTRY_COMPARE_WITH_TIMEOUT(backfills(), QStringList{oldest}, 10000);
      // The service had nothing older.
      QTRY_VERIFY_WITH_TIMEOUT(!im().hasMoreOlder(), 10000);
    } else {
      QVERIFY(im().hasMoreOlder());
      QTest::qWait(100);
      QCOMPARE(backfills(), QStringList{});
    }
  }

  void backfilledRowsReachTheWindow() {
    QVERIFY(storeMessages(localMessages(121, 10)));
    openWindow();
    // Older than anything stored; added after the first window's reconcile.
    Json service = Json::array();
    for (int i = 1; i <= 3; ++i)
      service.push_back(Json{{"msg_id", std::to_string(1000 + i)}, {"created_at", kT0 + i}});
    QVERIFY(h_->service
                .request("POST", QStringLiteral("/_control/messages/add"),
                         Json{{"session_id", "s_alice_bob"}, {"messages", service}})
                .ok());
    older(); // one stored row, then the service's three before it
    QTRY_COMPARE_WITH_TIMEOUT(list().first().msgId, QStringLiteral("1001"), 10000);
    QCOMPARE(list().size(), qsizetype(124));
    QVERIFY(!im().hasMoreOlder());
  }

  void oneBackfillPerBound() {
    QVERIFY(storeMessages(localMessages(121)));
    openWindow();
    // The service answers the backfill slowly; a second scroll meanwhile asks for nothing.
    QVERIFY(h_->service.failNext(QStringLiteral("/messages/history"), Json{{"delay_ms", 500}}));
    older();
    QCOMPARE(list().first().msgId, QStringLiteral("1001"));
    older();
    older();
    QTRY_VERIFY_WITH_TIMEOUT(!im().hasMoreOlder(), 10000);
    QCOMPARE(backfills(), QStringList{"1001"});
  }

  void newerPageAfterATrim() {
    QVERIFY(storeMessages(localMessages(280)));
    openWindow();
    // Four older pages: the window keeps its oldest 200, so newer messages wait in the store.
    for (int i = 0; i < 4; ++i)
      older();
    QCOMPARE(list().size(), qsizetype(200));
    QVERIFY(im().hasMoreNewer());
    QCOMPARE(list().last().msgId, QStringLiteral("1200"));
    // The last older page ran the store short; its backfill found nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(!im().hasMoreOlder(), 10000);
    auto newer = im().requestNewerMessages();
    QVERIFY(awaitDone(newer));
    QCOMPARE(list().size(), qsizetype(200));
    QCOMPARE(list().last().msgId, QStringLiteral("1240"));
    QVERIFY(im().hasMoreNewer());
    QVERIFY(im().hasMoreOlder());
  }

  void failingOlderPageClearsItsFlag() {
    LogCapture log;
    QVERIFY(storeMessages(localMessages(121)));
    openWindow();
    // A stored type that is no integer makes the page unreadable.
    auto broken =
        yorb::store::LocalDb::withDatabase("break(test)", [](yorb::store::SqliteDatabase& db) {
          db.exec("UPDATE messages SET msg_type = 'x' WHERE msg_id = '1001'");
        });
    QVERIFY(awaitTask(std::move(broken)));
    older();
    QCOMPARE(log.count(QStringLiteral("Load older messages error: ")), 1);
    QVERIFY(!im().state().messages.loadingOlder);
  }
};

YORB_TEST(ImHistoryPagingTest)
#include "ImHistoryPagingTest.moc"
