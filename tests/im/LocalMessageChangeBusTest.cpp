// The local message change bus, and the open list brought up to date from it while a session is
// open.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/LocalMessageChangeBus.h"

#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace yorb::test;
using yorb::im::LocalMessageChange;
using yorb::im::LocalMessageChangeBus;
using yorb::im::LocalMessageRevoked;
using yorb::im::LocalMessagesInserted;
using yorb::im::LocalMessageUpdated;
using yorb::im::MessageModel;

namespace {

// One bus is shared by the whole process, so listeners left by one test would hear the next one's
// events, and listener counts are compared with a starting value.
LocalMessageChangeBus& bus() {
  return LocalMessageChangeBus::instance();
}

// Works for each event type because they all have a sid member; an event type without one would
// not compile here.
QString sidOf(const LocalMessageChange& change) {
  return std::visit([](const auto& e) { return e.sid; }, change);
}

// Gives the ids in list order, so comparisons check the sorting as well as the contents.
QStringList idsOf(const yorb::im::MessageListModel& list) {
  QStringList ids;
  for (const MessageModel& m : list.items())
    ids << m.msgId;
  return ids;
}

} // namespace

class LocalMessageChangeBusTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void deliversInEmitOrderToCurrentListeners() {
    QStringList seen;
    // The returned subscription has to be kept, since the listener lasts as long as it does.
    auto first = bus().listen([&](const LocalMessageChange& c) { seen << "1:" + sidOf(c); });
    bus().emitChange(LocalMessageRevoked{QStringLiteral("a"), QStringLiteral("1")});
    // A later listener sees only later events.
    auto second = bus().listen([&](const LocalMessageChange& c) {
      seen << "2:" + sidOf(c);
      // Thrown after the event was noted, so "2:b" is still seen. The failure must not stop the
      // bus or end the subscription: "2:c" follows.
      if (sidOf(c) == u"b") throw std::runtime_error("listener broke");
    });
    LogCapture log;
    bus().emitChange(LocalMessageUpdated{QStringLiteral("b"), QStringLiteral("2")});
    bus().emitChange(LocalMessagesInserted{QStringLiteral("c"), {QStringLiteral("3")}, 5, {}});
    QCOMPARE(seen, QStringList({"1:a", "1:b", "2:b", "1:c", "2:c"}));
    QCOMPARE(log.count(QStringLiteral("listener broke event=LocalMessageUpdated(sid=b, msgId=2)")),
             1);
    // Two ways to end a subscription: an explicit cancel and, on the next line, assigning an empty
    // one over it. Event d then reaches nobody and the list stays at 5.
    second.cancel();
    first = {}; // a replaced subscription ends too
    bus().emitChange(LocalMessageRevoked{QStringLiteral("d"), QStringLiteral("4")});
    QCOMPARE(seen.size(), 5);
  }

  // The count in the text comes from the ids, as the rows are empty in this case.
  void describesEvents() {
    QCOMPARE(yorb::im::describeLocalMessageChange(LocalMessagesInserted{
                 QStringLiteral("s"), {QStringLiteral("1"), QStringLiteral("2")}, 99, {}}),
             QStringLiteral("LocalMessagesInserted(sid=s, count=2, maxTs=99)"));
    QCOMPARE(yorb::im::describeLocalMessageChange(
                 LocalMessageRevoked{QStringLiteral("s"), QStringLiteral("7")}),
             QStringLiteral("LocalMessageRevoked(sid=s, msgId=7)"));
  }
};

class ImMessageChangeFeedTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;
  yorb::im::ImService& im() { return *h_->im; }
  yorb::im::MessageListModel& list() { return im().openMessages(); }

  // Sets the session directly, without loading a window, so the open list starts empty and holds
  // just what the events bring.
  void open(const char* session) {
    im().state().messages.currentSessionId = QString::fromLatin1(session);
    im().subscribeMessageChangeBus();
  }
  // Without ids they are taken from the rows, with "?" for a row that has none. A list holding one
  // empty id is not an empty list and is passed on as it is.
  static void inserted(const char* session, const std::vector<Json>& rows, QStringList ids = {}) {
    if (ids.isEmpty())
      for (const Json& row : rows)
        ids << QString::fromStdString(row.value("msg_id", "?"));
    bus().emitChange(LocalMessagesInserted{QString::fromLatin1(session), ids, 0, rows});
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
  }
  void cleanup() {
    h_.reset();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
  }

  void onlyTheOpenSessionsEventsApply() {
    // The shared bus may already have listeners, so the counts below are relative to this one.
    const int listeners = bus().listenerCount();
    inserted("s", {message("1", "s", kT0, "one")});
    QVERIFY(list().isEmpty()); // nothing is open, nothing listens
    open("s");
    im().subscribeMessageChangeBus(); // replaces the subscription
    QCOMPARE(bus().listenerCount(), listeners + 1);

    // Its id is named in the event's id list, but the row itself has no msg_id and is left out of
    // the open list.
    Json noId = message("x", "s", kT0 + 5, "no id");
    noId.erase("msg_id");
    // The rows come newest first and are placed by time, so 1 ends up before 2.
    inserted("s", {message("2", "s", kT0 + 10, "two"), noId, message("1", "s", kT0, "one")},
             {"2", "x", "1"});
    inserted("t", {message("3", "t", kT0 + 20, "elsewhere")});
    // The contrast is with the next event: an empty id still lets row 4 in, while an event with no
    // ids at all brings nothing, so row 5 stays out.
    inserted("s", {message("4", "s", kT0 + 30, "no ids")}, {QString()});
    bus().emitChange(
        LocalMessagesInserted{QStringLiteral("s"), {}, 0, {message("5", "s", kT0, "")}});
    QCOMPARE(idsOf(list()), QStringList({"1", "2", "4"}));
    // The newest bound moves along with the rows the events add.
    QCOMPARE(im().state().messages.newestBound->msgId, QStringLiteral("4"));

    // A revoke has removed its entry already; the event itself changes nothing.
    bus().emitChange(LocalMessageRevoked{QStringLiteral("s"), QStringLiteral("2")});
    QCOMPARE(list().size(), 3);

    // Cancelling takes the listener off the bus, so message 6 no longer reaches the list.
    im().cancelMessageChangeSubscription();
    QCOMPARE(bus().listenerCount(), listeners);
    inserted("s", {message("6", "s", kT0 + 40, "six")});
    QCOMPARE(list().size(), 3);
  }

  void anUnreadableRowCostsOnlyItself() {
    open("s");
    LogCapture log;
    Json bad = message("2", "s", kT0 + 10, "bad");
    // A time that is not a number makes the row unreadable. The rows before and after it still go
    // in, and the log names the field once.
    bad["created_at"] = "soon";
    inserted("s", {message("1", "s", kT0, "one"), bad, message("3", "s", kT0 + 20, "three")});
    QCOMPARE(idsOf(list()), QStringList({"1", "3"}));
    QCOMPARE(log.count(QStringLiteral("skipped a message: MessageModel.created_at")), 1);
  }

  void updatesApplyOnlyToMessagesInView() {
    open("s");
    // A message still being sent: it has a temporary id, and c1 is what the acknowledgement finds
    // it by.
    MessageModel stub = *MessageModel::fromMap(message("temp_c1", "s", kT0, "hi"));
    stub.clientMsgId = QStringLiteral("c1");
    stub.status = QStringLiteral("sending");
    im().upsertCurrentMessage(stub);
    inserted("s", {message("7", "s", kT0 + 10, "seven")});

    // Not in the open list: left alone.
    bus().emitChange(LocalMessageUpdated{QStringLiteral("s"), QStringLiteral("8"),
                                         message("8", "s", kT0 + 20, "eight")});
    QCOMPARE(idsOf(list()), QStringList({"temp_c1", "7"}));

    // A send acknowledgement turns the stub into the message.
    bus().emitChange(LocalMessageUpdated{QStringLiteral("s"), QStringLiteral("501"), std::nullopt,
                                         QStringLiteral("c1"), kT0 + 30});
    // The stub took id 501 and the time kT0 + 30, so it moved behind message 7, which is at kT0 +
    // 10.
    QCOMPARE(idsOf(list()), QStringList({"7", "501"}));
    QCOMPARE(list().last().status, std::optional<QString>(QStringLiteral("success")));

    // An edit with its row.
    bus().emitChange(LocalMessageUpdated{QStringLiteral("s"), QStringLiteral("7"),
                                         message("7", "s", kT0 + 10, "seven, edited")});
    QCOMPARE(list().first().content, QStringLiteral("seven, edited"));

    // Without a row, the stored one is read.
    QVERIFY(storeMessages({message("7", "s", kT0 + 10, "seven, stored")}));
    bus().emitChange(LocalMessageUpdated{QStringLiteral("s"), QStringLiteral("7")});
    // The stored row is read asynchronously, so the new text arrives some time after the event.
    QTRY_COMPARE_WITH_TIMEOUT(list().first().content, QStringLiteral("seven, stored"), 5000);
  }

  void idsWithoutRowsAreReadFromTheStore() {
    QVERIFY(storeMessages({message("1", "s", kT0, "one"), message("2", "s", kT0 + 10, "two"),
                           message("3", "s", kT0 + 20, "three")}));
    open("s");
    // The id "missing" has no row and is passed over, and the two found are placed by time and not
    // in the order asked for.
    inserted("s", {}, {"2", "missing", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list()), QStringList({"1", "2"}), 5000);
    QCOMPARE(im().state().messages.oldestBound->msgId, QStringLiteral("1"));

    // The user switched sessions while the store was read: nothing goes into the new one. The
    // store is held busy so that the reads end only after the switch.
    QVERIFY(storeMessages({message("1", "s", kT0, "one, changed")}));
    // Set by the test and read by the database work at the same time, hence atomic.
    std::atomic<bool> release = false;
    const auto hold = yorb::store::LocalDb::withDatabase("hold(test)", [&](auto&) {
      while (!release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    });
    // Both reads are requested while s is still open, so a check of the session made just at the
    // start would let their results through.
    const auto reload = im().reloadInsertedMessages(QStringLiteral("s"), {"3"});
    const auto update = im().reloadUpdatedMessage(QStringLiteral("s"), QStringLiteral("1"));
    // Changes the id alone and leaves the list's entries, so a late result would show up as
    // message 3 or as the text "one, changed".
    im().state().messages.currentSessionId = QStringLiteral("t");
    release = true;
    QVERIFY(awaitDone(reload));
    QVERIFY(awaitDone(update));
    QCOMPARE(idsOf(list()), QStringList({"1", "2"}));
    QCOMPARE(list().first().content, QStringLiteral("one"));
    // The held work refers to the local release flag, so it has to end before this function does.
    awaitTask(hold);
  }
};

YORB_TEST(LocalMessageChangeBusTest)
YORB_TEST(ImMessageChangeFeedTest)
#include "LocalMessageChangeBusTest.moc"
