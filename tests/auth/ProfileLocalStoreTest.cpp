/*
 * Checks how ProfileLocalStore turns a JSON file on disk into a map of values and back. The tests
 * put raw bytes at one path, load a store from them and look at its typed reads, or call
 * setValue() and parse the file it leaves behind without help from the store. So both directions
 * are covered: what loading accepts and what writing preserves. The path is shared and cleared
 * before each test; the last test uses the process-wide instance and a data directory of its own
 * instead.
 */
#include "TestRegistry.h"

#include "auth/ProfileLocalStore.h"

#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

using namespace yorb::auth;

namespace {

// The file is closed when it goes out of scope, so a store loaded by the caller afterwards sees
// all the bytes. Truncate drops the rest of a longer earlier content.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Does not throw on bad input: a file that cannot be opened gives JSON null, and broken text gives
// a discarded value. Neither equals an expected object, so the caller's comparison fails instead.
nlohmann::json readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

class ProfileLocalStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString path_;

private Q_SLOTS:
  // Runs before each data row as well as each test, so no row loads the file a former one wrote.
  void init() {
    path_ = dir_.filePath(QStringLiteral("auth_session.json"));
    QFile::remove(path_);
  }

  void emptyWithoutLog_data() {
    QTest::addColumn<QByteArray>("content");
    // The first two rows are valid JSON but not an object; the last two hold no JSON text at all.
    // None of them counts as a load failure.
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("string") << QByteArray("\"text\"");
    QTest::newRow("blanks") << QByteArray(" \n\t ");
    QTest::newRow("empty") << QByteArray();
  }
  void emptyWithoutLog() {
    QFETCH(QByteArray, content);
    writeFile(path_, content);
    // From here to the end of the test function a warning is a failure, so silence is checked
    // along with emptiness.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    auto store = ProfileLocalStore::load(path_);
    QVERIFY(!store->containsKey("user_id"));
    QVERIFY(!ProfileLocalStore::load(dir_.filePath("missing.json"))->containsKey("user_id"));
  }

  void unreadableIsEmptyWithLog_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("malformed JSON") << QByteArray("{\"user_id\":");
    // The byte 0xff cannot occur in UTF-8, so this row fails although its quotes and braces match.
    QTest::newRow("not UTF-8") << QByteArray("{\"user_id\":\"\xff\"}");
  }
  void unreadableIsEmptyWithLog() {
    QFETCH(QByteArray, content);
    writeFile(path_, content);
    // Has to be set before the load. The test also fails if the message does not come, so the
    // warning is required and not just tolerated.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^⚠️ ProfileLocalStore load failed, start empty: ")));
    QVERIFY(!ProfileLocalStore::load(path_)->containsKey("user_id"));
  }

  // Typed reads give none for a value of another type; values of other JSON types are kept.
  void typedReads() {
    // user_id holds a number here, which separates two questions: getString() gives none for it,
    // while containsKey() still reports the key.
    writeFile(path_,
              R"({"user_id":5,"username":"ann","username_modified":true,"extra":[1,{"a":null}]})");
    auto store = ProfileLocalStore::load(path_);
    QCOMPARE(store->getString("user_id"), std::nullopt);
    QVERIFY(store->containsKey("user_id"));
    QCOMPARE(store->getString("username"), std::optional<QString>("ann"));
    QCOMPARE(store->getBool("username_modified"), std::optional<bool>(true));
    QCOMPARE(store->getBool("username"), std::nullopt);

    // Setting an unrelated key rewrites the whole file, which shows whether the number 5 and the
    // nested null survived loading.
    store->setValue("nickname", StoreValue(QStringLiteral("A")));
    const nlohmann::json onDisk = readJson(path_);
    QCOMPARE(onDisk["user_id"], nlohmann::json(5));
    QCOMPARE(onDisk["extra"].dump(), std::string(R"([1,{"a":null}])"));
    QCOMPARE(onDisk["nickname"], nlohmann::json("A"));
  }

  void accessExpiry_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected"); // -1: none
    // The JSON text is spliced in after the key, so the string rows bring their own quotes.
    QTest::newRow("integer") << QByteArray("1700000000000") << qint64(1700000000000);
    QTest::newRow("digits with blanks") << QByteArray("\" 123 \"") << qint64(123);
    QTest::newRow("letters") << QByteArray("\"abc\"") << qint64(-1);
    QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
    QTest::newRow("boolean") << QByteArray("true") << qint64(-1);
    // This is 2^64 - 1, above the qint64 maximum of 9223372036854775807. The read must give none;
    // a plain cast would wrap it to -1.
    QTest::newRow("too large") << QByteArray("18446744073709551615") << qint64(-1);
  }
  void accessExpiry() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    writeFile(path_, "{\"access_expires_at_ms\":" + json + "}");
    const auto value = ProfileLocalStore::load(path_)->getAccessExpiresAtMs();
    QCOMPARE(value, expected < 0 ? std::nullopt : std::optional<qint64>(expected));
  }

  // Every write goes through "<file>.tmp" and a rename; a failed one loses nothing, because the
  // next write carries the whole map.
  void failedWriteIsMadeGoodByTheNext() {
    auto store = ProfileLocalStore::load(path_);
    store->setValue("user_id", StoreValue(QStringLiteral("1")));
    QCOMPARE(readJson(path_), nlohmann::json::parse(R"({"user_id":"1"})"));

    // A directory that occupies the temporary name makes the write fail before the real file is
    // touched.
    const QString tmp = path_ + QStringLiteral(".tmp");
    QVERIFY(QDir().mkdir(tmp)); // the temporary file cannot be written
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^⚠️ ProfileLocalStore flush failed: ")));
    store->setValue("access_expires_at_ms", StoreValue(qint64(42)));
    QCOMPARE(readJson(path_), nlohmann::json::parse(R"({"user_id":"1"})")); // old file intact
    QCOMPARE(store->getAccessExpiresAtMs(), std::optional<qint64>(42));     // memory keeps it
    // Must go before the next setValue(), which needs the same temporary name.
    QVERIFY(QDir().rmdir(tmp));

    // Only this key is set now, yet the file also gains the 42 that the failed write left in
    // memory.
    store->setValue("username_modified", StoreValue(true));
    QCOMPARE(readJson(path_),
             nlohmann::json::parse(
                 R"({"user_id":"1","access_expires_at_ms":42,"username_modified":true})"));
    QVERIFY(!QFile::exists(tmp));
    QFile file(path_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // No key or value here contains a space, so one in the file could only come from formatting.
    QVERIFY(!file.readAll().contains(' ')); // compact
  }

  // A target the rename cannot replace is removed and the rename repeated.
  void renameRetriesAfterRemovingTheTarget() {
    // A file cannot be renamed over a directory, but an empty directory can be removed, so the
    // second rename succeeds.
    QVERIFY(QDir().mkdir(path_));
    auto store = ProfileLocalStore::load(path_);
    store->setValue("user_id", StoreValue(QStringLiteral("7")));
    QVERIFY(QFileInfo(path_).isFile());
    QCOMPARE(readJson(path_), nlohmann::json::parse(R"({"user_id":"7"})"));
  }

  void instanceIsTheProfileFile() {
    QTemporaryDir home;
    // Set before the reset, so that the instance created next takes its path from this directory.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    ProfileLocalStore::resetInstanceForTesting();
    const ProfileLocalStore::Opened a = ProfileLocalStore::instance();
    QVERIFY(a.store);
    QCOMPARE(a.store.get(), ProfileLocalStore::instance().store.get());
    QVERIFY2(
        a.store->filePath().startsWith(home.path()) &&
            a.store->filePath().endsWith(QStringLiteral("/profiles/default/auth_session.json")),
        qPrintable(a.store->filePath()));
    QVERIFY(!ProfileLocalStore::instanceUnlessTest().store); // this is a test run
    // Drops the instance before the temporary home is deleted at the end of the function; a later
    // instance() call would otherwise get a store whose directory is gone.
    ProfileLocalStore::resetInstanceForTesting();
    qunsetenv("XDG_DATA_HOME");
  }
};

YORB_TEST(ProfileLocalStoreTest)
#include "ProfileLocalStoreTest.moc"
