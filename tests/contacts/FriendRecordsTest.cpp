// Reading friends, friend requests and search hits: the nickname falls back to the username only
// when absent, ids and introductions are trimmed text, and a text or status of the wrong type
// refuses the whole object.
#include "FriendTestSupport.h"
#include "TestRegistry.h"

using namespace yorb::contacts;
using yorb::test::Json;
using yorb::test::recordJson;

namespace {

// The record as JSON, or the error text as a JSON string.
template <class T> Json readAs(const Json& input) {
  // Folding success and failure into one Json value lets a single expected column serve both kinds
  // of row.
  const auto read = T::fromJson(input);
  return read.ok() ? recordJson(*read.value) : Json(read.error.toStdString());
}

// Picks the record type by name. Any name other than the first two is read as a UserSearchResult,
// so a misspelt type in a row would run the wrong reader.
Json read(const QString& type, const Json& input) {
  if (type == QLatin1String("Friend")) return readAs<Friend>(input);
  if (type == QLatin1String("FriendRequest")) return readAs<FriendRequest>(input);
  return readAs<UserSearchResult>(input);
}

// The expected form of a friend whose remark and avatar are empty. Every key is listed because the
// comparison covers the whole object.
Json friendJson(const char* userId, const char* username, const char* nickname,
                const char* introduction = "") {
  return Json{{"user_id", userId}, {"username", username},         {"nickname", nickname},
              {"remark_name", ""}, {"introduction", introduction}, {"avatar_url", ""}};
}

} // namespace

class FriendRecordsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readers_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<Json>("input");
    QTest::addColumn<Json>("expected"); // a record, or the error text

    // The id comes from user_id, where the number 12 becomes the text "12"; the separate id 77
    // leaves no trace. The introduction loses its surrounding spaces.
    QTest::newRow("friend: numeric id, id key dropped, texts")
        << "Friend"
        << Json{{"id", 77},
                {"user_id", 12},
                {"username", "ann"},
                {"nickname", "Ann"},
                {"remark_name", "A."},
                {"introduction", " hi "},
                {"avatar_url", "https://a/1.png"}}
        << Json{{"user_id", "12"},     {"username", "ann"},    {"nickname", "Ann"},
                {"remark_name", "A."}, {"introduction", "hi"}, {"avatar_url", "https://a/1.png"}};
    // The username stands in for the nickname only when that key is absent or null. The next row
    // shows that an empty nickname is a value of its own and is kept.
    QTest::newRow("friend: absent nickname is the username")
        << "Friend" << Json{{"user_id", " 12 "}, {"username", "ann"}}
        << friendJson("12", "ann", "ann");
    QTest::newRow("friend: empty nickname stays empty")
        << "Friend" << Json{{"user_id", "12"}, {"username", "ann"}, {"nickname", ""}}
        << friendJson("12", "ann", "");
    // The null nickname falls back to the username, which is itself null and so reads as empty.
    // Both end up as "".
    QTest::newRow("friend: null texts count as absent")
        << "Friend" << Json{{"user_id", "12"}, {"username", nullptr}, {"nickname", nullptr}}
        << friendJson("12", "", "");
    // The introduction is lenient: the number 5 becomes "5". The username in the next row is
    // strict and refuses a number.
    QTest::newRow("friend: introduction of another type is its text")
        << "Friend" << Json{{"user_id", "12"}, {"introduction", 5}}
        << friendJson("12", "", "", "5");
    QTest::newRow("friend: username a number")
        << "Friend" << Json{{"user_id", "12"}, {"username", 12}}
        << Json("Friend.username expects text, got integer");
    QTest::newRow("friend: remark a boolean")
        << "Friend" << Json{{"user_id", "12"}, {"remark_name", true}}
        << Json("Friend.remark_name expects text, got boolean");
    // With no field to blame, the message names the record type alone and the kind of value found.
    QTest::newRow("friend: not an object")
        << "Friend" << Json::array() << Json("Friend expects a map, got array");

    // Ids and created_at may arrive as numbers and become text, while status stays a number. The
    // nickname is missing and is filled from the username, and other absent texts become empty.
    QTest::newRow("request: every key") << "FriendRequest" << Json{{"id", 5},
                                                                   {"from_user_id", " 1003 "},
                                                                   {"username", "carol"},
                                                                   {"message", "hi"},
                                                                   {"status", 2},
                                                                   {"created_at", 1766300000000}}
                                        << Json{{"id", "5"},
                                                {"from_user_id", "1003"},
                                                {"username", "carol"},
                                                {"nickname", "carol"},
                                                {"introduction", ""},
                                                {"avatar_url", ""},
                                                {"message", "hi"},
                                                {"status", 2},
                                                {"created_at", "1766300000000"}};
    // The status takes neither "1" nor the 1.0 of the next row: only a JSON integer passes, even
    // where the value would convert without loss.
    QTest::newRow("request: status as text")
        << "FriendRequest" << Json{{"id", "5"}, {"status", "1"}}
        << Json("FriendRequest.status expects integer number, got string");
    QTest::newRow("request: status a float")
        << "FriendRequest" << Json{{"id", "5"}, {"status", 1.0}}
        << Json("FriendRequest.status expects integer number, got float");
    QTest::newRow("request: message a number")
        << "FriendRequest" << Json{{"id", "5"}, {"message", 3}}
        << Json("FriendRequest.message expects text, got integer");

    // An introduction of 9 causes no error and does not appear in the result, since a search hit
    // has no such field. The nickname again comes from the username.
    QTest::newRow("search hit: introduction read and dropped")
        << "UserSearchResult"
        << Json{{"id", 1005}, {"username", "erin"}, {"introduction", 9}, {"avatar_url", "u"}}
        << Json{{"id", "1005"}, {"username", "erin"}, {"nickname", "erin"}, {"avatar_url", "u"}};
    QTest::newRow("search hit: avatar a list")
        << "UserSearchResult" << Json{{"id", 1005}, {"avatar_url", Json::array()}}
        << Json("UserSearchResult.avatar_url expects text, got array");
  }
  // Compares complete JSON values, so an extra or missing key fails a row just as a wrong value
  // does.
  void readers() {
    QFETCH(QString, type);
    QFETCH(Json, input);
    QFETCH(Json, expected);
    QCOMPARE(read(type, input), expected);
  }

  // The expected value is the original record's JSON with only the status changed, so a field lost
  // in the copy makes the comparison fail. The nickname and message are set to give such a loss
  // something to show. The input has no status, which the reader accepts.
  void withStatusKeepsEveryOtherField() {
    const auto read = FriendRequest::fromJson(
        Json{{"id", "5"}, {"from_user_id", "1003"}, {"nickname", "C"}, {"message", "m"}});
    QVERIFY(read.ok());
    const FriendRequest handled = read->withStatus(kFriendRequestAccepted);
    Json expected = recordJson(*read.value);
    expected["status"] = kFriendRequestAccepted;
    QCOMPARE(recordJson(handled), expected);
  }

  void aListFailsOnItsFirstUnreadableElement() {
    const auto ok = readRecordList<Friend>(Json::array({{{"user_id", "1"}}, {{"user_id", "2"}}}));
    QVERIFY(ok.ok());
    QCOMPARE(ok->size(), 2);
    // A null list is accepted and is not an error.
    QVERIFY(readRecordList<Friend>(nullptr).ok());
    // The second element has a nickname of the wrong type and the third is not an object at all.
    // The error reported is the second's, and the readable first element does not rescue the list.
    const auto bad =
        readRecordList<Friend>(Json::array({{{"user_id", "1"}}, {{"nickname", 4}}, 7}));
    QCOMPARE(bad.error, QStringLiteral("Friend.nickname expects text, got integer"));
  }
};

YORB_TEST(FriendRecordsTest)
#include "FriendRecordsTest.moc"
