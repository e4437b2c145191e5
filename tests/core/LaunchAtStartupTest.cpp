/*
 * Runs LaunchAtStartupController against a method channel whose host side is played by a small
 * struct. The controller's request passes through HostLoginItemLayer and the channel to the
 * struct's handler, which answers from its own state or with a result the test has set. The tests
 * compare the controller's switch with the host's state and count the log lines.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/HostInterface.h"
#include "core/channel/MethodChannel.h"
#include "core/desktop/LaunchAtStartupController.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::core;
using test::awaitDone;
using test::LogCapture;

// Lets a MethodResult travel inside a QVariant, as the answer column of the table needs.
Q_DECLARE_METATYPE(yorb::MethodResult)

namespace {

// A login-item channel as the host answers it: the state in `enabled`, the answers as told.
struct HostSide {
  // The controller's layer gets a pointer to this channel. The tests declare the host before the
  // controller, so the controller is destroyed first.
  MethodChannel channel{QString::fromLatin1(kLoginItemChannelName)};
  bool enabled = false;
  std::optional<MethodResult> isEnabledAnswer;  // none: the state
  std::optional<MethodResult> setEnabledAnswer; // none: change the state, answer empty
  QList<QVariant> setArguments;

  HostSide() {
    // The handler captures this, so the struct has to stay at the address where it was built.
    channel.setMethodCallHandler([this](const MethodCall& call) {
      // Any method other than this query is handled below as a request to change the state.
      if (call.method == QLatin1String(kLoginItemIsEnabledMethod))
        return isEnabledAnswer.value_or(MethodResult::success(enabled));
      // Recorded before the answer is chosen, so a refused change is listed too.
      setArguments << call.arguments;
      if (setEnabledAnswer) return *setEnabledAnswer;
      // Arguments without the key, or not a map at all, read as false and switch the state off.
      enabled = call.arguments.toMap().value(QString::fromLatin1(kLoginItemEnabledKey)).toBool();
      return MethodResult::success();
    });
  }
  std::unique_ptr<LaunchAtStartupController> controller() {
    return std::make_unique<LaunchAtStartupController>(
        std::make_unique<HostLoginItemLayer>(&channel));
  }
};

} // namespace

class LaunchAtStartupTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The state at start-up; a failing read is logged and leaves the switch off.
  void readAtStart_data() {
    QTest::addColumn<bool>("hostState");
    QTest::addColumn<QVariant>("answer"); // invalid: the host's state; else a MethodResult
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("logged");
    QTest::newRow("enabled") << true << QVariant() << true << false;
    QTest::newRow("disabled") << false << QVariant() << false << false;
    // The host's state is true in both failing rows, so a switch that ends up off can only come
    // from the failed read.
    QTest::newRow("no host side") << true
                                  << QVariant::fromValue(MethodResult::missingPlugin("c", "m"))
                                  << false << true;
    // QVariant would convert this text to true. The row demands that the answer be a real boolean.
    QTest::newRow("not a boolean")
        << true << QVariant::fromValue(MethodResult::success(QStringLiteral("true"))) << false
        << true;
  }
  void readAtStart() {
    QFETCH(bool, hostState);
    QFETCH(QVariant, answer);
    QFETCH(bool, enabled);
    QFETCH(bool, logged);
    HostSide host;
    host.enabled = hostState;
    if (answer.isValid()) host.isEnabledAnswer = answer.value<MethodResult>();
    auto controller = host.controller();
    LogCapture log;
    QVERIFY(awaitDone(controller->init()));
    QCOMPARE(controller->enabled(), enabled);
    // The good rows expect a count of 0, so they also catch a failure that is logged without
    // reason.
    QCOMPARE(log.count(QStringLiteral("开机自启初始化失败: ")), logged ? 1 : 0);
  }

  // A change is sent as {"enabled": bool}; a refused one is logged and changes nothing.
  void changes() {
    HostSide host;
    auto controller = host.controller();
    QVERIFY(awaitDone(controller->init()));
    QVERIFY(awaitDone(controller->setEnabled(true)));
    QVERIFY(controller->enabled() && host.enabled);
    // value(0) gives an invalid QVariant if nothing was sent, so the comparison fails instead of
    // reading past the list. Starting up sends no change, hence index 0 is this one.
    QCOMPARE(host.setArguments.value(0).toMap(),
             (QVariantMap{{QString::fromLatin1(kLoginItemEnabledKey), true}}));

    // From here the handler answers with the error before it touches its state, so the host stays
    // enabled.
    host.setEnabledAnswer =
        MethodResult::error(QStringLiteral("invalid_arguments"), QStringLiteral("no"));
    LogCapture log;
    QVERIFY(awaitDone(controller->setEnabled(false)));
    QVERIFY(controller->enabled());
    // The log line joins the error's code and message with a colon, after the prefix.
    QCOMPARE(log.matching(QStringLiteral("设置开机自启失败: ")),
             QStringList{QStringLiteral("设置开机自启失败: invalid_arguments: no")});
  }
};

YORB_TEST(LaunchAtStartupTest)
#include "LaunchAtStartupTest.moc"
