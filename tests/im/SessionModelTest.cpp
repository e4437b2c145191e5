/*
 * Checks how session rows become SessionModel values and turn back into maps, how raw rows are
 * normalized, how two sessions are ordered in the list, and how session types and activity maps
 * are read. Most inputs are JSON literals passed through j(), so each case fixes both the value
 * and its JSON type. A slot ending in _data fills a table, and the slot of the same name then runs
 * once for each row. The tests share no state, so they can run in any order.
 */
#include "TestRegistry.h"

#include "im/sessions/SessionFields.h"
#include "records/SessionActivity.h"
#include "records/SessionModel.h"

#include <QtTest/QtTest>

using namespace yorb::im;
using Json = nlohmann::json;

namespace {

// The literal must be valid JSON, because parse throws otherwise. The quotes decide the type:
// j("2") is a number and j("\"2\"") is a text.
Json j(const QByteArray& text) {
  return Json::parse(text.toStdString());
}

// Sets just the fields that the ordering and copy tests look at; the rest keep the defaults of
// SessionModel.
SessionModel session(const char* id, bool pinned, qint64 updatedAt, qint64 lastMessageTime = 0,
                     qint64 pinnedAt = 0) {
  SessionModel s;
  s.sessionId = QString::fromLatin1(id);
  s.isPinned = pinned;
  s.updatedAt = updatedAt;
  s.lastMessageTime = lastMessageTime;
  s.pinnedAt = pinnedAt;
  return s;
}

} // namespace

// Needed to carry a SessionModel in a test table column. The macro has to stand outside any
// namespace, hence the full type name.
Q_DECLARE_METATYPE(yorb::im::SessionModel)

class SessionModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Mixes the accepted forms on purpose: " TRUE " and "1" are true, 0 is false, and "2" and "12"
  // are read as integers.
  void fromDbRowReadsFullRow() {
    const auto r = SessionModel::fromDbRow(j(R"({
      "session_id": " s1 ", "title": "T", "peer_id": "p", "peer_type": "2",
      "peer_nickname": "n", "peer_username": "u", "updated_at": 1234, "is_pinned": " TRUE ",
      "is_muted": 0, "pinned_at": 9007199254740993, "friend_is_pinned": "1",
      "friend_pinned_at": 5, "is_visitor": true, "unread_count": "12", "last_message": "hi",
      "last_message_time": 1700000000, "extra_key": "ignored"})"));
    // Stops the test with the reader's own message before *r is used; a failed result holds no row
    // to look at.
    QVERIFY2(r.ok(), qPrintable(r.error));
    const SessionModel& s = *r;
    QCOMPARE(s.sessionId, QStringLiteral(" s1 ")); // texts are not trimmed
    QCOMPARE(s.type, QStringLiteral("private"));   // absent type
    QCOMPARE(s.peerType, 2);
    QCOMPARE(s.updatedAt, 1234); // nothing scaled
    QCOMPARE(s.lastMessageTime, 1700000000);
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through a double
    // would give 9007199254740992.
    QCOMPARE(s.pinnedAt, 9007199254740993LL);
    QVERIFY(s.isPinned);
    QVERIFY(!s.isMuted);
    QVERIFY(s.friendIsPinned);
    QVERIFY(s.isVisitor);
    QCOMPARE(s.unreadCount, 12);

    // toMap: the 16 columns in order, booleans as booleans, no visitor flag; it reads back.
    const nlohmann::ordered_json m = s.toMap();
    // ordered_json keeps insertion order, so the key list also proves the column order. A plain
    // Json would sort the keys.
    QStringList keys;
    for (const auto& [k, v] : m.items())
      keys << QString::fromStdString(k);
    QCOMPARE(keys, QStringList({"session_id", "title", "type", "peer_id", "peer_type",
                                "peer_nickname", "peer_username", "updated_at", "is_pinned",
                                "is_muted", "pinned_at", "friend_is_pinned", "friend_pinned_at",
                                "unread_count", "last_message", "last_message_time"}));
    QVERIFY(m["is_pinned"].is_boolean());
    const auto back = SessionModel::fromDbRow(Json(m));
    QVERIFY(back.ok());
    // The row had is_visitor true but toMap leaves it out, so the value read back differs from s
    // in that one field.
    QCOMPARE(*back, s.copyWith({.isVisitor = false}));
  }

  void fromDbRowFields_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("error"); // empty: reads
    QTest::newRow("pinned 1.0") << QByteArray(R"({"is_pinned": 1.0})") << QString();
    QTest::newRow("pinned text false") << QByteArray(R"({"is_pinned": " False"})") << QString();
    // A null reads like an absent field: no error, false for the flag and 0 for the count.
    QTest::newRow("pinned null") << QByteArray(R"({"is_pinned": null, "unread_count": null})")
                                 << QString();
    QTest::newRow("pinned text 2") << QByteArray(R"({"is_pinned": "2"})")
                                   << "SessionModel.is_pinned expects bool/int(0|1), got string";
    QTest::newRow("muted 2") << QByteArray(R"({"is_muted": 2})")
                             << "SessionModel.is_muted expects bool/int(0|1), got integer";
    QTest::newRow("visitor yes") << QByteArray(R"({"is_visitor": "yes"})")
                                 << "SessionModel.is_visitor expects bool/int(0|1), got string";
    // Text is accepted for a count when it is a plain integer, as "12" in the full row; "12.0" is
    // refused.
    QTest::newRow("unread 12.0 text")
        << QByteArray(R"({"unread_count": "12.0"})")
        << "SessionModel.unread_count expects integer number, got string";
    QTest::newRow("peer type fraction")
        << QByteArray(R"({"peer_type": 1.5})")
        << "SessionModel.peer_type expects integer number, got float";
    QTest::newRow("updated_at bool")
        << QByteArray(R"({"updated_at": true})")
        << "SessionModel.updated_at expects integer number, got boolean";
    QTest::newRow("not a map") << QByteArray("[]") << "SessionModel expects a map, got array";
  }
  void fromDbRowFields() {
    QFETCH(QByteArray, row);
    QFETCH(QString, error);
    const auto r = SessionModel::fromDbRow(j(row));
    QCOMPARE(r.ok(), error.isEmpty());
    QCOMPARE(r.error, error);
    if (r.ok()) {
      // currentDataTag() returns a C string; comparing it with a QByteArray compares the
      // characters, not the addresses. The other rows that read must give false.
      QCOMPARE(r->isPinned, QTest::currentDataTag() == QByteArray("pinned 1.0"));
      QCOMPARE(r->unreadCount, 0);
    }
  }

  // The small time 1234 is multiplied by 1000, while 10000000000 stays as it is. Flags become 0 or
  // 1, 3.0 becomes 3, null and the numeric title pass through, and is_visitor and unknown keys are
  // dropped.
  void normalizeRow() {
    const auto r = normalizeSessionRow(j(R"({
      "session_id": "s", "title": 7, "updated_at": 1234, "pinned_at": null,
      "last_message_time": 10000000000, "is_muted": true, "is_pinned": "0", "unread_count": 3.0,
      "is_visitor": true, "something": 1})"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(*r, j(R"({"session_id": "s", "title": 7, "updated_at": 1234000, "pinned_at": null,
      "last_message_time": 10000000000, "is_muted": 1, "is_pinned": 0, "unread_count": 3})"));

    // Errors here start with the table name "sessions", not with "SessionModel". The text "true"
    // is refused for a flag, although fromDbRow reads it.
    QCOMPARE(normalizeSessionRow(j(R"({"peer_type": "x"})")).error,
             QStringLiteral("sessions.peer_type expects integer number, got string"));
    QCOMPARE(normalizeSessionRow(j(R"({"is_pinned": "true"})")).error,
             QStringLiteral("sessions.is_pinned expects integer number, got string"));
  }

  // In each row the first session must sort before the second. Where activity or pinning decides,
  // the ids are "b" then "a", so an order by id alone would fail.
  void listOrder_data() {
    QTest::addColumn<SessionModel>("first");
    QTest::addColumn<SessionModel>("second");
    QTest::newRow("pinned old before unpinned new")
        << session("b", true, 100) << session("a", false, 900);
    QTest::newRow("newer activity first") << session("b", false, 900) << session("a", false, 100);
    // 950 beats 900, although the updatedAt of the first session is only 100.
    QTest::newRow("last message time counts")
        << session("b", false, 100, 950) << session("a", false, 900);
    QTest::newRow("pinned equal activity: later pin first")
        << session("b", true, 500, 0, 20) << session("a", true, 500, 0, 10);
    // A later pin would put "b" first here. As neither session is pinned, pinnedAt is ignored and
    // the id decides.
    QTest::newRow("unpinned equal activity: id, not pin time")
        << session("a", false, 500, 0, 10) << session("b", false, 500, 0, 20);
    // "B" is code unit 66 and "a" is 97; an order that ignores case would put "a" first.
    QTest::newRow("id in code-unit order") << session("B", false, 1) << session("a", false, 1);
  }
  void listOrder() {
    QFETCH(SessionModel, first);
    QFETCH(SessionModel, second);
    // Swapping the arguments must flip the sign and a session must equal itself; sorting with this
    // comparison relies on both.
    QVERIFY(SessionModel::compareForList(first, second) < 0);
    QVERIFY(SessionModel::compareForList(second, first) > 0);
    QCOMPARE(SessionModel::compareForList(first, first), 0);
  }

  void copyWithKeepsUnsetFields() {
    const SessionModel s = session("s", true, 5);
    // Only the named fields are replaced. Designated initializers must follow the order in which
    // the fields are declared.
    const SessionModel c = s.copyWith({.title = QString(), .unreadCount = 0, .lastMessage = "m"});
    QCOMPARE(c.sessionId, s.sessionId);
    QVERIFY(c.isPinned);
    QCOMPARE(c.lastMessage, QStringLiteral("m"));
    QCOMPARE(s.lastMessage, QString());
  }

  void sessionTexts() {
    for (const char* v : {"2", R"("group")", R"(" Group ")", R"("2")"})
      QVERIFY2(sessionTypeFromWire(j(v)) == u"group", v);
    // Whatever is not recognized as a group, including null and the number 3, falls back to
    // private without an error.
    for (const char* v : {"1", R"("private")", R"("x")", "null", "3"})
      QVERIFY2(sessionTypeFromWire(j(v)) == u"private", v);
    QCOMPARE(normalizeSessionType(" GROUP "), QStringLiteral("group"));
    QCOMPARE(normalizeSessionType("x", "Group"), QStringLiteral("Group")); // fallback unchanged
    // The second text is trimmed before the comparison: " s1 " equals "s1" and a blank text holds
    // nothing new, so both give an empty result.
    QCOMPARE(changedTextOrEmpty("s1", " s1 "), QString());
    QCOMPARE(changedTextOrEmpty("s1", "  "), QString());
    QCOMPARE(changedTextOrEmpty("s1", " Team "), QStringLiteral("Team"));
  }

  // Reading an activity reports no errors, unlike fromDbRow: texts are trimmed, numbers become
  // texts where an id is expected, and 12.9 is cut to 12.
  void activityFromMap() {
    const SessionActivity a = SessionActivity::fromMap(j(R"({
      "session_id": " s ", "kind": " composing ", "active": "true", "actor_id": 42.0,
      "actor_type": " Agent ", "executor_id": 7, "ref_msg_id": 1.5, "ref_event_id": " e ",
      "status_text": 3, "updated_at": " 1700000000 ", "expires_at": 12.9})"));
    QCOMPARE(a.sessionId, QStringLiteral("s"));
    QCOMPARE(a.kind, QStringLiteral("composing"));
    QVERIFY(!a.active); // only the boolean true counts
    QCOMPARE(a.actorId, QStringLiteral("42"));
    QCOMPARE(a.executorId, QStringLiteral("7"));
    QCOMPARE(a.refMsgId, QStringLiteral("1.5"));
    QCOMPARE(a.refEventId, QStringLiteral("e"));
    QCOMPARE(a.statusText, QStringLiteral("3"));
    QCOMPARE(a.updatedAt, 1700000000); // never scaled
    QCOMPARE(a.expiresAt, 12);
    // The key puts the type before the actor, the reverse of the argument order, and lowercases
    // it: " Agent " ends up as "agent".
    QCOMPARE(activityKey(a.sessionId, a.actorId, a.actorType), QStringLiteral("s:agent:42"));

    QVERIFY(SessionActivity::fromMap(j(R"({"active": true})")).active);
    // A time that cannot be read becomes 0, and a value that is not a map gives a default
    // activity.
    const SessionActivity junk = SessionActivity::fromMap(j(R"({"updated_at": "soon"})"));
    QCOMPARE(junk.updatedAt, 0);
    QCOMPARE(SessionActivity::fromMap(j("[1]")), SessionActivity());

    // The map form has the thirteen keys and reads back unchanged.
    QCOMPARE(a.toMap().size(), size_t(13));
    QCOMPARE(SessionActivity::fromMap(Json(a.toMap())), a);

    SessionActivity e;
    e.expiresAt = 100;
    // The limit is inclusive: with expiresAt 100 the activity is alive at 99 and expired at 100.
    QVERIFY(!e.isExpired(99));
    QVERIFY(e.isExpired(100));
    QVERIFY(!SessionActivity().isExpired(1)); // 0 never expires
  }
};

YORB_TEST(SessionModelTest)
#include "SessionModelTest.moc"
