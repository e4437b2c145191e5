// The five friend events against a fixed pair of lists: what each changes, where an entry goes,
// and that a change notifies its own list once and never the other.
#include "FriendTestSupport.h"
#include "TestRegistry.h"

#include "contacts/FriendService.h"

using namespace yorb::contacts;
using yorb::test::Json;
using yorb::test::keysOf;

namespace {

// The sender id doubles as the username, and the status is sent as an integer, the form the record
// reader accepts.
Json request(const char* id, const char* from, int status = 0) {
  return Json{{"id", id}, {"from_user_id", from}, {"username", from}, {"status", status}};
}

Json friendOf(const char* userId, const char* nickname) {
  return Json{{"user_id", userId}, {"username", userId}, {"nickname", nickname}};
}

// Turns JSON fixtures into records. Each item must be readable, since the value is taken without
// looking at the error.
template <class T> QList<T> listOf(std::initializer_list<Json> items) {
  QList<T> out;
  for (const Json& item : items)
    out << *T::fromJson(item).value;
  return out;
}

} // namespace

// The service is used without init or any network: applyEvent works directly on the two list
// models.
class FriendEventHandlerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row holds one event and the full state expected afterwards, including how often each list
  // may signal a change. Rows where nothing changes expect zero signals.
  void events_data() {
    QTest::addColumn<Json>("event");
    QTest::addColumn<QStringList>("requests"); // "id:status" after the event
    QTest::addColumn<QStringList>("friends");  // user ids after the event
    QTest::addColumn<QString>("nicknames");    // the friends' nicknames, joined by ","
    QTest::addColumn<int>("requestSignals");
    QTest::addColumn<int>("friendSignals");
    // These three values describe the starting lists that events() builds and must be kept in step
    // with them.
    const QStringList requests{"r1:0", "r2:0"};
    // "123" occurs twice to tell replacing the first match from removing every match, and it is
    // all digits so that an event can also carry it as a number.
    const QStringList friends{"u1", "123", "u2", "123"};
    const QString nicknames = QStringLiteral("U1,Dup,U2,Dup");

    // The incoming request replaces the whole entry at its old position, so r2 stays second and
    // its status goes from 0 to 1.
    QTest::newRow("request received, known id: in place")
        << Json{{"event", "friend_request_received"}, {"request", request("r2", "u9", 1)}}
        << QStringList{"r1:0", "r2:1"} << friends << nicknames << 1 << 0;
    // The id is trimmed on reading, so " r3 " is stored as "r3".
    QTest::newRow("request received, new id: at the front")
        << Json{{"event", "friend_request_received"}, {"request", request(" r3 ", "u9")}}
        << QStringList{"r3:0", "r1:0", "r2:0"} << friends << nicknames << 1 << 0;
    // A request that is plain text is ignored without an error, unlike an object with an
    // unreadable field.
    QTest::newRow("request received without an object")
        << Json{{"event", "friend_request_received"}, {"request", "r3"}} << requests << friends
        << nicknames << 0 << 0;
    // This event accepts a status written as text: "2" becomes 2. The reader for whole request
    // objects refuses the same form.
    QTest::newRow("handled with the status as text")
        << Json{{"event", "friend_request_handled"}, {"request_id", "r1"}, {"status", "2"}}
        << QStringList{"r1:2", "r2:0"} << friends << nicknames << 1 << 0;
    // The float is cut off, not rounded: 1.9 becomes 1.
    QTest::newRow("handled with a padded id and a float status")
        << Json{{"event", "friend_request_handled"}, {"request_id", " r2 "}, {"status", 1.9}}
        << QStringList{"r1:0", "r2:1"} << friends << nicknames << 1 << 0;
    // Text that cannot be read as a number leaves r1 at status 0, with neither a signal nor an
    // error.
    QTest::newRow("handled with a status that is no number")
        << Json{{"event", "friend_request_handled"}, {"request_id", "r1"}, {"status", "yes"}}
        << requests << friends << nicknames << 0 << 0;
    QTest::newRow("handled without a status")
        << Json{{"event", "friend_request_handled"}, {"request_id", "r1"}} << requests << friends
        << nicknames << 0 << 0;
    QTest::newRow("handled for an unknown request")
        << Json{{"event", "friend_request_handled"}, {"request_id", "r9"}, {"status", 1}}
        << requests << friends << nicknames << 0 << 0;
    QTest::newRow("friend added, known user: in place")
        << Json{{"event", "friend_added"}, {"friend", friendOf("u2", "New")}} << requests << friends
        << QStringLiteral("U1,Dup,New,Dup") << 0 << 1;
    QTest::newRow("friend added, new user: at the front")
        << Json{{"event", "friend_added"}, {"friend", friendOf("u3", "U3")}} << requests
        << QStringList{"u3", "u1", "123", "u2", "123"} << QStringLiteral("U3,U1,Dup,U2,Dup") << 0
        << 1;
    // Only the first "123" takes the new nickname, so Dup becomes Once at the second place while
    // the last entry stays Dup.
    QTest::newRow("remark updated replaces the first of duplicates")
        << Json{{"event", "friend_remark_updated"}, {"friend", friendOf("123", "Once")}} << requests
        << friends << QStringLiteral("U1,Once,U2,Dup") << 0 << 1;
    // The number 123 matches the text id "123". Both entries go, yet the list signals only once.
    QTest::newRow("deleted with a number removes every duplicate")
        << Json{{"event", "friend_deleted"}, {"friend_user_id", 123}} << requests
        << QStringList{"u1", "u2"} << QStringLiteral("U1,U2") << 0 << 1;
    // A blank id is empty once trimmed and matches nobody.
    QTest::newRow("deleted with an empty id")
        << Json{{"event", "friend_deleted"}, {"friend_user_id", " "}} << requests << friends
        << nicknames << 0 << 0;
    // The event names u1, who is in the list, so treating an unknown event as a deletion would
    // show up here.
    QTest::newRow("another event") << Json{{"event", "friend_blocked"}, {"friend_user_id", "u1"}}
                                   << requests << friends << nicknames << 0 << 0;
    QTest::newRow("no event name")
        << Json{{"friend", friendOf("u3", "U3")}} << requests << friends << nicknames << 0 << 0;
  }
  void events() {
    QFETCH(Json, event);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, friends);
    QFETCH(QString, nicknames);
    QFETCH(int, requestSignals);
    QFETCH(int, friendSignals);
    FriendService service;
    service.friendRequests.replaceAll(
        listOf<FriendRequest>({request("r1", "u7"), request("r2", "u8")}));
    service.friends.replaceAll(listOf<Friend>({friendOf("u1", "U1"), friendOf("123", "Dup"),
                                               friendOf("u2", "U2"), friendOf("123", "Dup")}));
    // The spies are attached after the lists are filled, so replaceAll is not counted as a change.
    QSignalSpy requestChanges(&service.friendRequests, &FriendRequestListModel::listChanged);
    QSignalSpy friendChanges(&service.friends, &FriendListModel::listChanged);

    // No error is expected in any row: events that are ignored also return nullopt.
    QCOMPARE(service.applyEvent(event), std::nullopt);
    QCOMPARE(keysOf(service.friendRequests), requests);
    QCOMPARE(keysOf(service.friends), friends);
    QStringList names;
    for (const Friend& f : service.friends.items())
      names << f.nickname;
    QCOMPARE(names.join(u','), nicknames);
    QCOMPARE(requestChanges.size(), requestSignals);
    QCOMPARE(friendChanges.size(), friendSignals);
  }

  // An entry that cannot be read is refused as a whole. applyEvent returns the reader's error
  // text, the known friend u1 keeps its old nickname, and no list change is signalled.
  void anUnreadableEventChangesNothing() {
    FriendService service;
    service.friends.replaceAll(listOf<Friend>({friendOf("u1", "U1")}));
    QSignalSpy friendChanges(&service.friends, &FriendListModel::listChanged);
    const Json event{{"event", "friend_added"}, {"friend", {{"user_id", "u1"}, {"username", 42}}}};
    QCOMPARE(service.applyEvent(event),
             std::optional<QString>(QStringLiteral("Friend.username expects text, got integer")));
    QCOMPARE(service.friends.at(0).nickname, QStringLiteral("U1"));
    QCOMPARE(friendChanges.size(), 0);
    // Inside a request object the status must be an integer, so the text "0" refuses the request
    // and the list stays empty.
    const Json request{{"event", "friend_request_received"},
                       {"request", {{"id", "r1"}, {"status", "0"}}}};
    QVERIFY(service.applyEvent(request));
    QVERIFY(service.friendRequests.isEmpty());
  }

  // Sends the same user twice and then deletes it. The first event inserts a row, the second
  // updates that row in place, and the last removes it, so each model signal fires exactly once.
  void modelRowsFollowTheChanges() {
    FriendService service;
    QSignalSpy inserted(&service.friends, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&service.friends, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&service.friends, &QAbstractItemModel::dataChanged);
    service.applyEvent(Json{{"event", "friend_added"}, {"friend", friendOf("u1", "U1")}});
    service.applyEvent(Json{{"event", "friend_added"}, {"friend", friendOf("u1", "Renamed")}});
    QCOMPARE(service.friends.data(service.friends.index(0), Qt::DisplayRole).toString(),
             QStringLiteral("Renamed"));
    // RecordRole hands out the whole Friend inside a QVariant, while DisplayRole gives the
    // nickname.
    const QVariant record =
        service.friends.data(service.friends.index(0), FriendListModel::RecordRole);
    QCOMPARE(record.value<Friend>().userId, QStringLiteral("u1"));
    service.applyEvent(Json{{"event", "friend_deleted"}, {"friend_user_id", "u1"}});
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(service.friends.rowCount(), 0);
  }
};

YORB_TEST(FriendEventHandlerTest)
#include "FriendEventHandlerTest.moc"
