#include "LoginItemHandler.h"
#include "TestRegistry.h"

#include "core/HostInterface.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::host;

namespace {
class FakeRegistry final : public LoginItemRegistry {
 public:
  bool enabled = false;
  int calls = 0;
  bool isEnabled() const override { return enabled; }
  bool setEnabled(bool value) override {
    ++calls;
    enabled = value;
    return true;
  }
};
}  // namespace

class LoginItemTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void setEnabledArgumentRules_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("calls");
    const auto key = QString::fromLatin1(kLoginItemEnabledKey);
    QTest::newRow("no arguments") << QVariant() << int(MethodResult::Kind::success) << 0;
    QTest::newRow("not a map") << QVariant(QStringLiteral("x")) << int(MethodResult::Kind::success) << 0;
    QTest::newRow("empty map") << QVariant(QVariantMap{}) << int(MethodResult::Kind::error) << 0;
    QTest::newRow("text true") << QVariant(QVariantMap{{key, QStringLiteral("true")}})
                               << int(MethodResult::Kind::error) << 0;
    QTest::newRow("boolean") << QVariant(QVariantMap{{key, true}}) << int(MethodResult::Kind::success) << 1;
  }
  void setEnabledArgumentRules() {
    QFETCH(QVariant, arguments);
    QFETCH(int, kind);
    QFETCH(int, calls);
    FakeRegistry registry;
    const MethodResult result = handleLoginItemCall(
        registry, {QString::fromLatin1(kLoginItemSetEnabledMethod), arguments});
    QCOMPARE(int(result.kind), kind);
    QVERIFY(result.value.isNull());
    QCOMPARE(registry.calls, calls);
  }

  void otherMethodIsNotImplemented() {
    FakeRegistry registry;
    QCOMPARE(int(handleLoginItemCall(registry, {QStringLiteral("toggle"), {}}).kind),
             int(MethodResult::Kind::notImplemented));
  }

  void autostartEntryRoundTrip() {
    QTemporaryDir dir;
    XdgAutostartRegistry registry(QStringLiteral("/opt/yorb/bin/yorb"), dir.path() + "/autostart");
    QVERIFY(!registry.isEnabled());
    const auto set = [&](bool v) {
      return handleLoginItemCall(registry, {QString::fromLatin1(kLoginItemSetEnabledMethod),
                                            QVariantMap{{QString::fromLatin1(kLoginItemEnabledKey), v}}});
    };
    QVERIFY(set(true).ok());
    const MethodResult enabled =
        handleLoginItemCall(registry, {QString::fromLatin1(kLoginItemIsEnabledMethod), {}});
    QCOMPARE(enabled.value, QVariant(true));
    QFile entry(registry.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("Exec=\"/opt/yorb/bin/yorb\""));
    QVERIFY(set(false).ok());
    QVERIFY(!registry.isEnabled());
  }

  void unansweredChannelIsMissingPlugin() {
    const MethodResult r =
        MethodChannel::named(QStringLiteral("pub.qzm.yorb/push_tap"))->invokeMethod("getInitialTap");
    QCOMPARE(int(r.kind), int(MethodResult::Kind::missingPlugin));
  }
};

YORB_TEST(LoginItemTest)
#include "LoginItemTest.moc"
