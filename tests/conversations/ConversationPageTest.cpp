// Reading the service's conversation pages: lenient texts and flags, strict integers that fail
// the whole page, times in seconds or ms, and the session a conversation stands for.
#include "TestRegistry.h"

#include "conversations/ConversationPage.h"
#include "records/UnreadCountBounds.h"

#include <QtTest/QtTest>

#include <limits>

using nlohmann::json;
using yorb::conversations::Conversation;
using yorb::conversations::readConversationPage;
using yorb::im::kMaxUnreadCount;

namespace {

// The two keys an entry cannot do without, with the extra fields laid over them, so a test's
// outcome depends on its extras alone.
json entry(const json& extra) {
  json e{{"group_key", "session:s1"}, {"latest_session_id", "s1"}};
  for (const auto& [key, value] : extra.items())
    e[key] = value;
  return e;
}

// The flag is given as text and the cursor as a number on purpose; entriesWithoutKeysAreDropped
// expects them back as true and "42".
json pageOf(const json& list) {
  return json{{"code", 0}, {"data", {{"list", list}, {"has_more", "1"}, {"next_cursor", 42}}}};
}

} // namespace

class ConversationPageTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Each row names a field and the value it must have. The extras travel as JSON text, and flags
  // are compared as 0 or 1 so that one integer column serves all rows.
  void fieldsReadLeniently_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint64>("expected");
    auto row = [](const char* name, json extra, const char* field, qint64 expected) {
      QTest::newRow(name) << QByteArray::fromStdString(extra.dump()) << QByteArray(field)
                          << expected;
    };
    // Size decides the unit of a time: 1700000000 is taken as seconds and multiplied by 1000,
    // while 100000000000 is already taken as milliseconds and kept.
    row("seconds scaled", {{"last_msg_time", 1700000000}}, "lastMessageTime", 1700000000000);
    row("10^11 kept as ms", {{"last_msg_time", 100000000000}}, "lastMessageTime", 100000000000);
    row("negative time is 0", {{"last_msg_time", -5}}, "lastMessageTime", 0);
    // An integer may come as padded digits, as a float without a fraction or as null, which counts
    // as 0.
    row("unread padded text", {{"unread", " 7 "}}, "unread", 7);
    row("unread whole float", {{"unread", 7.0}}, "unread", 7);
    row("unread null is 0", {{"unread", nullptr}}, "unread", 0);
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // Unread counts are held between 0 and kMaxUnreadCount, so the largest 64-bit value becomes
    // the limit and its negative becomes 0.
    row("unread of 64 bits is bounded", {{"unread", top}}, "unread", kMaxUnreadCount);
    // 1e30 does not fit in 64 bits, and converting such a double straight to an integer is
    // undefined in C++, so the bound has to be applied before any conversion.
    row("unread as a float beyond 64 bits is bounded", {{"unread", 1e30}}, "unread",
        kMaxUnreadCount);
    row("negative unread is 0", {{"unread", -top}}, "unread", 0);
    row("badge of 64 bits is bounded", {{"badge_unread", top}}, "badgeUnread", kMaxUnreadCount);
    // A flag is set by the number 1 or the text "1"; the word "true" as text leaves it unset.
    row("pinned by 1", {{"is_pinned", 1}}, "isPinned", 1);
    row("pinned text true is no flag", {{"is_pinned", "true"}}, "isPinned", 0);
    row("pinned text 1", {{"is_pinned", "1"}}, "isPinned", 1);
    // Both fields are missing here and read as 1, not 0.
    row("thread count default", json::object(), "threadCount", 1);
    row("session type default", json::object(), "sessionType", 1);
    // An object under "peer" decides even when a flat peer_type disagrees. Anything else there,
    // such as the text "x", is passed over and the flat field is read.
    row("peer object wins", {{"peer", {{"type", 2}}}, {"peer_type", 1}}, "peerType", 2);
    row("flat peer when no object", {{"peer", "x"}, {"peer_type", "1"}}, "peerType", 1);
  }
  void fieldsReadLeniently() {
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, field);
    QFETCH(qint64, expected);
    const auto read = Conversation::fromJson(entry(json::parse(extra.toStdString())));
    QVERIFY2(read.ok(), qPrintable(read.error));
    const Conversation& c = *read;
    const QHash<QByteArray, qint64> values{{"lastMessageTime", c.lastMessageTime},
                                           {"unread", c.unread},
                                           {"badgeUnread", c.badgeUnread},
                                           {"isPinned", c.isPinned},
                                           {"threadCount", c.threadCount},
                                           {"sessionType", c.sessionType},
                                           {"peerType", c.peerType}};
    // A field name missing from the table gives -1, which no row expects, so a misspelt row fails
    // instead of passing.
    QCOMPARE(values.value(field, -1), expected);
  }

  void aMalformedIntegerFailsThePage_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("error");
    // 7.5 fails where the row with 7.0 above is read as 7: a float is accepted only when nothing
    // is lost.
    QTest::newRow("fraction") << QByteArray(R"({"unread": 7.5})")
                              << "Conversation.unread expects integer number, got float";
    QTest::newRow("letters") << QByteArray(R"({"unread": "seven"})")
                             << "Conversation.unread expects integer number, got string";
    // The message says Conversation.type although the key is peer_type, so a search for the key in
    // the error text finds nothing.
    QTest::newRow("flat peer type keeps its label")
        << QByteArray(R"({"peer_type": [1]})")
        << "Conversation.type expects integer number, got array";
  }
  void aMalformedIntegerFailsThePage() {
    QFETCH(QByteArray, extra);
    QFETCH(QString, error);
    const json good = entry(json::object());
    const json bad = entry(json::parse(extra.toStdString()));
    // The good entry comes first and is lost as well: one malformed integer gives no page at all,
    // not a shorter one.
    const auto page = readConversationPage(pageOf(json::array({good, bad})));
    QVERIFY(!page.ok());
    QCOMPARE(page.error, error);
  }

  void entriesWithoutKeysAreDropped() {
    // Two of the five stay. "junk" is no object, the third entry has no session id and the fourth
    // has a blank group key. The last one's numeric id 3 is read as the text "3".
    const json list = json::array({entry(json::object()), "junk", json{{"group_key", "k"}},
                                   json{{"group_key", " "}, {"latest_session_id", "s2"}},
                                   json{{"group_key", "k3"}, {"latest_session_id", 3}}});
    const auto page = readConversationPage(pageOf(list));
    QVERIFY(page.ok());
    QCOMPARE(page->items.size(), 2);
    QCOMPARE(page->items[1].latestSessionId, QStringLiteral("3"));
    QVERIFY(page->success);
    QVERIFY(page->hasMore);
    QCOMPARE(page->nextCursor, QStringLiteral("42"));
    // No list: an unsuccessful page, not a failure.
    const auto empty = readConversationPage(json{{"code", 0}, {"data", {{"list", "x"}}}});
    QVERIFY(empty.ok());
    // ok() tells that the page could be read, success that it held a list, so callers have to look
    // at both.
    QVERIFY(!empty->success);
    // The input names no status, so 200 is what the page reports without one.
    QCOMPARE(empty->statusCode, 200);
  }

  void sessionOfAConversation() {
    // In a private conversation the pin belongs to the friend: flag and time go to the friend
    // fields, and the session's own pin stays unset with time 0.
    const auto privatePinned =
        Conversation::fromJson(entry({{"session_type", 1},
                                      {"is_pinned", true},
                                      {"pinned_at", 1700000000},
                                      {"updated_at", 1700000100},
                                      {"latest_active_at", 0},
                                      {"peer", {{"id", "u9"}, {"nickname", "Nine"}}}}));
    QVERIFY(privatePinned.ok());
    const auto s = privatePinned->toSessionModel();
    QCOMPARE(s.type, QStringLiteral("private"));
    QVERIFY(s.friendIsPinned);
    QCOMPARE(s.friendPinnedAt, 1700000000000);
    QVERIFY(!s.isPinned);
    QCOMPARE(s.pinnedAt, 0);
    QCOMPARE(s.peerId, QStringLiteral("u9"));
    // latest_active_at is 0, which counts as not given, so updated_at is used: 1700000100 s
    // becomes 1700000100000 ms.
    QCOMPARE(s.updatedAt, 1700000100000);
    QCOMPARE(s.lastMessageTime, 1700000100000); // none given: the update time

    // The type comes from conversation_type alone here, and the same pin flag now lands on the
    // session itself instead of the friend.
    const auto group = Conversation::fromJson(entry({{"conversation_type", "group"},
                                                     {"is_pinned", 1},
                                                     {"latest_active_at", 1700000200},
                                                     {"last_msg_time", 1700000150}}));
    QVERIFY(group.ok());
    const auto g = group->toSessionModel();
    QCOMPARE(g.type, QStringLiteral("group"));
    QVERIFY(g.isPinned);
    QVERIFY(!g.friendIsPinned);
    QCOMPARE(g.updatedAt, 1700000200000);
    // A message time that is given is kept, even though the update time is 50 s later.
    QCOMPARE(g.lastMessageTime, 1700000150000);
  }
};

YORB_TEST(ConversationPageTest)
#include "ConversationPageTest.moc"
