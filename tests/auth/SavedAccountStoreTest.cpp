/*
 * Checks how saved accounts are split between a JSON list in a profile file and a credential
 * store, and how they are joined again on loading. Each test starts with no stored list and an
 * in-memory credential store, and works through SavedAccountStore. The helpers look beneath it at
 * the raw text and the single credential entries, so a test can tell what was written from what a
 * load returns. Operations are asynchronous and are awaited one by one, except where queuing
 * itself is tested.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "auth/SavedAccountStore.h"
#include "core/secrets/MemorySecretStore.h"

#include <QtTest/QtTest>

using namespace yorb::auth;
using yorb::core::MemorySecretStore;
using yorb::test::awaitTask;
using yorb::test::LogCapture;
using Json = nlohmann::json;

namespace {

// Texts are derived from the id so that a mix-up between users shows: account("a", 1) has the
// tokens "a-a" and "r-a". An empty refresh prefix gives no refresh token at all, not the bare id.
SavedAccount account(const QString& id, qint64 lastActive, const QString& refresh = "r-") {
  SavedAccount a;
  a.userId = id;
  a.username = id + QStringLiteral("-name");
  a.accessToken = QStringLiteral("a-") + id;
  a.refreshToken = refresh.isEmpty() ? QString() : refresh + id;
  a.accessExpiresAtMs = 1700000000000;
  a.lastActiveAtMs = lastActive;
  return a;
}

QStringList idsOf(const QList<SavedAccount>& accounts) {
  QStringList ids;
  for (const SavedAccount& a : accounts)
    ids << a.userId;
  return ids;
}

} // namespace

class SavedAccountStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::shared_ptr<ProfileLocalStore> file_;
  std::unique_ptr<MemorySecretStore> secrets_;
  std::unique_ptr<AuthStorage> storage_;
  std::unique_ptr<SavedAccountStore> store_;

  void setStored(const QString& text) { file_->setValue(kSavedAccountsKey, StoreValue(text)); }
  QString stored() const { return file_->getString(kSavedAccountsKey).value_or(QString()); }
  // Text that does not parse gives a discarded value and no exception. The ordered type keeps the
  // keys as they stand in the file, which the check of the first and last key needs.
  nlohmann::ordered_json storedJson() const {
    return nlohmann::ordered_json::parse(stored().toStdString(), nullptr, false);
  }

  // A load that does not finish returns a marker account, so a test expecting an empty list fails
  // and does not pass by accident.
  QList<SavedAccount> loadAll() {
    const auto all = awaitTask(store_->loadAll());
    return all.value_or(QList<SavedAccount>{account("load-did-not-finish", 0)});
  }
  // False covers both an operation that did not finish and one that finished with an error.
  bool run(yorb::core::Task<yorb::core::Outcome<void>> op) {
    const auto done = awaitTask(op);
    return done && done->ok();
  }
  // Reads the credential entry itself, past the account store; nullopt means that there is no such
  // entry.
  std::optional<QString> secret(const QString& userId, const char* key) {
    return secrets_->read(SavedAccountStore::secretAccount("default", userId, key)).result().value;
  }

private Q_SLOTS:
  void init() {
    file_ = ProfileLocalStore::load(dir_.filePath("auth_session.json"));
    // The file has the same path for every test, so the list an earlier one saved has to go first.
    file_->remove(kSavedAccountsKey);
    secrets_ = std::make_unique<MemorySecretStore>();
    storage_ = std::make_unique<AuthStorage>(AuthStorageBackend(file_), *secrets_, "default");
    store_ = std::make_unique<SavedAccountStore>(*storage_);
  }

  // Records without an id or with a blank one are dropped, "true" as text is not true, and the
  // rest comes newest first.
  void loadAllReadsLeniently() {
    // Two of the five entries survive: " new " is trimmed, its text "12" is read as 12, and that
    // puts it ahead of "old" with 5.
    setStored(QStringLiteral(R"([
      {"user_id":"old","last_active_at_ms":5,"username_modified":"true"},
      {"username":"no id","last_active_at_ms":9},
      {"user_id":"   ","last_active_at_ms":9},
      7,
      {"user_id":" new ","last_active_at_ms":"12","username_modified":true}])"));
    const QList<SavedAccount> all = loadAll();
    QCOMPARE(idsOf(all), (QStringList{"new", "old"}));
    QVERIFY(all[0].usernameModified);
    QVERIFY(!all[1].usernameModified);
    QCOMPARE(all[0].lastActiveAtMs, 12);
  }

  void unreadableListsLoadEmpty_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("object") << QStringLiteral(R"({"user_id":"a"})");
    QTest::newRow("not json") << QStringLiteral("[{\"user_id\":");
    // This text is well-formed JSON, so the row tests the depth limit and not the syntax check.
    QTest::newRow("nested too deep")
        << QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']'));
  }
  // An unreadable value loads as no accounts, and no writing operation replaces it.
  void unreadableListsLoadEmpty() {
    QFETCH(QString, text);
    setStored(text);
    LogCapture log;
    QVERIFY(loadAll().isEmpty());
    // Counted before the writes below, so the single message belongs to this one load.
    QCOMPARE(log.count("SavedAccountStore read error: "), 1);
    QVERIFY(!run(store_->upsert(account("a", 1))));
    QVERIFY(!run(store_->clearTokens("a")));
    QVERIFY(!run(store_->remove("a")));
    QCOMPARE(stored(), text);
  }

  // Blank text counts as an empty list, unlike unreadable text, so a write may replace it.
  void blankStoredValueIsAnEmptyList() {
    setStored(QStringLiteral("  "));
    QVERIFY(run(store_->upsert(account("a", 1))));
    QCOMPARE(idsOf(loadAll()), QStringList{"a"});
  }

  // Tokens go to the credential store; the stored records carry empty token texts.
  void upsertReplacesEveryRecordOfTheUser() {
    setStored(QStringLiteral(R"([{"user_id":"a","nickname":"first"},{"user_id":"b"},
                                 {"user_id":"a","nickname":"second"}])"));
    SavedAccount next = account("a", 30);
    next.nickname = QStringLiteral("third");
    QVERIFY(run(store_->upsert(next)));

    const QList<SavedAccount> all = loadAll();
    QCOMPARE(idsOf(all), (QStringList{"a", "b"}));
    // The whole account is compared, tokens included, though its record holds none: the load has
    // put them back from the credential store.
    QCOMPARE(all[0], next);
    const nlohmann::ordered_json list = storedJson();
    QCOMPARE(list.size(), 2u);
    // The file keeps "b" first and has the new record at the end, while loadAll() sorts by time
    // and puts "a" with 30 first.
    const nlohmann::ordered_json& record = list[1];
    QCOMPARE(record.size(), 16u);
    QCOMPARE(record.begin().key(), std::string("user_id"));
    QCOMPARE(record.rbegin().key(), std::string("last_active_at_ms"));
    QCOMPARE(record["access_token"], "");
    QCOMPARE(record["refresh_token"], "");
    QCOMPARE(secret("a", kAccessTokenKey), std::optional<QString>("a-a"));
    QCOMPARE(secret("a", kRefreshTokenKey), std::optional<QString>("r-a"));
  }

  // Tokens an earlier version left in a record are its tokens until a write moves them; a user
  // without a record gets no write at all (the earlier version's text would have moved).
  void recordTokensMoveAtTheNextWrite() {
    setStored(QStringLiteral(
        R"([{"user_id":"old","access_token":"legacy-a","refresh_token":"legacy-r"}])"));
    QCOMPARE(loadAll().value(0).refreshToken, QStringLiteral("legacy-r"));
    const QString before = stored();
    QVERIFY(run(store_->clearTokens("nobody")));
    QCOMPARE(stored(), before);

    QVERIFY(run(store_->upsert(account("new", 1))));
    // Writing one user's record moves the tokens of the others in the list as well.
    QVERIFY(!stored().contains("legacy"));
    QCOMPARE(secret("old", kRefreshTokenKey), std::optional<QString>("legacy-r"));
    QCOMPARE(loadAll().value(1).accessToken, QStringLiteral("legacy-a"));
  }

  // Sign-out blanks one user's tokens and expiry and keeps the record; removal drops it and its
  // credential entries.
  void clearTokensAndRemove() {
    QVERIFY(run(store_->upsert(account("a", 1))));
    QVERIFY(run(store_->upsert(account("b", 2))));
    QVERIFY(run(store_->clearTokens(" a ")));
    // "b" was active later (2 against 1), so "a" is the second in the list.
    SavedAccount cleared = loadAll().value(1);
    QCOMPARE(cleared.userId, QStringLiteral("a"));
    QVERIFY(cleared.accessToken.isEmpty() && cleared.refreshToken.isEmpty());
    QCOMPARE(cleared.accessExpiresAtMs, 0);
    QCOMPARE(cleared.lastActiveAtMs, 1);
    // The entry is deleted, not overwritten with an empty text.
    QCOMPARE(secret("a", kRefreshTokenKey), std::nullopt);
    QCOMPARE(secret("b", kRefreshTokenKey), std::optional<QString>("r-b"));

    QVERIFY(run(store_->remove("b")));
    QCOMPARE(idsOf(loadAll()), QStringList{"a"});
    QCOMPARE(secret("b", kAccessTokenKey), std::nullopt);
    const auto gone = awaitTask(store_->find("b"));
    // The outer optional tells that the lookup finished, the inner one whether it found an
    // account.
    QVERIFY(gone && !*gone);
    const auto found = awaitTask(store_->find(" a "));
    QVERIFY(found && *found);
    QCOMPARE((*found)->userId, QStringLiteral("a"));
  }

  // Queued operations run one after another, so none of them loses another's record.
  void operationsDoNotOverlap() {
    QList<yorb::core::Task<yorb::core::Outcome<void>>> ops;
    for (int i = 0; i < 5; ++i)
      ops << store_->upsert(account(QStringLiteral("u%1").arg(i), i));
    // Queued behind the five writes while none has been awaited, so it has to see all five
    // records.
    const auto listed = store_->loadSerialized();
    for (const auto& op : ops)
      QVERIFY(run(op));
    const auto all = awaitTask(listed);
    QVERIFY(all);
    QCOMPARE(all->size(), 5);
  }

  // Without a credential store the tokens stay usable for this run but reach no file, and the
  // tokens an earlier version left in a record stay where they were.
  void keychainlessMachine() {
    setStored(QStringLiteral(R"([{"user_id":"old","refresh_token":"legacy-r"}])"));
    secrets_->setFailure("no keychain");
    // Has to be set up before the write that logs the warning; Qt also fails the test if the
    // message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("sign-in will not be remembered"));
    QVERIFY(run(store_->upsert(account("a", 1))));
    QVERIFY(!stored().contains("r-a"));
    QVERIFY(stored().contains("legacy-r"));
    const QList<SavedAccount> all = loadAll();
    // This token comes from memory and the next one still from its record, as the refused
    // credential write must not cost the old user the only copy.
    QCOMPARE(all.value(0).refreshToken, QStringLiteral("r-a"));
    QCOMPARE(all.value(1).refreshToken, QStringLiteral("legacy-r"));
  }
};

YORB_TEST(SavedAccountStoreTest)
#include "SavedAccountStoreTest.moc"
