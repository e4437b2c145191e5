/*
 * Checks how a message map from the service or the store becomes a MessageModel, and how it goes
 * back into a map or a store row. Most cases merge a few fields over a valid base message, read it
 * with fromMap and compare one field as text; failed reads are compared by their exact error. Two
 * round trips join the directions: a model written by toMap reads back equal, and a row from
 * toMessageRow shows the same content as the live message. Stream placeholders, card links and row
 * sorting are checked on their own. No harness or database is involved, so the cases share no
 * state.
 */
#include "TestRegistry.h"

#include "records/MessageModel.h"
#include "records/MessageRows.h"

#include <QtTest/QtTest>

using namespace yorb::im;
using Json = nlohmann::json;

namespace {

// Parsing throws on malformed text, so a typing mistake in a test's JSON shows up as such and not
// as a result of the reader.
Json j(const QByteArray& text) {
  return Json::parse(text.toStdString());
}

// A pushed message with the given fields merged over a valid base.
Json message(const QByteArray& fields) {
  // The merge is shallow: a given key replaces the base's value whole. The base supplies
  // created_at, without which the read fails.
  Json m = j(R"({"msg_id": "1", "session_id": "s", "created_at": 1700000000000})");
  m.update(j(fields));
  return m;
}

} // namespace

class MessageModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsFields_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("key");      // what to look at in the result
    QTest::addColumn<QString>("expected"); // its value as text, "<none>" for none
    // 1700000000 is taken as seconds and multiplied by 1000, while 10000000000 below already
    // counts as milliseconds and stays. Zero and negative times are not scaled either: -5 stays
    // -5.
    QTest::newRow("created_at seconds")
        << QByteArray(R"({"created_at": 1700000000})") << "created_at"
        << "1700000000000";
    QTest::newRow("created_at 0") << QByteArray(R"({"created_at": 0})") << "created_at"
                                  << "0";
    QTest::newRow("created_at negative") << QByteArray(R"({"created_at": -5})") << "created_at"
                                         << "-5";
    QTest::newRow("created_at text ms")
        << QByteArray(R"({"created_at": "10000000000"})") << "created_at"
        << "10000000000";
    // A whole number loses its fraction part when it becomes an id, so 12.0 and 12 name the same
    // message; 12.5 keeps its digits.
    QTest::newRow("msg_id 12.0") << QByteArray(R"({"msg_id": 12.0})") << "msg_id"
                                 << "12";
    QTest::newRow("msg_id 12.5") << QByteArray(R"({"msg_id": 12.5})") << "msg_id"
                                 << "12.5";
    // This is 2^53 + 1, which a double cannot hold. Going through one would give 9007199254740992,
    // the id of another message.
    QTest::newRow("msg_id big exact") << QByteArray(R"({"msg_id": 9007199254740993})") << "msg_id"
                                      << "9007199254740993";
    QTest::newRow("msg_id trimmed") << QByteArray(R"({"msg_id": " 77 "})") << "msg_id"
                                    << "77";
    // Unlike msg_id, the session id is kept with its blanks.
    QTest::newRow("session_id untrimmed") << QByteArray(R"({"session_id": " s "})") << "session_id"
                                          << " s ";
    QTest::newRow("sender_type text") << QByteArray(R"({"sender_type": "2"})") << "sender_type"
                                      << "2";
    QTest::newRow("msg_type missing") << QByteArray("{}") << "msg_type"
                                      << "1";
    // The two flags need a JSON boolean: the text "true" here and the number 1 for is_deleted both
    // read as false, without an error.
    QTest::newRow("is_revoked text") << QByteArray(R"({"is_revoked": "true"})") << "is_revoked"
                                     << "false";
    QTest::newRow("is_revoked true") << QByteArray(R"({"is_revoked": true})") << "is_revoked"
                                     << "true";
    QTest::newRow("is_deleted 1") << QByteArray(R"({"is_deleted": 1})") << "is_deleted"
                                  << "false";
    // Content that is not blank wins over the other text fields and keeps its blanks. Blank
    // content gives way to final_content, which comes before text, and then to the texts inside
    // extra.
    QTest::newRow("content kept untrimmed")
        << QByteArray(R"({"content": " hi ", "text": "x"})") << "content"
        << " hi ";
    QTest::newRow("blank content takes final_content")
        << QByteArray(R"({"content": "  ", "final_content": "done", "text": "t"})") << "content"
        << "done";
    QTest::newRow("then extra summary")
        << QByteArray(R"({"content": "", "extra": {"summary": "sum"}})") << "content"
        << "sum";
    // The extra field is itself JSON text here, so it has to be parsed before its "text" can serve
    // as content.
    QTest::newRow("extra as text")
        << QByteArray("{\"extra\": \"{\\\"text\\\": \\\"from text\\\"}\"}") << "content"
        << "from text";
    // With nothing to take its place the blank content is kept as it came, not emptied.
    QTest::newRow("nothing: blank content stands") << QByteArray(R"({"content": " "})") << "content"
                                                   << " ";
    // An extra that is not an object, whether bad text or a list, becomes an empty object and does
    // not fail the message.
    QTest::newRow("extra not json") << QByteArray(R"({"extra": "oops"})") << "extra"
                                    << "{}";
    QTest::newRow("extra list") << QByteArray(R"({"extra": [1]})") << "extra"
                                << "{}";
    // The text is parsed as a list, and an empty list means the same as no list at all.
    QTest::newRow("visible_to empty list text")
        << QByteArray(R"({"visible_to": "[]"})") << "visible_to"
        << "<none>";
    // The null and the empty text are dropped and the number 3 becomes text, which leaves "a,3".
    QTest::newRow("visible_to mixed")
        << QByteArray(R"({"visible_to": ["a", null, 3, ""]})") << "visible_to"
        << "a,3";
    QTest::newRow("visible_to list text")
        << QByteArray("{\"visible_to\": \"[\\\"u1\\\",\\\"u2\\\"]\"}") << "visible_to"
        << "u1,u2";
    QTest::newRow("visible_to object") << QByteArray(R"({"visible_to": {"a": 1}})") << "visible_to"
                                       << "<none>";
    QTest::newRow("client_msg_id missing") << QByteArray("{}") << "client_msg_id"
                                           << "<none>";
    // A store row of an unacknowledged send holds its client id in local_seq only.
    QTest::newRow("pending row's local_seq")
        << QByteArray(R"({"local_seq": " c-1 ", "client_msg_id": null})") << "client_msg_id"
        << "c-1";
    // local_seq is a fallback: it is used when client_msg_id has no value, and a blank one counts
    // as missing.
    QTest::newRow("client_msg_id before local_seq")
        << QByteArray(R"({"local_seq": "c-1", "client_msg_id": "c-2"})") << "client_msg_id"
        << "c-2";
    QTest::newRow("blank local_seq") << QByteArray(R"({"local_seq": "  "})") << "client_msg_id"
                                     << "<none>";
    QTest::newRow("acknowledged row") << QByteArray(R"({"local_seq": null})") << "client_msg_id"
                                      << "<none>";
    QTest::newRow("quoted id number")
        << QByteArray(R"({"quoted_message_id": 5.0})") << "quoted_message_id"
        << "5";
    QTest::newRow("status") << QByteArray(R"({"status": "failed_delegate"})") << "status"
                            << "failed_delegate";
  }
  // The key selects which member becomes text for the comparison. A new key in the data needs its
  // own branch here, or the actual value stays empty.
  void readsFields() {
    QFETCH(QByteArray, fields);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const auto r = MessageModel::fromMap(message(fields));
    QVERIFY2(r.ok(), qPrintable(r.error));
    const MessageModel& m = *r;
    // The marker keeps a value that is not set apart from one that is set but empty.
    const auto opt = [](const std::optional<QString>& v) { return v.value_or("<none>"); };
    QString actual;
    if (key == u"created_at")
      actual = QString::number(m.createdAt);
    else if (key == u"msg_id")
      actual = m.msgId;
    else if (key == u"session_id")
      actual = m.sessionId;
    else if (key == u"sender_type")
      actual = QString::number(m.senderType);
    else if (key == u"msg_type")
      actual = QString::number(m.msgType);
    else if (key == u"is_revoked")
      actual = m.isRevoked ? "true" : "false";
    else if (key == u"is_deleted")
      actual = m.isDeleted ? "true" : "false";
    else if (key == u"content")
      actual = m.content;
    else if (key == u"extra")
      actual = QString::fromStdString(m.extra->dump());
    else if (key == u"visible_to")
      actual = m.visibleTo ? m.visibleTo->join(',') : "<none>";
    else if (key == u"client_msg_id")
      actual = opt(m.clientMsgId);
    else if (key == u"quoted_message_id")
      actual = opt(m.quotedMessageId);
    else if (key == u"status")
      actual = opt(m.status);
    QCOMPARE(actual, expected);
  }

  // A missing and a null created_at give the same error. The other errors name the JSON type that
  // arrived, so "2.5" is reported as a string and not as a fraction.
  void readFailures_data() {
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("error");
    QTest::newRow("created_at missing") << QByteArray(R"({"msg_id": "1"})")
                                        << "MessageModel.created_at is required and must be int";
    QTest::newRow("created_at null") << QByteArray(R"({"created_at": null})")
                                     << "MessageModel.created_at is required and must be int";
    QTest::newRow("created_at fraction")
        << QByteArray(R"({"created_at": 1.5})")
        << "MessageModel.created_at expects integer number, got float";
    QTest::newRow("sender_type 2.5 text")
        << QByteArray(R"({"created_at": 1, "sender_type": "2.5"})")
        << "MessageModel.sender_type expects integer number, got string";
    // A boolean is refused here, while toMessageRow takes one for the same field and stores it as
    // 1.
    QTest::newRow("msg_type bool") << QByteArray(R"({"created_at": 1, "msg_type": true})")
                                   << "MessageModel.msg_type expects integer number, got boolean";
    QTest::newRow("not a map") << QByteArray(R"("x")") << "MessageModel expects a map, got string";
  }
  void readFailures() {
    QFETCH(QByteArray, map);
    QFETCH(QString, error);
    // The map is read as it stands, not merged over the base, which would supply the missing
    // created_at and hide that failure.
    const auto r = MessageModel::fromMap(j(map));
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
  }

  // Text from the store or the service nested deeply enough to exhaust the stack when the value
  // is later copied or written out: read as malformed, not kept.
  void deeplyNestedTextIsNotKept() {
    const int depth = 200000;
    // Both texts are well-formed JSON, so their depth is the one reason left for not keeping them.
    const std::string deepObject = [&] {
      std::string s;
      for (int i = 0; i < depth; ++i)
        s += "{\"a\":";
      s += "1";
      s.append(std::size_t(depth), '}');
      return s;
    }();
    const std::string deepList =
        std::string(std::size_t(depth), '[') + "\"x\"" + std::string(std::size_t(depth), ']');
    Json map = message("{}");
    map["extra"] = deepObject;
    // The good entry "u1" stands beside the deep one: the list is given up whole, not cut down to
    // its readable part.
    map["visible_to"] = "[\"u1\", " + deepList + "]";
    const auto r = MessageModel::fromMap(map);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The message itself still reads; its extra falls back to an empty object and its visible_to
    // to none.
    QCOMPARE(r->extra, Json::object());
    QVERIFY(!r->visibleTo);
    // Copying and writing out both walk through nested values, so they are run here to show that
    // nothing deep was kept.
    const MessageModel copy = r->copyWith({});
    QCOMPARE(copy.toMap()["extra"], nlohmann::ordered_json::object());
    // The helper for payload maps has to apply the same limit to text it is handed directly.
    QCOMPARE(yorb::json::coercePayloadMap(Json(deepObject)), Json::object());
  }

  void toMapWritesOnlyWhatIsSet() {
    // Neither field survives the read: is_thinking stays false although the map says true, and
    // inbox_seq is not written by toMap. A stream frame is what sets isThinking.
    const auto plain = MessageModel::fromMap(message(R"({"inbox_seq": 4, "is_thinking": true})"));
    QVERIFY(plain.ok());
    QVERIFY(!plain->isThinking);
    const nlohmann::ordered_json m = plain->toMap();
    QStringList keys;
    for (const auto& [k, v] : m.items())
      keys << QString::fromStdString(k);
    // The ordered map keeps the order of writing, so this checks the sequence of the ten keys too.
    // Optional fields that are not set leave no key behind.
    QCOMPARE(keys, QStringList({"msg_id", "session_id", "sender_id", "sender_type", "msg_type",
                                "content", "extra", "is_deleted", "is_revoked", "created_at"}));

    // Sets the five optional fields, which brings the ten keys to fifteen.
    const MessageModel full = plain->copyWith({.clientMsgId = "c1",
                                               .status = "sending",
                                               .agentDeliveryStatus = "queued",
                                               .quotedMessageId = "9",
                                               .visibleTo = QStringList{"u1"}});
    const nlohmann::ordered_json fm = full.toMap();
    QCOMPARE(fm["status"], "sending");
    QCOMPARE(fm["visible_to"], nlohmann::ordered_json::array({"u1"}));
    QCOMPARE(fm.size(), size_t(15));
    // Reading the written map back has to give an equal model, so a field that toMap wrote under
    // another key or form would show here.
    const auto back = MessageModel::fromMap(Json(fm));
    QVERIFY(back.ok());
    QCOMPARE(*back, full);
  }

  // A field left out of copyWith keeps its old value, as status does here, so there is no way to
  // unset one through it.
  void copyWithCannotClear() {
    const MessageModel m =
        *MessageModel::fromMap(message(R"({"status": "failed", "is_revoked": true})"));
    // An array is no valid extra and an empty list is no valid visibleTo; the copy keeps the rules
    // that fromMap sets up.
    const MessageModel c =
        m.copyWith({.content = "new", .extra = Json::array(), .visibleTo = QStringList()});
    QCOMPARE(c.content, QStringLiteral("new"));
    QCOMPARE(c.status, m.status);
    QVERIFY(c.extra->is_object()); // extra stays an object
    QVERIFY(!c.visibleTo);         // never an empty list
    QVERIFY(c.isRevoked);
  }

  void streamPlaceholder() {
    // Stands for a list in which no message is shown yet, so the placeholder's time has to come
    // from the frame.
    const auto none = [](const QString&) { return std::optional<qint64>(); };
    // Ids and session come from the arguments, not from the frame. In the frame the quoted id "0"
    // means no quote, the number 42 becomes text, and the text "1" counts as true for is_thinking.
    const MessageModel m = MessageModel::fromStreamFrame(
        j(R"({"quoted_message_id": "0", "sender_id": 42, "sender_type": -3, "is_thinking": "1",
              "created_at": 1700000000, "visible_to": ["u"]})"),
        "m1", "s1", none);
    QCOMPARE(m.msgId, QStringLiteral("m1"));
    QCOMPARE(m.sessionId, QStringLiteral("s1"));
    QCOMPARE(m.msgType, 4);
    QVERIFY(!m.quotedMessageId);
    QCOMPARE(m.senderId, QStringLiteral("42"));
    QCOMPARE(m.senderType, 1); // raised to 1
    QVERIFY(m.isThinking);
    // Frame times in seconds are scaled by 1000, as in fromMap.
    QCOMPARE(m.createdAt, 1700000000000LL);
    QCOMPARE(m.visibleTo, std::optional<QStringList>(QStringList{"u"}));
    QVERIFY(m.content.isEmpty() && m.extra->empty() && !m.status);

    // Without a frame time the message already shown under this id gives it.
    const auto shown = [](const QString& id) {
      // Knows a time for m1 alone, so the same lookup serves the found case here and the fallback
      // for m2 below.
      return id == u"m1" ? std::optional<qint64>(5000) : std::nullopt;
    };
    const MessageModel later = MessageModel::fromStreamFrame(
        j(R"({"quoted_message_id": " 8 ", "sender_type": "2"})"), "m1", "s1", shown);
    // The time of the message already shown is in milliseconds and is taken over unscaled, which
    // keeps the placeholder at its place in the list.
    QCOMPARE(later.createdAt, 5000);
    QCOMPARE(later.quotedMessageId, std::optional<QString>("8"));
    QCOMPARE(later.senderType, 2);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // "x" is no time and m2 is not shown, so the current time is left. The clock is read before
    // the call, so the result cannot be smaller.
    QVERIFY(MessageModel::resolveStreamCreatedAt(Json("x"), "m2", shown) >= before);
  }

  void cardLinkOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cardOnly");
    QTest::newRow("plain link") << "[Card](yorb://card/abc)" << true;
    QTest::newRow("blanks and breaks around") << " \n [Card](yorb://card/a?b=1) \n" << true;
    QTest::newRow("line breaks in label") << "[Line 1\nLine 2\r\n](yorb://card/x)" << true;
    QTest::newRow("followed by text") << "[Card](yorb://card/abc) see above" << false;
    QTest::newRow("text before") << "look [Card](yorb://card/abc)" << false;
    QTest::newRow("empty card path") << "[Card](yorb://card/)" << false;
    QTest::newRow("space in url") << "[Card](yorb://card/a b)" << false;
    QTest::newRow("other scheme") << "[Card](https://card/abc)" << false;
    QTest::newRow("case sensitive") << "[Card](YORB://card/abc)" << false;
    QTest::newRow("blank") << " \n " << false;
  }
  void cardLinkOnly() {
    QFETCH(QString, text);
    QFETCH(bool, cardOnly);
    QCOMPARE(isCardLinkMessage(text), cardOnly);
  }

  // What a message shows live and what it shows read back from its row are the same text.
  void contentIsTheSameFromItsRow_data() {
    // The fields go through two paths, read directly and by way of a store row, and "shown" is the
    // text both must give.
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("shown");
    // Structured content is shown as compact JSON with its keys sorted, so "n" comes before "type"
    // whatever order it arrived in.
    QTest::newRow("object") << QByteArray(R"({"content": {"type": "card", "n": 1}})")
                            << R"({"n":1,"type":"card"})";
    QTest::newRow("list") << QByteArray(R"({"content": [1, "a"]})") << R"([1,"a"])";
    // Content that was text from the start is left alone even if it parses as JSON; writing it out
    // anew would lose the blank in "[1, 2]".
    QTest::newRow("JSON typed as text") << QByteArray(R"({"content": "[1, 2]"})") << "[1, 2]";
    QTest::newRow("number") << QByteArray(R"({"content": 5})") << "5";
    QTest::newRow("blank, then final_content")
        << QByteArray(R"({"content": " ", "final_content": "done"})") << "done";
    QTest::newRow("missing, then text") << QByteArray(R"({"text": "hello"})") << "hello";
    QTest::newRow("then extra summary")
        << QByteArray(R"({"content": "", "extra": {"summary": "sum"}})") << "sum";
    QTest::newRow("nothing: blank stands") << QByteArray(R"({"content": "  "})") << "  ";
  }
  void contentIsTheSameFromItsRow() {
    QFETCH(QByteArray, fields);
    QFETCH(QString, shown);
    const auto live = MessageModel::fromMap(message(fields));
    QVERIFY2(live.ok(), qPrintable(live.error));
    QCOMPARE(live->content, shown);
    const auto row = toMessageRow(message(fields));
    QVERIFY2(row.ok(), qPrintable(row.error));
    // Columns hold plain values, so a leftover object or list would mean that the row differs from
    // what the store gives back.
    for (const auto& [column, value] : row->items())
      QVERIFY2(!value.is_structured(), column.c_str()); // as the store keeps it
    const auto reloaded = MessageModel::fromMap(*row);
    QVERIFY2(reloaded.ok(), qPrintable(reloaded.error));
    QCOMPARE(reloaded->content, shown);
  }

  // A row of some columns (an update) gets no content it did not carry.
  void rowWithoutContentSetsNone() {
    // An update carries just the changed columns. An empty content added here would overwrite the
    // stored text.
    const auto row = toMessageRow(j(R"({"msg_id": "1", "status": "success"})"));
    QVERIFY2(row.ok(), qPrintable(row.error));
    QVERIFY(!row->contains("content"));
  }

  void messageRow() {
    const MessageModel m = *MessageModel::fromMap(message(
        R"({"extra": {"k": 1}, "visible_to": ["u1"], "client_msg_id": "c", "status": "sending"})"));
    // local_seq and inbox_seq are added by hand, since toMap does not write them. A null is a
    // value for a column and has to stay in the row.
    nlohmann::ordered_json map = m.toMap();
    map["local_seq"] = "c";
    map["inbox_seq"] = nullptr;
    const auto row = toMessageRow(map);
    QVERIFY2(row.ok(), qPrintable(row.error));
    Json expected = j(R"({"msg_id": "1", "session_id": "s", "sender_id": "", "sender_type": 1,
      "msg_type": 1, "content": "", "created_at": 1700000000000, "status": "sending",
      "local_seq": "c", "inbox_seq": null})");
    expected["extra"] = j(R"({"k": 1})").dump(); // JSON text columns
    expected["visible_to"] = j(R"(["u1"])").dump();
    QCOMPARE(*row, expected); // client_msg_id, is_deleted and is_revoked are no columns

    // The text "1700000000" becomes a number and is scaled to milliseconds. Columns missing from
    // the map are not demanded, so a row may be as small as this one.
    QCOMPARE((*toMessageRow(j(R"({"created_at": "1700000000", "msg_type": true})")))["created_at"],
             Json(1700000000000LL)); // scaled; a boolean column value becomes 1 first
    // Row errors name the table and column, unlike those of fromMap, which name the model's field.
    QCOMPARE(toMessageRow(j(R"({"inbox_seq": "x"})")).error,
             QStringLiteral("messages.inbox_seq expects integer number, got string"));
  }

  void sortRows() {
    // Three rows share the time 1, once as text and once without an id, to exercise the tie rule.
    // The row "ms" is already in milliseconds and must sort last.
    const std::vector<Json> rows = {j(R"({"msg_id": "ms", "created_at": 10000000000})"),
                                    j(R"({"msg_id": "b", "created_at": 2})"),
                                    j(R"({"msg_id": "10", "created_at": 1, "msg_type": "4"})"),
                                    j(R"({"created_at": 1})"),
                                    j(R"({"msg_id": "9", "created_at": "1"})")};
    // Sorting also converts the times: 1 becomes 1000 and 2 becomes 2000, while 10000000000 stays.
    // Comparing before the scaling would mix the two units.
    const auto sorted = sortMessageRows(rows);
    QVERIFY2(sorted.ok(), qPrintable(sorted.error));
    QStringList order;
    for (const Json& r : *sorted)
      order << QString::fromStdString(r.value("msg_id", "-")) + "@" +
                   QString::number(r["created_at"].get<qint64>());
    // Seconds scaled; equal times by id as text (missing id first, "10" before "9").
    QCOMPARE(order, QStringList({"-@1000", "10@1000", "9@1000", "b@2000", "ms@10000000000"}));
    // The message type is validated but stays the text "4"; created_at is the field the sort
    // rewrites.
    QCOMPARE((*sorted)[1]["msg_type"], Json("4")); // checked, not rewritten

    // A row with no time, or one with an unreadable type, fails the whole sort with an error
    // naming the column; it is not skipped.
    QCOMPARE(sortMessageRows({j(R"({"msg_id": "1"})")}).error,
             QStringLiteral("messages.created_at expects integer number, got null"));
    QCOMPARE(sortMessageRows({j(R"({"created_at": 1, "msg_type": "x"})")}).error,
             QStringLiteral("messages.msg_type expects integer number, got string"));
  }
};

YORB_TEST(MessageModelTest)
#include "MessageModelTest.moc"
