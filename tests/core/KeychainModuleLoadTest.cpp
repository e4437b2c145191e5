/*
 * Checks both ends of loading the keychain module: the built one offers its entry function, and an
 * unusable one makes reading, writing and removing fail with a matching reason. The failing rows
 * give the store one candidate path made for that row, so no working module elsewhere can take its
 * place.
 */
#include "BadModuleFile.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/modules/FeatureModule.h"
#include "core/secrets/KeychainSecretStore.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>


using namespace yorb;

// The keychain is a module loaded at the first call to the credential store. Without it every
// call fails with the reason, as without a keychain, and the reason is logged once; a store that
// is never asked loads nothing.
class KeychainModuleLoadTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void buildModuleHasTheEntry() {
    QString error;
    // The candidates combine the module's file name with the path that the build passes in as a
    // macro.
    const QStringList candidates = core::featureModuleCandidates(
        QString::fromLatin1(core::kKeychainModuleFileName), QStringLiteral(YORB_KEYCHAIN_MODULE));
    QVERIFY(core::loadFeatureModuleEntry(candidates, core::kKeychainModuleEntry,
                                         QStringLiteral("the keychain module"), &error));
  }

  void badModuleFailsEveryCall_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // The rows fail at successive stages: no file, a file the loader refuses, and a library that
    // loads but lacks the entry function.
    QTest::newRow("missing") << "missing"
                             << "the keychain module libyorb_keychain.so was not found";
    QTest::newRow("not a library") << "text"
                                   << "the keychain module cannot be loaded";
    QTest::newRow("another library") << "qtcore"
                                     << "has no yorb_keychain_store_v1";
  }
  void badModuleFailsEveryCall() {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = test::badModuleFile(kind, dir, core::kKeychainModuleFileName);
    QVERIFY(!path.isEmpty());
    // The capture starts before the store exists, so it sees a message from any moment of the
    // store's life.
    test::LogCapture log;
    core::KeychainSecretStore store(QStringLiteral("Yorb"), {path});
    const QList<QFuture<core::SecretResult>> calls = {
        store.read(QStringLiteral("token")),
        store.write(QStringLiteral("token"), QStringLiteral("secret")),
        store.remove(QStringLiteral("token"))};
    for (const QFuture<core::SecretResult>& call : calls) {
      // No event loop runs between the calls and this check. The futures must come back finished,
      // which also means that result() cannot block.
      QVERIFY(call.isFinished());
      const core::SecretResult result = call.result();
      QVERIFY(!result.ok);
      QVERIFY(!result.value);
      QVERIFY2(result.error.contains(expected), qPrintable(result.error));
    }
    // Three calls leave one line, so the reason has to be kept after the first failure and not
    // logged anew by each call.
    QCOMPARE(log.count(QStringLiteral("[Keychain] ")), 1);
  }
};

YORB_TEST(KeychainModuleLoadTest)
#include "KeychainModuleLoadTest.moc"
