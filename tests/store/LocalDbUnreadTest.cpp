// Unread counts in the store: the count writes, the snapshot replacement, the newest server id
// a receipt names and the unread messages that mention the user.
#include "TestRegistry.h"

#include "StoreTestSupport.h"

#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;
using Json = nlohmann::json;

namespace {

// The defaults describe a message from user "2" without extra data. A null local_seq marks a
// server row, and a text there makes the row a local stub.
Json message(const char* id, const char* session, qint64 createdAt, const Json& extra = nullptr,
             const char* sender = "2", const Json& localSeq = nullptr) {
  return Json{{"msg_id", id},   {"session_id", session}, {"sender_id", sender},
              {"msg_type", 1},  {"content", "x"},        {"created_at", createdAt},
              {"extra", extra}, {"local_seq", localSeq}};
}

// True only if the insert reports as many rows as it was given. The size is read first because the
// vector is moved into the call.
bool store(std::vector<Json> rows) {
  const std::size_t n = rows.size();
  const auto out = awaitTask(LocalDb::batchInsertMessages(std::move(rows)));
  return out && out->ok() && std::size_t(out->value()) == n;
}

// The text "<no row>" can never equal a number, so a missing row or a failed read is not mistaken
// for a count of 0.
Json unreadOf(const char* id) {
  const auto out = awaitTask(LocalDb::getSessionRecord(QString::fromLatin1(id)));
  return out && out->ok() && out->value() ? (*out->value())["unread_count"] : Json("<no row>");
}

bool session(const char* id, qint64 unread) {
  const auto out = awaitTask(LocalDb::upsertSessionRow({{"session_id", id},
                                                        {"type", "group"},
                                                        {"updated_at", 1766300000000},
                                                        {"unread_count", unread}}));
  return out && out->ok() && out->value();
}

} // namespace

class LocalDbUnreadTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  int next_ = 0;

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  // Qt Test runs this before each data row too, not just before each test function. The tables
  // below reuse ids such as "1" and "s", so each row needs its own user: unread_1, unread_2 and so
  // on.
  void init() { QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("unread_%1").arg(++next_)))); }
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  void countWrites() {
    QVERIFY(session("s", 4));
    // A negative count is stored as 0, here replacing 4, and the blanks around the id are trimmed.
    QVERIFY(awaitTask(LocalDb::setUnreadCount(QStringLiteral(" s "), -3)));
    QCOMPARE(unreadOf("s"), Json(0));
    QVERIFY(awaitTask(LocalDb::setUnreadCount(QStringLiteral("s"), 6)));
    QCOMPARE(unreadOf("s"), Json(6));
    // As with the row writes, a blank id is answered with ok and no value, not with an error.
    const auto blank = awaitTask(LocalDb::setUnreadCount(QStringLiteral("  "), 2));
    QVERIFY(blank && blank->ok() && !blank->value());
    QVERIFY(awaitTask(LocalDb::clearSessionUnread(QStringLiteral("s"))));
    QCOMPARE(unreadOf("s"), Json(0));
  }

  void replacementResetsEveryCountAndAddsPlaceholders() {
    QVERIFY(session("a", 3));
    QVERIFY(session("b", 7));
    // One key for each case: "a" goes from 3 to 2, "new" has no row yet and gets one, "zero" has
    // no row and must not get one for a count of 0. "b" is not named, so it falls from 7 to 0. The
    // empty key must not make the call fail.
    const QMap<QString, qint64> counts{{"a", 2}, {"new", 5}, {"zero", 0}, {"", 4}};
    const auto out = awaitTask(LocalDb::replaceUnreadCounts(counts));
    QVERIFY(out && out->ok());
    QCOMPARE(unreadOf("a"), Json(2));
    QCOMPARE(unreadOf("b"), Json(0));
    QCOMPARE(unreadOf("zero"), Json("<no row>"));
    const auto placeholder = awaitTask(LocalDb::getSessionRecord(QStringLiteral("new")));
    QVERIFY(placeholder && placeholder->ok() && placeholder->value());
    const Json row = *placeholder->value();
    QCOMPARE(row["unread_count"], Json(5));
    QCOMPARE(row["type"], Json("private"));
    QCOMPARE(row["title"], Json(""));
    QCOMPARE(row["is_pinned"], Json(0));
    // The placeholder needs a time in milliseconds. A value in seconds, such as 1766300000, would
    // stay below this bound.
    QVERIFY(row["updated_at"].get<qint64>() > 1700000000000);
  }

  // The newest server id of a session: the greatest numeric value among its rows without a local
  // sequence whose id starts with a digit; of ids with equal value, the greatest text.
  void latestServerId_data() {
    QTest::addColumn<Json>("rows");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("expected");
    // As text "99" sorts after "100", so only a numeric comparison gives 100. The larger 5000
    // drops out for its local sequence and 7000 for its session.
    const Json mixed = {message("99", "s", 1), message("100", "s", 2), message("temp_1", "s", 3),
                        message("5000", "s", 4, nullptr, "1", "local-uuid"),
                        message("7000", "other", 5)};
    QTest::newRow("numeric order; stubs, temporary ids and other sessions left out")
        << mixed << " s "
        << "100";
    // Having no server id is a normal answer, an empty text in an ok result.
    QTest::newRow("session without messages") << mixed << "empty"
                                              << "";
    // Either rule alone excludes a row: "5000" is numeric but has a local sequence, while temp_2
    // has none but starts with a letter.
    QTest::newRow("only stubs and temporary ids")
        << Json{message("temp_1", "s", 1, nullptr, "1", "a"),
                message("5000", "s", 2, nullptr, "1", "b"), message("temp_2", "s", 3)}
        << "s"
        << "";
    // 200 beats 150 although "0200" sorts first as text, and the id comes back as stored, with its
    // zero.
    QTest::newRow("leading zeros count as their value")
        << Json{message("0200", "s", 1), message("150", "s", 2)} << "s"
        << "0200";
    // 12 beats 9, and the whole id is returned, not only the digits that were compared.
    QTest::newRow("leading digits count, the rest is cut")
        << Json{message("12abc", "s", 1), message("9", "s", 2)} << "s"
        << "12abc";
    // Skipping the blank or the letter would let 300 or 900 win over 7.
    QTest::newRow("a sign, a blank or a letter first is no server id")
        << Json{message("-500", "s", 1), message(" 300", "s", 2), message("x900", "s", 3),
                message("7", "s", 4)}
        << "s"
        << "7";
    // The first id is one below the largest signed 64-bit value, and the second fits no 64-bit
    // integer, so both must be compared without overflow or clamping. The larger one has the
    // earlier created_at, so time does not decide.
    QTest::newRow("beyond 64 bits")
        << Json{message("9223372036854775806", "s", 2), message("99999999999999999999", "s", 1)}
        << "s"
        << "99999999999999999999";
    // All three are worth 7, and "7" is the greatest text because its first character is above
    // "0".
    QTest::newRow("equal values: the greatest text")
        << Json{message("7", "s", 1), message("007", "s", 2), message("07", "s", 3)} << "s"
        << "7";
  }
  void latestServerId() {
    QFETCH(Json, rows);
    QFETCH(QString, session);
    QFETCH(QString, expected);
    QVERIFY(store(std::vector<Json>(rows.begin(), rows.end())));
    const auto latest = awaitTask(LocalDb::getLatestServerMessageId(session));
    QVERIFY(latest && latest->ok());
    QCOMPARE(latest->value(), expected);
  }

  // A stub that the service acknowledges becomes a server row with its new id.
  void acknowledgedStubBecomesTheLatest() {
    QVERIFY(store({message("temp_abc", "s", 2, nullptr, "1", "abc"), message("100", "s", 1)}));
    auto latest = awaitTask(LocalDb::getLatestServerMessageId(QStringLiteral("s")));
    QVERIFY(latest && latest->ok());
    QCOMPARE(latest->value(), QStringLiteral("100"));
    // The stub is found by its local sequence "abc", not by its id temp_abc. For 250 to win
    // afterwards, the row must also stop counting as a stub, since rows with a local sequence are
    // left out.
    const auto acked = awaitTask(LocalDb::updateAckMsg("abc", "250", 9, 0));
    QVERIFY(acked && acked->ok() && acked->value());
    latest = awaitTask(LocalDb::getLatestServerMessageId(QStringLiteral("s")));
    QVERIFY(latest && latest->ok());
    QCOMPARE(latest->value(), QStringLiteral("250"));
  }

  void mentions_data() {
    QTest::addColumn<Json>("rows");
    QTest::addColumn<qint64>("unread");
    QTest::addColumn<bool>("found");
    const Json mention = Json{{"mention_user_ids", {"1001"}}};
    // Newest first: m3, m2, m1.
    QTest::newRow("only the third newest mentions, two unread")
        << Json{message("1", "s", 1, mention), message("2", "s", 2), message("3", "s", 3)}
        << qint64(2) << false;
    QTest::newRow("three unread reach it")
        << Json{message("1", "s", 1, mention), message("2", "s", 2), message("3", "s", 3)}
        << qint64(3) << true;
    // The text is parsed first, then the id is trimmed before comparing. The number 7 in the list
    // must not spoil the match.
    QTest::newRow("extra as JSON text, id with blanks")
        << Json{message("1", "s", 1, R"( {"mention_user_ids": [" 1001 ", 7]} )")} << qint64(1)
        << true;
    // The user's own message is the newest and holds the mention. Were it counted, it would use up
    // the single unread place and be found; skipping it moves that place to message 2, which
    // mentions nobody.
    QTest::newRow("own messages are not unread")
        << Json{message("1", "s", 1, mention, "1001"), message("2", "s", 0)} << qint64(1) << false;
    QTest::newRow("local stubs are not unread")
        << Json{message("1", "s", 2, mention, "2", "uuid"), message("2", "s", 1)} << qint64(1)
        << false;
    // The count of 5 exceeds the two rows, so both are examined. Extra data that cannot be parsed,
    // or a plain "1001" instead of a list, means no mention and not an error.
    QTest::newRow("malformed extra, ids not a list")
        << Json{message("1", "s", 1, "{broken"),
                message("2", "s", 2, R"({"mention_user_ids":"1001"})")}
        << qint64(5) << false;
  }
  void mentions() {
    QFETCH(Json, rows);
    QFETCH(qint64, unread);
    QFETCH(bool, found);
    QVERIFY(store(std::vector<Json>(rows.begin(), rows.end())));
    // The key and the user id both carry blanks, yet the answer must name the session as "s".
    // "quiet" has nothing unread and must not appear.
    const QMap<QString, qint64> counts{{" s ", unread}, {"quiet", 0}};
    const auto out =
        awaitTask(LocalDb::findSessionsWithUnreadMentions(counts, QStringLiteral(" 1001 ")));
    QVERIFY(out && out->ok());
    QCOMPARE(out->value(), found ? QSet<QString>{"s"} : QSet<QString>());
    // Without a user id there is nobody to mention, so the answer is an empty set even for the
    // rows that matched above.
    const auto nobody = awaitTask(LocalDb::findSessionsWithUnreadMentions(counts, QString()));
    QVERIFY(nobody && nobody->ok() && nobody->value().isEmpty());
  }
};

YORB_TEST(LocalDbUnreadTest)
#include "LocalDbUnreadTest.moc"
