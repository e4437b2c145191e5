/*
 * Exercises the logging path through a hook that collects lines: text from writeLog, from Qt's
 * message macros and from the crash reporter must reach the same hook. Table rows pin which values
 * redactSecrets masks and which stay readable. The hook, the Qt message handler and the installed
 * reporter outlive a test function, so they have to be put back before the next one runs.
 */
#include "TestRegistry.h"

#include "core/log/CrashReporter.h"
#include "core/log/Log.h"

#include <QtTest/QtTest>

using namespace yorb::core;

class LogTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test runs this after each test function, also when a QCOMPARE returned early. The hooks
  // capture local lists by reference, so one left installed would write into a destroyed list.
  // std::exchange empties the optional, so the Qt handler is put back once, and only after a test
  // that replaced it.
  void cleanup() {
    setLogHook({});
    if (previousHandler_) qInstallMessageHandler(*std::exchange(previousHandler_, std::nullopt));
  }

  void hookReceivesLinesAndSilentHookDropsThem() {
    QStringList lines;
    setLogHook([&](const QString& line) { lines << line; });
    writeLog(QStringLiteral("🚀 App bootstrap started"));
    previousHandler_ = installQtLogHandler();
    // Every level writes its text as it is.
    qWarning().noquote() << QStringLiteral("⚠️ Activate existing instance failed: refused");
    qCritical("critical %d", 2);
    qDebug("plain %d", 1);
    CrashReporter::current().addBreadcrumb(QStringLiteral("nav"), QStringLiteral("opened /home"));
    QCOMPARE(lines, (QStringList{"🚀 App bootstrap started",
                                 "⚠️ Activate existing instance failed: refused", "critical 2",
                                 "plain 1", "🍞 [nav] opened /home"}));

    installSilentLogHook();
    // This copy stays at five lines, so it would differ from `lines` if a later write still
    // reached the first hook.
    QStringList after = lines;
    writeLog(QStringLiteral("not written"));
    qWarning("neither");
    QCOMPARE(lines, after);
  }

  void secretsAreMasked_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bearer") << "Authorization: Bearer eyJhbGciOi.x-y_z"
                            << "Authorization: Bearer ***";
    QTest::newRow("json tokens")
        << R"({"access_token":"abc","refresh_token": "def","expires_in":7200})"
        << R"({"access_token":"***","refresh_token": "***","expires_in":7200})";
    // The mask ends at the next &, so x=1 survives.
    QTest::newRow("query") << "login?account=bob&password=hunter2&x=1"
                           << "login?account=bob&password=***&x=1";
    QTest::newRow("code field") << "sms_code: 123456, phone: 1380000"
                                << "sms_code: ***, phone: 1380000";
    QTest::newRow("relay key") << "relayKey='k-1'"
                               << "relayKey='***'";
    // Envelope codes and ordinary words stay readable.
    QTest::newRow("envelope") << R"({"code":401,"msg":"token expired"})"
                              << R"({"code":401,"msg":"token expired"})";
    QTest::newRow("plain") << "✅ Init step ready: AuthService (3ms)"
                           << "✅ Init step ready: AuthService (3ms)";
  }
  void secretsAreMasked() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(redactSecrets(line), expected);
  }

  void crashReporterCanBeReplaced() {
    struct Fake : CrashReporter {
      QStringList* seen;
      explicit Fake(QStringList* s) : seen(s) {}
      void addBreadcrumb(const QString& c, const QString& m) override { *seen << c + ":" + m; }
      void captureMessage(const QString& m, Level) override { *seen << m; }
      void captureException(const QString& e, const QString&) override { *seen << e; }
    };
    QStringList seen;
    CrashReporter::install(std::make_unique<Fake>(&seen));
    CrashReporter::current().addBreadcrumb("a", "b");
    // With nullptr installed, reports go to the log: the message arrives there as
    // "[report:warning] m", while the fake's list keeps its single "a:b".
    CrashReporter::install(nullptr);
    QStringList lines;
    setLogHook([&](const QString& line) { lines << line; });
    CrashReporter::current().captureMessage("m", CrashReporter::Level::warning);
    QCOMPARE(seen, QStringList{"a:b"});
    QCOMPARE(lines, QStringList{"[report:warning] m"});
  }

private:
  std::optional<QtMessageHandler> previousHandler_;
};

YORB_TEST(LogTest)
#include "LogTest.moc"
