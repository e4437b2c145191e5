// The window and paging reads of the store (keyset order, ties, placeholders left out, records
// read as the message reader reads maps) and the two batch writes (replace, and merge for
// history rows).
#include "TestRegistry.h"

#include "StoreTestSupport.h"
#include "records/MessageModel.h"
#include "records/MessageRows.h"

#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;
using Json = nlohmann::json;
using yorb::im::MessageModel;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

constexpr qint64 kT = 1766300000000;

Json row(const std::string& id, qint64 createdAt, int type = 1) {
  return Json{{"msg_id", id}, {"session_id", "s"}, {"msg_type", type}, {"created_at", createdAt}};
}

QStringList idsOf(const LocalDb::Records& records) {
  QStringList ids;
  for (const MessageModel& m : records)
    ids << m.msgId;
  return ids;
}

LocalDb::Records read(yorb::core::Task<yorb::core::Outcome<LocalDb::Records>> task) {
  const auto out = awaitTask(std::move(task));
  if (!out || !out->ok()) return {};
  return out->value();
}

void execNow(const std::string& sql) {
  const auto out =
      awaitTask(LocalDb::withDatabase("exec(test)", [sql](SqliteDatabase& db) { db.exec(sql); }));
  QVERIFY(out && out->ok());
}

Json storedRow(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  return out && out->ok() && out->value() ? *out->value() : Json();
}

// Values whose JSON text takes every path of the writer: plain and escaped texts, non-ASCII and
// broken UTF-8, the extremes of the integers, reals, empty and deep containers, and keys that
// need escaping or are not ASCII (each in an object whose other keys are plain).
Json everyKindOfJson() {
  Json deep = "bottom";
  for (int i = 0; i < 40; ++i)
    deep = i % 2 ? Json::array({deep}) : Json{{"d", deep}};
  return Json{{"plain", "words, digits 0-9 and / marks"},
              {"escaped", "tab\there \"quoted\" back\\slash"},
              {"unicode", "\xe4\xbd\xa0\xe5\xa5\xbd"},
              {"broken", "a\xff\xfe b"},
              {"control", std::string("nul\0 bell\x07 del\x7f", 15)},
              {"numbers",
               {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                0, -1, 0.1, -2.5e300, 1.0}},
              {"unsigned", 18446744073709551615ull},
              {"flags", {true, false, nullptr}},
              {"empty", {{"object", Json::object()}, {"list", Json::array()}, {"text", ""}}},
              {"keys",
               {{{"a", 1}, {"quote \" key", 2}},
                {{"a", 1}, {"back\\slash", 2}},
                {{"a", 1}, {"tab\tkey", 2}},
                {{"a", 1},
                 {"\xc3\xbc"
                  "ber",
                  2}}}},
              {"list", {"a", 1, nullptr, 2.5, {{"k", "v"}}, "\xc3\xa9"}},
              {"deep", deep}};
}

// Maps of every kind of value a message map brings, each with the row form im::toMessageRow
// gives it.
std::vector<std::pair<const char*, Json>> rowFormMaps() {
  return {{"message map", Json{{"msg_id", "1"},
                               {"session_id", "s"},
                               {"is_deleted", true},
                               {"client_msg_id", "c"},
                               {"extra", {{"k", 1}}},
                               {"visible_to", {"a"}},
                               {"created_at", 1766300000},
                               {"content", "x"}}},
          {"fallback content",
           Json{{"msg_id", "2"}, {"content", " "}, {"final_content", "done"}, {"created_at", 1}}},
          {"object content and booleans", Json{{"msg_id", "3"},
                                               {"content", {{"a", 1}}},
                                               {"msg_type", true},
                                               {"status", false},
                                               {"created_at", true}}},
          {"huge and float values", Json{{"msg_id", "4"},
                                         {"sender_id", 18446744073709551615ull},
                                         {"status", 1.5},
                                         {"created_at", 7}}},
          {"JSON texts of every kind of value", Json{{"msg_id", "5"},
                                                     {"created_at", 8},
                                                     {"extra", everyKindOfJson()},
                                                     {"visible_to", everyKindOfJson()["list"]}}}};
}

// The stored row of `map` holds what its row form says, column by column.
void expectStoredAsRowForm(const Json& map) {
  const auto expected = yorb::im::toMessageRow(map);
  QVERIFY(expected.ok());
  const Json row = storedRow(QString::fromStdString(map["msg_id"].get<std::string>()));
  for (const auto& [key, value] : expected->items()) {
    // Text columns keep numbers as their text (the column's affinity).
    const QString want = value.is_number_unsigned() ? QString::fromStdString(value.dump())
                                                    : yorb::json::textForm(value);
    QVERIFY2(yorb::json::textForm(row[key]) == want,
             qPrintable(QString::fromStdString(key + ": " + row[key].dump())));
  }
}

// Every stored row, oldest first, each read as a map and then by the map reader: what the
// window reads must give the same records.
auto readThroughMaps() {
  return awaitTask(LocalDb::readOr(
      "maps(test)",
      [](SqliteDatabase& db) {
        SqliteStatement st = db.prepare("SELECT * FROM messages ORDER BY created_at");
        LocalDb::Records records;
        while (st.step()) {
          auto fromMap = MessageModel::fromMap(st.rowJson());
          if (!fromMap.ok()) throw DbError(fromMap.error);
          records.push_back(*fromMap);
        }
        return records;
      },
      LocalDb::Records{}));
}

} // namespace

class LocalDbMessageWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  int next_ = 0;

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  void init() { QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("window_%1").arg(++next_)))); }
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  void keysetPagesSplitTiesByIdText() {
    // Equal times: "10" < "9" as text, so the order is 10, 11, 8, 9.
    const auto stored = awaitTask(LocalDb::batchInsertMessages(
        {row("8", kT), row("9", kT), row("10", kT), row("11", kT), row("5", kT - 1),
         row("6", kT - 1, 4), row("12", kT + 1),
         Json{{"msg_id", "x"}, {"session_id", "t"}, {"created_at", kT}}}));
    QVERIFY(stored && stored->ok());
    QCOMPARE(idsOf(read(LocalDb::getLatestMessageRecords("s", 10))),
             (QStringList{"5", "10", "11", "8", "9", "12"}));
    QCOMPARE(idsOf(read(LocalDb::queryMessagesBefore("s", kT, "8", 41))),
             (QStringList{"5", "10", "11"}));
    QCOMPARE(idsOf(read(LocalDb::queryMessagesAfter("s", kT, "11", 41))),
             (QStringList{"8", "9", "12"}));
    // A bound in seconds is scaled like every stored time; the limit keeps the rows next to it.
    QCOMPARE(idsOf(read(LocalDb::queryMessagesBefore("s", kT / 1000, "0", 2))), (QStringList{"5"}));
    QCOMPARE(idsOf(read(LocalDb::queryMessagesAfter("s", kT - 1, "5", 2))),
             (QStringList{"10", "11"}));
    QCOMPARE(idsOf(read(LocalDb::getLatestMessageRecords("s", 2))), (QStringList{"9", "12"}));
  }

  void recordsReadAsTheMapReaderReads_data() {
    QTest::addColumn<std::string>("values");
    // A pending row's local_seq is its record's client id, so that the service's copy of it can
    // take its place in the open list.
    QTest::addColumn<QString>("clientId");
    QTest::newRow("plain") << std::string("'1', 's', ' 7 ', 2, 1, 'hi', '{\"a\":1}', ' 3 ', "
                                          "'success', 'queued', 1766300000, '[\"u\", \"\"]', NULL")
                           << QString();
    QTest::newRow("blank content from extra")
        << std::string("'2', 's', NULL, NULL, NULL, '  ', '{\"summary\":\"sum\"}', NULL, NULL, "
                       "NULL, 1766300000000, '[]', NULL")
        << QString();
    QTest::newRow("extra not JSON")
        << std::string("'3', 's', 9, 1, 1, 'x', 'nope', NULL, NULL, NULL, 1766300000000, 'nope', "
                       "NULL")
        << QString();
    QTest::newRow("blob content goes through the map reader")
        << std::string("'4', 's', '9', 1, 1, x'6869', NULL, NULL, NULL, NULL, 1766300000000, NULL, "
                       "' c-4 '")
        << QStringLiteral("c-4");
    QTest::newRow("pending stub")
        << std::string("'temp_c-5', 's', '9', 1, 1, 'mine', '{}', NULL, 'failed', NULL, "
                       "1766300000000, NULL, 'c-5'")
        << QStringLiteral("c-5");
    QTest::newRow("blank local sequence")
        << std::string("'6', 's', '9', 1, 1, 'mine', '{}', NULL, 'sending', NULL, "
                       "1766300000000, NULL, '  '")
        << QString();
    QTest::newRow("numeric local sequence goes through the map reader")
        << std::string("'7', 's', '9', 1, 1, 'mine', '{}', NULL, 'sending', NULL, "
                       "1766300000000, NULL, 77")
        << QStringLiteral("77");
  }
  void recordsReadAsTheMapReaderReads() {
    QFETCH(std::string, values);
    QFETCH(QString, clientId);
    execNow("INSERT INTO messages (msg_id, session_id, sender_id, sender_type, msg_type, content, "
            "extra, quoted_message_id, status, agent_delivery_status, created_at, visible_to, "
            "local_seq) VALUES (" +
            values + ")");
    const auto out = awaitTask(LocalDb::readOr(
        "both(test)",
        [](SqliteDatabase& db) {
          SqliteStatement st = db.prepare("SELECT * FROM messages");
          st.step();
          const Json map = st.rowJson();
          auto fromMap = MessageModel::fromMap(map);
          if (!fromMap.ok()) throw DbError(fromMap.error);
          return std::make_pair(*fromMap, 0);
        },
        std::make_pair(MessageModel{}, 1)));
    QVERIFY(out && out->ok() && out->value().second == 0);
    const LocalDb::Records records = read(LocalDb::getLatestMessageRecords("s", 5));
    QCOMPARE(records.size(), std::size_t(1));
    QVERIFY(records.front() == out->value().first);
    QCOMPARE(records.front().clientMsgId.value_or(QString()), clientId);
    QCOMPARE(records.front().clientMsgId.has_value(), !clientId.isEmpty());
  }

  // The rows of one read share the texts and extras they repeat: each record must still hold its
  // own row's values when the next row's differ, are missing, or repeat another column's.
  void windowRowsReadEachTheirOwnTexts() {
    // Row 4's blob content sends it through the map reader, between two rows of the same extra.
    execNow("INSERT INTO messages (msg_id, session_id, sender_id, msg_type, content, extra, "
            "status, agent_delivery_status, created_at) VALUES "
            "('1', 's', 'a', 1, 'a', '{\"k\":1}', 'success', NULL, 1766300000001), "
            "('2', 's', ' a ', 1, 'b', '{\"k\":1}', NULL, 'queued', 1766300000002), "
            "('3', 's', 'b', 1, 'c', '{\"k\":[2]}', 'success', 'queued', 1766300000003), "
            "('4', 's', NULL, 1, x'6869', '{\"k\":[2]}', 'failed', 'success', 1766300000004), "
            "('5', 's', 'b', 1, ' ', '{\"k\":[2],\"summary\":\"s\"}', 'queued', NULL, "
            "1766300000005), "
            "('6', 's', 'b', 1, 'f', '{\"k\":[2],\"summary\":\"s\"}', NULL, NULL, "
            "1766300000006)");
    const auto out = readThroughMaps();
    QVERIFY(out && out->ok());
    const LocalDb::Records records = read(LocalDb::getLatestMessageRecords("s", 10));
    QCOMPARE(records.size(), std::size_t(6));
    for (std::size_t i = 0; i < records.size(); ++i) {
      QCOMPARE(records[i].msgId, out->value()[i].msgId);
      QCOMPARE(records[i].senderId, out->value()[i].senderId);
      QCOMPARE(records[i].content, out->value()[i].content);
      QVERIFY(records[i].extra == out->value()[i].extra);
      QCOMPARE(records[i].status.value_or("none"), out->value()[i].status.value_or("none"));
      QCOMPARE(records[i].agentDeliveryStatus.value_or("none"),
               out->value()[i].agentDeliveryStatus.value_or("none"));
      QVERIFY(records[i] == out->value()[i]);
    }
  }

  // A read of many rows is handed over in several chunks: the extras and texts the rows repeat
  // run across the chunks' edges, and rows read through the map reader sit in later chunks.
  void readsOfManyRowsGiveWhatTheMapReaderGives() {
    std::string values;
    for (int i = 1; i <= 100; ++i) {
      const std::string content = i % 29 == 0 ? "x'6869'" : "'text " + std::to_string(i) + "'";
      const std::string extra =
          i % 9 == 0 ? "'{\"summary\":\"s\"}'" : "'{\"k\":" + std::to_string(i / 7) + "}'";
      values += std::string(values.empty() ? "" : ", ") + "('" + std::to_string(i) + "', 's', " +
                (i % 3 ? "'a'" : "'b'") + ", 1, " + content + ", " + extra + ", " +
                (i % 4 ? "'success'" : "NULL") + ", " + std::to_string(kT + i) + ")";
    }
    execNow("INSERT INTO messages (msg_id, session_id, sender_id, msg_type, content, extra, "
            "status, created_at) VALUES " +
            values);
    const auto maps = readThroughMaps();
    QVERIFY(maps && maps->ok() && maps->value().size() == 100);
    const LocalDb::Records& all = maps->value();
    const auto expect = [&all](const LocalDb::Records& records, std::size_t first,
                               std::size_t count) {
      QCOMPARE(records.size(), count);
      for (std::size_t i = 0; i < count; ++i)
        QVERIFY2(records[i] == all[first + i], qPrintable(records[i].msgId));
    };
    expect(read(LocalDb::getLatestMessageRecords("s", 121)), 0, 100);
    expect(read(LocalDb::getLatestMessageRecords("s", 70)), 30, 70);
    expect(read(LocalDb::queryMessagesBefore("s", kT + 91, "91", 80)), 10, 80);
    expect(read(LocalDb::queryMessagesAfter("s", kT + 5, "5", 90)), 5, 90);
  }

  // The first unreadable row in the statement's order fails the read with the reader's text,
  // also when the rows before it were already handed over; a read queued for a user who is not
  // the active one gives no rows.
  void unreadableRowFailsTheRead() {
    execNow("INSERT INTO messages (msg_id, session_id, msg_type, created_at) "
            "VALUES ('1', 's', 'two', 1766300000000)");
    const auto out = awaitTask(LocalDb::getLatestMessageRecords("s", 5));
    QVERIFY(out && !out->ok());
    QCOMPARE(out->error().message,
             QStringLiteral("MessageModel.msg_type expects integer number, got string"));

    std::string values;
    for (int i = 2; i <= 60; ++i)
      values += ", ('" + std::to_string(i) + "', 's', 1, 1, " + std::to_string(kT + i) + ")";
    execNow("INSERT INTO messages (msg_id, session_id, sender_type, msg_type, created_at) VALUES "
            "('61', 's', 'x', 1, " +
            std::to_string(kT + 1) + ")" + values);
    const auto newest = awaitTask(LocalDb::getLatestMessageRecords("s", 100));
    QVERIFY(newest && !newest->ok());
    QCOMPARE(newest->error().message,
             QStringLiteral("MessageModel.sender_type expects integer number, got string"));
    const auto oldest = awaitTask(LocalDb::queryMessagesAfter("s", kT - 1, "0", 100));
    QVERIFY(oldest && !oldest->ok());
    QCOMPARE(oldest->error().message,
             QStringLiteral("MessageModel.msg_type expects integer number, got string"));

    const auto elsewhere =
        awaitTask(LocalDb::getLatestMessageRecords("s", 5, QStringLiteral("someone_else")));
    QVERIFY(elsewhere && elsewhere->ok() && elsewhere->value().empty());
  }

  void batchStoresWhatTheRowFormSays_data() {
    QTest::addColumn<Json>("map");
    for (const auto& [name, map] : rowFormMaps())
      QTest::newRow(name) << map;
  }
  void batchStoresWhatTheRowFormSays() {
    QFETCH(Json, map);
    const auto stored = awaitTask(LocalDb::batchInsertMessages({map}));
    QVERIFY(stored && stored->ok() && stored->value() == 1);
    expectStoredAsRowForm(map);
  }

  // One batch binds every map with what it kept from the ones before (the values of the columns,
  // the JSON writer's buffer), and is read in several chunks: each row must still hold only its
  // own map's values.
  void oneBatchStoresEachMapAsItsOwn() {
    std::vector<Json> maps;
    for (int i = 0; i < 70; ++i)
      maps.push_back(Json{{"msg_id", "n" + std::to_string(i)},
                          {"content", "text " + std::to_string(i)},
                          {"extra", {{"i", i}}},
                          {"created_at", i}});
    maps.push_back(Json{{"msg_id", "long"},
                        {"session_id", "s"},
                        {"extra", {{"mentions", {"a", "b", "c"}}, {"note", "a longer extra"}}},
                        {"visible_to", {"a", "b"}},
                        {"content", "first"},
                        {"created_at", 5}});
    for (const auto& [name, map] : rowFormMaps())
      maps.push_back(map);
    const std::size_t count = maps.size();
    const auto stored = awaitTask(LocalDb::batchInsertMessages(maps));
    QVERIFY(stored && stored->ok() && stored->value() == int(count));
    for (const Json& map : maps)
      expectStoredAsRowForm(map);
  }

  void historyRowsKeepWhatTheyDoNotCarry() {
    const auto acked =
        awaitTask(LocalDb::batchInsertMessages({Json{{"msg_id", "7"},
                                                     {"content", "a"},
                                                     {"status", "success"},
                                                     {"local_seq", "c"},
                                                     {"agent_delivery_status", "responded"},
                                                     {"inbox_seq", 9},
                                                     {"created_at", kT}}}));
    QVERIFY(acked && acked->ok());
    const auto merged = awaitTask(LocalDb::batchUpsertMessages(
        {Json{
             {"msg_id", "7"}, {"content", "b"}, {"quoted_message_id", nullptr}, {"created_at", kT}},
         Json{{"msg_id", "8"}, {"content", "new"}, {"created_at", kT}}, Json{{"inbox_seq", "x"}}}));
    QVERIFY(merged && merged->ok());
    QCOMPARE(merged->value(), 2);
    const Json seven = storedRow("7");
    QCOMPARE(seven["content"], Json("b"));
    QCOMPARE(seven["status"], Json("success"));
    QCOMPARE(seven["agent_delivery_status"], Json("responded"));
    QCOMPARE(seven["local_seq"], Json("c"));
    QCOMPARE(seven["inbox_seq"], Json(9));
    QCOMPARE(storedRow("8")["content"], Json("new"));
    // The plain batch still replaces the row whole.
    QVERIFY(awaitTask(LocalDb::batchInsertMessages({Json{{"msg_id", "7"}, {"created_at", kT}}})));
    QCOMPARE(storedRow("7")["status"], Json());
  }
};

YORB_TEST(LocalDbMessageWindowTest)
#include "LocalDbMessageWindowTest.moc"
