/*
 * Takes one key of the shared secret store through read, write, remove and a second remove,
 * reading each result at once with no event loop turn between.
 */
#include "TestRegistry.h"

#include "core/secrets/MemorySecretStore.h"

#include <QtTest/QtTest>

using namespace yorb::core;

class SecretStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A test run never reaches the system keychain.
  void testRunUsesMemory() {
    SecretStore& store = SecretStore::instance();
    QVERIFY(dynamic_cast<MemorySecretStore*>(&store) != nullptr);
    // Expects an empty slot, so a test that left this key behind in the same process would break
    // it.
    QCOMPARE(store.read("default/access_token").result().value, std::nullopt);
    QVERIFY(store.write("default/access_token", "t").result().ok);
    QCOMPARE(store.read("default/access_token").result().value, std::optional<QString>("t"));
    QVERIFY(store.remove("default/access_token").result().ok);
    QVERIFY(store.remove("default/access_token").result().ok); // already gone
    QCOMPARE(store.read("default/access_token").result().value, std::nullopt);
  }
};

YORB_TEST(SecretStoreTest)
#include "SecretStoreTest.moc"
