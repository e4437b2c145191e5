// The open message list: one entry per message, completed from the copy it replaces, ascending
// order with its tie-break, the window cap of 200, the bounds, and the stream placeholders.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/MessageOrder.h"
#include "im/messages/StreamingTextStore.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::MessageModel;

// Makes the JSON type known to Qt's meta-type system, which the Json columns of the data tests
// pass through.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Milliseconds since the epoch. Tests place messages by small offsets from it, so kT + 5 is five
// milliseconds later.
constexpr qint64 kT = 1766300000000;

// A row that cannot be read ends the whole test run through qFatal, so that a broken fixture is
// not mistaken for a failing check.
MessageModel fromJson(const Json& row) {
  const auto read = MessageModel::fromMap(row);
  if (!read.ok()) qFatal("bad fixture: %s", qPrintable(read.error));
  return *read;
}

// The content is built from the id, so after a merge the text tells which entry it came from.
// Without a client id the optional stays unset rather than holding an empty string. Type 4 makes a
// stream placeholder.
MessageModel msg(const QString& id, qint64 createdAt, const QString& clientId = {},
                 qint64 type = 1) {
  MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s");
  m.senderId = QStringLiteral("1002");
  m.msgType = type;
  m.content = QStringLiteral("text ") + id;
  m.createdAt = createdAt;
  if (!clientId.isEmpty()) m.clientMsgId = clientId;
  return m;
}

QStringList idsOf(const yorb::im::MessageListModel& list) {
  QStringList ids;
  for (const MessageModel& m : list.items())
    ids << m.msgId;
  return ids;
}

} // namespace

class ImOpenMessageListTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;
  yorb::im::ImService& im() { return *h_->im; }
  yorb::im::ImMessageState& st() { return im().state().messages; }
  yorb::im::MessageListModel& list() { return im().openMessages(); }

  // The indexes describe exactly the list.
  bool indexesMatch() {
    // Rebuilds both indexes from the list and compares whole sets, so a missing id and a stale one
    // both fail. Empty ids are not indexed. The placeholder index is left out, since it may hold
    // messages that are not in the list.
    QSet<QString> ids, clients;
    for (const MessageModel& m : list().items()) {
      if (!m.msgId.isEmpty()) ids.insert(m.msgId);
      if (m.clientMsgId && !m.clientMsgId->isEmpty()) clients.insert(*m.clientMsgId);
    }
    return ids == st().messageIdIndex && clients == st().clientIdIndex;
  }
  // Ids count from 1 and times from `from`, one millisecond apart: fill(3) gives "1" at kT, "2" at
  // kT + 1 and "3" at kT + 2.
  void fill(int count, qint64 from = kT) {
    for (int i = 0; i < count; ++i)
      im().upsertCurrentMessage(msg(QString::number(i + 1), from + i));
  }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<ImHarness>();
    // msg() puts its messages into session "s", which is therefore the open one in every test
    // here.
    st().currentSessionId = QStringLiteral("s");
  }
  void cleanup() { h_.reset(); }

  void copyCompletesFromTheEntryItReplaces_data() {
    QTest::addColumn<Json>("entry");
    QTest::addColumn<Json>("copy");
    QTest::addColumn<Json>("expected"); // keys of the result; null: absent
    // A message still being sent: it has a temporary id, and the client id "c1" is what the
    // server's copy is matched by.
    const Json stub = {{"msg_id", "temp_c1"},
                       {"client_msg_id", "c1"},
                       {"status", "sending"},
                       {"session_id", "s"},
                       {"content", "hi"},
                       {"created_at", kT},
                       {"extra", {{"mention_ids", {"u2"}}}},
                       {"visible_to", {"u1"}},
                       {"quoted_message_id", "q9"}};
    // The copy carries just ids, session and time, so content, extra, visible_to and the quote are
    // taken from the stub. The "sending" status is not, because it describes the local send and
    // the message now has a server id.
    QTest::newRow("server copy of a stub")
        << stub
        << Json{{"msg_id", "501"}, {"client_msg_id", "c1"}, {"session_id", "s"}, {"created_at", kT}}
        << Json{{"msg_id", "501"},      {"status", nullptr},
                {"content", "hi"},      {"extra", {{"mention_ids", {"u2"}}}},
                {"visible_to", {"u1"}}, {"quoted_message_id", "q9"},
                {"client_msg_id", "c1"}};
    QTest::newRow("failed status never sticks to the server copy")
        << Json{{"msg_id", "temp_c2"},
                {"client_msg_id", "c2"},
                {"status", "failed_delegate"},
                {"created_at", kT}}
        << Json{{"msg_id", "502"}, {"client_msg_id", "c2"}, {"created_at", kT}}
        << Json{{"msg_id", "502"}, {"status", nullptr}};
    // The copy still has the temporary id, so the local status may stay. A blank status counts as
    // missing and is filled in with "sending".
    QTest::newRow("a stub copy keeps its local status")
        << stub
        << Json{{"msg_id", "temp_c1"}, {"client_msg_id", "c1"}, {"status", " "}, {"created_at", kT}}
        << Json{{"status", "sending"}, {"content", "hi"}};
    // "success" did not come from the local send, so unlike "sending" it is carried over to a copy
    // with a server id. The blank session id stays as it is, since the entry has none to offer.
    QTest::newRow("a received status stays")
        << Json{{"msg_id", "7"},
                {"status", "success"},
                {"agent_delivery_status", "queued"},
                {"created_at", kT}}
        << Json{{"msg_id", "7"}, {"session_id", " "}, {"created_at", kT}}
        << Json{{"status", "success"}, {"agent_delivery_status", "queued"}, {"session_id", " "}};
    // A blank content replaces "old", though a blank status would have counted as missing. The
    // extra object is replaced as a whole: {"a": 1} is not merged into {"b": 2}.
    QTest::newRow("the newer copy wins for what it carries")
        << Json{{"msg_id", "8"},       {"session_id", "s"},   {"content", "old"},
                {"status", "sending"}, {"extra", {{"a", 1}}}, {"created_at", kT}}
        << Json{{"msg_id", "8"},       {"session_id", "t"},   {"content", " "},
                {"status", "success"}, {"extra", {{"b", 2}}}, {"created_at", kT}}
        << Json{
               {"session_id", "t"}, {"content", " "}, {"status", "success"}, {"extra", {{"b", 2}}}};
  }
  void copyCompletesFromTheEntryItReplaces() {
    QFETCH(Json, entry);
    QFETCH(Json, copy);
    QFETCH(Json, expected);
    // Neighbours one second before and after keep the tested entry at row 1, where the result is
    // read.
    im().upsertCurrentMessage(msg(QStringLiteral("0"), kT - 1000));
    im().upsertCurrentMessage(fromJson(entry));
    im().upsertCurrentMessage(msg(QStringLiteral("9"), kT + 1000));
    // The spies start after the setup, so they count what the replacement alone does to the rows.
    QSignalSpy inserted(&list(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list(), &QAbstractItemModel::modelReset);

    im().upsertCurrentMessage(fromJson(copy));

    // Replaced in its place: no row came or went.
    QCOMPARE(list().size(), 3);
    QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
    // The round trip through text gives a plain Json to compare with the expected column.
    const Json got = Json::parse(list().at(1).toMap().dump());
    // The expected object is partial: keys it does not name are not checked. A null there means
    // the key must be absent, not that it holds null.
    for (const auto& [key, want] : expected.items()) {
      if (want.is_null())
        QVERIFY2(!got.contains(key), key.c_str());
      else
        QVERIFY2(got.value(key, Json()) == want,
                 (key + " = " + got.value(key, Json()).dump()).c_str());
    }
    QVERIFY(indexesMatch());
  }

  // The incoming "501" with client id "c1" matches row 1 by client id and row 2 by server id. Both
  // must become one entry, which at kT + 25 stands between "1" at kT and "3" at kT + 30.
  void aDoubleMatchCollapsesToOneEntry() {
    im().upsertCurrentMessage(msg(QStringLiteral("1"), kT));
    im().upsertCurrentMessage(msg(QStringLiteral("temp_c1"), kT + 10, QStringLiteral("c1")));
    im().upsertCurrentMessage(msg(QStringLiteral("501"), kT + 20));
    im().upsertCurrentMessage(msg(QStringLiteral("3"), kT + 30));
    // The echo carries the server id of one entry and the client id of another.
    MessageModel both = msg(QStringLiteral("501"), kT + 25, QStringLiteral("c1"));
    // Left empty so that the content has to be filled in and shows which of the two matches it
    // came from. It is "text 501", so the server id match goes first although the stub stands
    // earlier in the list.
    both.content.clear();
    im().upsertCurrentMessage(both);
    QCOMPARE(idsOf(list()), QStringList({"1", "501", "3"}));
    QCOMPARE(list().at(1).clientMsgId, std::optional<QString>(QStringLiteral("c1")));
    QCOMPARE(list().at(1).content, QStringLiteral("text 501")); // the first match completes it
    QVERIFY(indexesMatch());
  }

  void aChangedTimeMovesTheEntry() {
    fill(3);
    QSignalSpy moved(&list(), &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&list(), &QAbstractItemModel::rowsRemoved);
    // From kT to kT + 5 the entry passes "2" at kT + 1 and "3" at kT + 2. Views must see one row
    // move; a removal and an insertion would make them lose the row's state.
    im().upsertCurrentMessage(msg(QStringLiteral("1"), kT + 5));
    QCOMPARE(idsOf(list()), QStringList({"2", "3", "1"}));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(removed.count(), 0);
    im().upsertCurrentMessage(msg(QStringLiteral("1"), kT - 5));
    QCOMPARE(idsOf(list()), QStringList({"1", "2", "3"}));
    QVERIFY(indexesMatch());
  }

  void equalTimesFollowTheOrderKey() {
    // With neither a server id nor a client id, the order key falls back to other fields, among
    // them the sender "7".
    MessageModel plain = msg(QString(), kT);
    plain.senderId = QStringLiteral("7");
    // Five messages share one time and arrive out of order, so the result shows the key at work
    // and not the arrival. "y" comes before "x" because their client ids "a" and "b" decide, ahead
    // of the server ids.
    const QList<MessageModel> messages = {msg(QStringLiteral("5"), kT),
                                          plain,
                                          msg(QStringLiteral("x"), kT, QStringLiteral("b")),
                                          msg(QStringLiteral("10"), kT),
                                          msg(QStringLiteral("y"), kT, QStringLiteral("a")),
                                          msg(QStringLiteral("old"), kT - 1)};
    for (const MessageModel& m : messages)
      im().upsertCurrentMessage(m);
    // Older first; then client ids, then server ids as text ("10" < "5"), then the rest.
    QCOMPARE(idsOf(list()), QStringList({"old", "y", "x", "10", "5", ""}));
    QVERIFY(yorb::im::messageOrderKey(plain).startsWith(QStringLiteral("s:1:7:")));
    // With the rows old, y, x, 10, 5 and the one without id, a message equal to the first goes to
    // 0, before it. Elsewhere it goes after its equal: "10" is at row 3, so 4. "6" sorts as text
    // after "5" at row 4, so 5.
    QCOMPARE(im().insertionIndexOf(msg(QStringLiteral("old"), kT - 1)), 0); // equal to the first
    QCOMPARE(im().insertionIndexOf(msg(QStringLiteral("10"), kT)), 4);      // after an equal entry
    QCOMPARE(im().insertionIndexOf(msg(QStringLiteral("6"), kT)), 5);
  }

  void theWindowCapTrimsTheFarEnd_data() {
    QTest::addColumn<QList<qint64>>("offsets"); // creation times of the inserted, from kT
    QTest::addColumn<QStringList>("ends");      // first and last id afterwards
    QTest::addColumn<bool>("moreOlder");
    QTest::addColumn<bool>("moreNewer");
    // The filled window spans kT to kT + 199, so offset 500 lands at the newer end. Of 201 entries
    // the oldest, "1", is dropped, and there is then more to load on the older side.
    QTest::newRow("appended") << QList<qint64>{500} << QStringList{"2", "n500"} << true << false;
    // An insertion in front pushes out the newest entry instead, "200", so that what was just
    // loaded stays. The window ends at "199" and has more on the newer side.
    QTest::newRow("before the first")
        << QList<qint64>{-1} << QStringList{"n-1", "199"} << false << true;
    // With insertions at both ends there are 202 entries, and the newer end is kept: "n-1" and "1"
    // both go, although "n-1" was just inserted.
    QTest::newRow("mixed trims the oldest")
        << QList<qint64>{-1, 500} << QStringList{"2", "n500"} << true << false;
    QTest::newRow("at the cap nothing goes")
        << QList<qint64>{} << QStringList{"1", "200"} << false << false;
  }
  void theWindowCapTrimsTheFarEnd() {
    QFETCH(QList<qint64>, offsets);
    QFETCH(QStringList, ends);
    QFETCH(bool, moreOlder);
    QFETCH(bool, moreNewer);
    fill(200);
    // Cleared first, so that a true value afterwards comes from the trimming.
    st().hasMoreOlder = false;
    // Has to be read before the inserts: it marks where the window began, which is what "before
    // the first" is measured against.
    const std::optional<MessageModel> previousFirst = list().first();
    QList<MessageModel> inserted;
    for (const qint64 offset : offsets) {
      inserted << msg(QStringLiteral("n%1").arg(offset), kT + offset);
      im().upsertCurrentMessage(inserted.back());
    }
    // Trimming must remove rows one range at a time and not reset the model, since a reset makes
    // views drop their position.
    QSignalSpy reset(&list(), &QAbstractItemModel::modelReset);
    im().capWindowAfterInsert(inserted, previousFirst);
    if (!offsets.isEmpty()) {
      QCOMPARE(list().size(), 200);
    }
    QCOMPARE((QStringList{list().first().msgId, list().last().msgId}), ends);
    QCOMPARE(st().hasMoreOlder, moreOlder);
    QCOMPARE(st().hasMoreNewer, moreNewer);
    QCOMPARE(reset.count(), 0);
    QVERIFY(indexesMatch());
    if (!offsets.isEmpty()) {
      // The bounds must move with the trimmed ends, or they would name entries that are no longer
      // in the window.
      QCOMPARE(st().oldestBound->msgId, ends.front());
      QCOMPARE(st().newestBound->msgId, ends.back());
    }
  }

  // The list holds an entry without a server id at kT - 1, then "1" and "2", then a placeholder at
  // kT + 90. Both outer entries are passed over, so the bounds are "1" and "2".
  void boundsLeaveOutPlaceholders() {
    MessageModel streaming = msg(QStringLiteral("90"), kT + 90, {}, 4);
    im().upsertCurrentMessage(msg(QString(), kT - 1, QStringLiteral("c0"))); // no id yet
    fill(2);
    im().upsertCurrentMessage(streaming);
    im().recomputeWindowAnchors();
    QCOMPARE(st().oldestBound->msgId, QStringLiteral("1"));
    QCOMPARE(st().newestBound->msgId, QStringLiteral("2"));
    QCOMPARE(st().newestBound->createdAt, kT + 1);

    // No call to recomputeWindowAnchors() follows: the removal itself brings the bounds up to
    // date.
    im().removeMessageFromView(QStringLiteral("2"));
    QCOMPARE(st().newestBound->msgId, QStringLiteral("1"));
    QVERIFY(!st().placeholderIndex.isEmpty());
    im().removeMessageFromView(QStringLiteral("90"));
    QVERIFY(st().placeholderIndex.isEmpty());
    im().removeMessageFromView(QString()); // an empty id removes nothing
    // What is left is the entry without an id and "1"; the empty id passed above did not match the
    // former.
    QCOMPARE(list().size(), 2);
    im().removeMessageFromView(QStringLiteral("1"));
    // The list is not empty yet, but its one entry has no server id and cannot be a bound. Without
    // bounds both "more" flags are false too.
    QVERIFY(!st().oldestBound && !st().newestBound);
    QVERIFY(!st().hasMoreOlder && !st().hasMoreNewer);
    QVERIFY(indexesMatch());
  }

  void placeholdersAreIndexedUntilTheFinalMessage() {
    MessageModel placeholder = msg(QStringLiteral("77"), kT, {}, 4);
    st().streamingMessageIds.insert(QStringLiteral("77"));
    im().upsertCurrentMessage(placeholder);
    QVERIFY(st().placeholderIndex.contains(QStringLiteral("77")));
    QVERIFY(im().hasLiveStreamState(QStringLiteral("77")));
    // The id is trimmed for the lookup, and the placeholder is found while it is in the list.
    QCOMPARE(im().findLiveMessage(QStringLiteral(" 77 "))->msgType, 4);

    // Out of the list, the placeholder index still answers.
    im().state().messages.openList.clear();
    // Clearing the list directly goes past the code that keeps the id index, so the index is
    // rebuilt here; otherwise it would still name "77".
    im().rebuildMessageIdIndex();
    QCOMPARE(im().findLiveMessage(QStringLiteral("77"))->msgId, QStringLiteral("77"));
    QVERIFY(!im().isMessageInView(QStringLiteral("77")));

    // The final message ends the stream bookkeeping of its id.
    im().upsertCurrentMessage(msg(QStringLiteral("77"), kT));
    // The same id arriving with type 1 is what ends the stream: it leaves the placeholder index
    // and the streaming ids, and enters the list.
    QVERIFY(!st().placeholderIndex.contains(QStringLiteral("77")));
    QVERIFY(!st().streamingMessageIds.contains(QStringLiteral("77")));
    QVERIFY(im().isMessageInView(QStringLiteral("77")));

    // A placeholder without a session is not indexed.
    MessageModel orphan = msg(QStringLiteral("78"), kT + 1, {}, 4);
    orphan.sessionId = QStringLiteral(" ");
    // A session id of a single space counts as none.
    im().trackStreamingMessage(orphan);
    QVERIFY(!st().placeholderIndex.contains(QStringLiteral("78")));
    QVERIFY(!im().findLiveMessage(QString()));
  }

  void streamTimesComeFromTheFrameThenWhatIsKnown() {
    MessageModel placeholder = msg(QStringLiteral("p"), kT + 40, {}, 4);
    // Tracked but never put into the list, so its time can be found through the placeholder index
    // alone.
    im().trackStreamingMessage(placeholder);
    im().upsertCurrentMessage(msg(QStringLiteral("shown"), kT + 50));
    // A usable frame time wins even though "p" has a known one, and seconds are scaled to
    // milliseconds: 1766300001 becomes 1766300001000. The next two calls carry no usable time and
    // fall back to the placeholder's, then to that of the message in the list.
    QCOMPARE(im().resolveStreamCreatedAt(Json(1766300001), QStringLiteral("p")), 1766300001000);
    QCOMPARE(im().resolveStreamCreatedAt(Json("x"), QStringLiteral("p")), kT + 40);
    QCOMPARE(im().resolveStreamCreatedAt(Json(), QStringLiteral("shown")), kT + 50);
    // Zero does not count as a time, and "new" is known nowhere, so the harness clock decides.
    QCOMPARE(im().resolveStreamCreatedAt(Json(0), QStringLiteral("new")), h_->clock->nowMs());
  }

  void aSuppressedMessageIsDroppedWithItsStream() {
    // StreamingTextStore is used through static calls and not through the harness, so this test
    // works on an id that the others in the file do not use.
    const QString id = QStringLiteral("olm-forget-1");
    im().upsertCurrentMessage(msg(id, kT, {}, 4));
    st().streamingMessageIds.insert(id);
    yorb::im::StreamingTextStore::appendText(id, QStringLiteral("partial"));
    const auto live = yorb::im::StreamingTextStore::liveText(id);

    im().forgetMessage(id, QStringLiteral("other")); // not the open session: stays in view
    QVERIFY(im().isMessageInView(id));
    // The stream state ends whichever session is named; the session decides only whether the entry
    // leaves the view.
    QVERIFY(!st().streamingMessageIds.contains(id));
    QVERIFY(!st().placeholderIndex.contains(id));
    QVERIFY(live->isClosed());
    // Closing the live text does not erase it, so the entry still in view keeps the part that had
    // arrived.
    QCOMPARE(yorb::im::StreamingTextStore::displayText(id), QStringLiteral("partial"));

    im().forgetMessage(QStringLiteral(" ") + id, QStringLiteral("s"));
    QVERIFY(!im().isMessageInView(id));
    QVERIFY(list().isEmpty());
  }

  void aSendAckTurnsTheStubIntoTheMessage() {
    MessageModel stub = msg(QStringLiteral("temp_c1"), kT, QStringLiteral("c1"));
    stub.status = QStringLiteral("sending");
    im().upsertCurrentMessage(stub);
    im().upsertCurrentMessage(msg(QStringLiteral("2"), kT + 10));
    // The stub is found by its client id, takes the server id "501" and the time kT + 20, and so
    // moves from the front to behind "2" at kT + 10.
    im().applySendAckToList(QStringLiteral("c1"), QStringLiteral("501"), kT + 20);
    QCOMPARE(idsOf(list()), QStringList({"2", "501"}));
    QCOMPARE(list().last().status, std::optional<QString>(QStringLiteral("success")));
    // A time below 1 keeps the message's own.
    im().applySendAckToList(QStringLiteral("c1"), QStringLiteral("501"), 0);
    QCOMPARE(list().last().createdAt, kT + 20);
    // An acknowledgement for a client id that is not in the list adds no entry.
    im().applySendAckToList(QStringLiteral("c9"), QStringLiteral("502"), kT);
    QCOMPARE(list().size(), 2);
    QVERIFY(indexesMatch());
  }

  void theUserResetEmptiesTheWindow() {
    fill(3);
    im().trackStreamingMessage(msg(QStringLiteral("p"), kT, {}, 4));
    // The placeholder was tracked without being in the list, so emptying the list alone would
    // leave it and its streaming id behind.
    st().streamingMessageIds.insert(QStringLiteral("p"));
    im().resetRuntimeState();
    QVERIFY(list().isEmpty());
    QVERIFY(st().currentSessionId.value().isEmpty());
    QVERIFY(st().messageIdIndex.isEmpty() && st().placeholderIndex.isEmpty());
    QVERIFY(st().streamingMessageIds.isEmpty());
    // After a reset older messages are again assumed to exist, unlike a window emptied by
    // removals, where the flag ends up false.
    QVERIFY(st().hasMoreOlder);
  }
};

YORB_TEST(ImOpenMessageListTest)
#include "ImOpenMessageListTest.moc"
