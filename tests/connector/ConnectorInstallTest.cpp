// The prerequisite checks of a client before the connector installs it, and the install commands
// that stream into the install log, on the fake runner.
#include "ConnectorTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest/QtTest>

using namespace yorb::connector;
using yorb::test::ConnectorFixture;
using yorb::test::finish;

namespace {

using FakeAnswer = yorb::test::FakeProcessRunner::Answer;

// "command|exit|output", or "command|timeout".
void answerAll(yorb::test::FakeProcessRunner& runner, const QStringList& specs) {
  for (const QString& spec : specs) {
    // value() gives an empty string for a field that is absent, and toInt() turns that into 0, so
    // "which brew|0" means exit 0 with no output. The bar separates the fields, so neither a
    // command nor its output can hold one here.
    const QStringList parts = spec.split(u'|');
    FakeAnswer a;
    if (parts.value(1) == u"timeout")
      a.timeout = true;
    else
      a.exitCode = parts.value(1).toInt();
    a.out = parts.value(2);
    runner.answer(parts.value(0), a);
  }
}

// Flattens a result so that a table row can state it in one string. An unset optional becomes "-",
// which lets a row also pin that no command or no hint is given. An ok result reads "ok" whatever
// else it carries.
QString describe(const DependencyCheckResult& r) {
  if (r.ok) return QStringLiteral("ok");
  return QStringLiteral("%1 | %2 | %3")
      .arg(r.message.value_or(QStringLiteral("-")), r.fixCommand.value_or(QStringLiteral("-")),
           r.hint.value_or(QStringLiteral("-")));
}

// Homebrew is present when this command exits with 0. Rows that leave it out give the runner no
// answer for it, and the controller takes that as no Homebrew.
const QString kBrew = QStringLiteral("which brew|0");

} // namespace

class ConnectorInstallTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ConnectorFixture> f_;
  ConnectorController& c() { return *f_->controller; }

private Q_SLOTS:
  // Qt Test calls init and cleanup around each data row, so a row starts with a new controller and
  // an empty call record. Comparing the whole list of calls relies on that.
  void init() { f_ = std::make_unique<ConnectorFixture>(); }
  void cleanup() { f_.reset(); }

  // The calls column is the complete list of commands in order, so a row also fails when a check
  // runs one command too many or asks in another order.
  void checkDependencies_data() {
    QTest::addColumn<QString>("client");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("result"); // "ok", or "message | command | hint"
    QTest::addColumn<QStringList>("calls");
    const QString node = QStringLiteral("node --version");
    const QString npm = QStringLiteral("npm --version");
    // 16 is below 18, so npm is not asked at all. Homebrew is asked only to choose between a
    // command and a hint. The version loses its line end before it goes into the message.
    QTest::newRow("old node, brew") << "claude" << QStringList{node + "|0|v16.20.2\n", kBrew}
                                    << "<system_node_version_low v16.20.2> | brew upgrade node | -"
                                    << QStringList{node, "which brew"};
    QTest::newRow("old node, no brew")
        << "codex" << QStringList{node + "|0|v16.20.2\n"}
        << "<system_node_version_low v16.20.2> | - | <system_node_upgrade_hint>"
        << QStringList{node, "which brew"};
    // The boundary: 18 is the lowest major version that passes. Homebrew is not asked when nothing
    // is missing.
    QTest::newRow("18.0.0 goes on to npm")
        << "gemini" << QStringList{node + "|0|v18.0.0\n", npm + "|0|9.0.0"} << "ok"
        << QStringList{node, npm};
    // The part before the first dot is "x", not a number. Node.js did answer, so the result is a
    // version too low and not a missing program.
    QTest::newRow("major not a number is too old")
        << "qwen" << QStringList{node + "|0|vx.1"}
        << "<system_node_version_low vx.1> | - | <system_node_upgrade_hint>"
        << QStringList{node, "which brew"};
    // A missing npm gives its hint straight away. Homebrew is not asked, unlike for a missing
    // Node.js.
    QTest::newRow("no npm") << "opencode" << QStringList{node + "|0|v20.11.1", npm + "|1"}
                            << "<system_npm_not_found> | - | <system_npm_install_hint>"
                            << QStringList{node, npm};
    // A time limit hit by npm is not the same as npm exiting with 1: the result is the one for
    // missing Node.js, so Homebrew is asked as well.
    QTest::newRow("npm check times out")
        << "pi" << QStringList{node + "|0|v20.11.1", npm + "|timeout", kBrew}
        << "<system_node_not_found> | brew install node | -"
        << QStringList{node, npm, "which brew"};
    QTest::newRow("no node, brew")
        << "reasonix" << QStringList{kBrew} << "<system_node_not_found> | brew install node | -"
        << QStringList{node, "which brew"};
    QTest::newRow("no node, no brew: a hint only")
        << "codewhale" << QStringList{}
        << "<system_node_no_brew> | - | <system_install_brew_then_node>"
        << QStringList{node, "which brew"};
    QTest::newRow("node check times out")
        << "claude" << QStringList{node + "|timeout"}
        << "<system_node_no_brew> | - | <system_install_brew_then_node>"
        << QStringList{node, "which brew"};
    QTest::newRow("script: curl present") << "kiro" << QStringList{"curl --version|0|curl 7.88.1"}
                                          << "ok" << QStringList{"curl --version"};
    // The script clients need curl alone. The brew command is offered here without asking whether
    // Homebrew is there.
    QTest::newRow("script: no curl")
        << "openhuman" << QStringList{} << "<system_curl_not_found> | brew install curl | -"
        << QStringList{"curl --version"};
    // A check that ran into its limit gives the same message as a missing curl, but offers no
    // command.
    QTest::newRow("script: curl check fails")
        << "kiro" << QStringList{"curl --version|timeout"} << "<system_curl_not_found> | - | -"
        << QStringList{"curl --version"};
    QTest::newRow("manual passes unchecked") << "cursor" << QStringList{} << "ok" << QStringList{};
    QTest::newRow("unknown client passes") << "hermes" << QStringList{} << "ok" << QStringList{};
    // Without the trimming and the lower case this id would count as an unknown client and pass
    // with no command run, as the row above does.
    QTest::newRow("id read trimmed, any case")
        << " Claude " << QStringList{}
        << "<system_node_no_brew> | - | <system_install_brew_then_node>"
        << QStringList{node, "which brew"};
  }
  void checkDependencies() {
    QFETCH(QString, client);
    QFETCH(QStringList, answers);
    QFETCH(QString, result);
    QFETCH(QStringList, calls);
    answerAll(*f_->runner, answers);
    const auto checked = finish(c().checkDependencies(client));
    // An empty optional ends the test here, before the next line dereferences it.
    QVERIFY(checked);
    QCOMPARE(describe(*checked), result);
    QCOMPARE(f_->runner->calls, calls);
  }

  void goMissingResult_data() {
    QTest::addColumn<bool>("brew");
    QTest::addColumn<QString>("result");
    QTest::newRow("brew") << true << "<system_go_not_found> | brew install go | -";
    QTest::newRow("no brew: a hint only")
        << false << "<system_go_no_brew> | - | <system_install_brew_then_go>";
  }
  void goMissingResult() {
    QFETCH(bool, brew);
    QFETCH(QString, result);
    if (brew) answerAll(*f_->runner, {kBrew});
    const auto missing = finish(c().goMissingResult());
    QVERIFY(missing);
    QCOMPARE(describe(*missing), result);
  }

  // No command the application offers or runs downloads a script into a shell.
  void noCommandPipesADownloadIntoAShell() {
    // Two forms match: curl piped into sh, bash or zsh, as in "curl -fsSL x | bash", and a command
    // substitution that begins with curl. The first form must lie on one line with no double quote
    // in between, so a plain "curl --version" does not match.
    const QRegularExpression piped(
        QStringLiteral("curl[^\"\\n]*\\|\\s*(ba|z)?sh\\b|\\$\\(\\s*curl"));
    QDirIterator files(QStringLiteral(YORB_SOURCE_DIR "/app"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
      QFile file(files.next());
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(file.readAll());
      ++read;
      QVERIFY2(!piped.match(text).hasMatch(), qPrintable(file.fileName()));
    }
    // With a wrong directory the loop would never run and the test would pass without reading a
    // file. The lower bound rules that out.
    QVERIFY(read > 100);
  }

  // The machine's own shell and programs: Node.js 18 or newer with npm is part of the developer
  // setup, so the npm clients' check passes for real.
  void realMachinePassesTheNpmCheck() {
    // Only the endpoints come from the fixture. The fake runner is not handed over, so its answers
    // play no part here.
    ConnectorController::Setup setup;
    setup.endpoints = f_->controller->endpoints();
    ConnectorController controller(std::move(setup));
    const auto checked = finish(controller.checkDependencies(QStringLiteral("codex")));
    QVERIFY(checked);
    QCOMPARE(describe(*checked), QStringLiteral("ok"));
  }

  // The logs column holds each value the log takes, in order, and not just the last one. That pins
  // when the text is cleared, replaced and appended to.
  void installCommandStreamsIntoTheLog_data() {
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("logs");
    QTest::addColumn<QString>("lastError");
    const QString executing = QStringLiteral("<system_executing <system_install_dependency>>\n");
    const QString verifying = QStringLiteral("\n<system_install_done_verifying>\n");
    // With no output the executing line stays, and the closing text is appended to it.
    QTest::newRow("no output") << QStringList{} << 0 << "" << true
                               << QStringList{"", executing, executing + verifying} << "";
    // The first chunk takes the place of the executing line and later ones are appended as they
    // come, with no line end added: "==> Down" and "loading\n" join into one line.
    QTest::newRow("output replaces the executing line")
        << QStringList{"==> Down", "loading\n", "错误输出\n"} << 0 << "" << true
        << QStringList{"",
                       executing,
                       "==> Down",
                       "==> Downloading\n",
                       "==> Downloading\n错误输出\n",
                       "==> Downloading\n错误输出\n" + verifying}
        << "";
    // On failure the raw output stays in the log without the closing text, while lastError gets a
    // readable reason drawn from it.
    QTest::newRow("failure classified")
        << QStringList{"Error: No available formula\n", "404 Not Found\n"} << 1 << "" << false
        << QStringList{"", executing, "Error: No available formula\n",
                       "Error: No available formula\n404 Not Found\n"}
        << "<system_package_not_found>";
    // The exit code is 0 here, yet the install fails: a shell that did not start counts before the
    // exit code, and its text becomes lastError unchanged.
    QTest::newRow("shell does not start") << QStringList{} << 0 << "bash: no such program" << false
                                          << QStringList{"", executing} << "bash: no such program";
  }
  void installCommandStreamsIntoTheLog() {
    QFETCH(QStringList, chunks);
    QFETCH(int, exitCode);
    QFETCH(QString, failure);
    QFETCH(bool, ok);
    QFETCH(QStringList, logs);
    QFETCH(QString, lastError);
    FakeAnswer a;
    a.chunks = chunks;
    a.exitCode = exitCode;
    a.failure = failure;
    f_->runner->answer(QStringLiteral("brew install node"), a);
    // Old values make the clearing visible: the first logged value is the empty one, and the rows
    // that succeed expect an empty lastError. A log that was empty already would not notify on
    // being cleared.
    c().installLog = QStringLiteral("an earlier install");
    c().lastError = QStringLiteral("an earlier error");
    QStringList seen;
    // The notifier has to be kept in a variable. It unsubscribes when destroyed, and the list
    // would stay empty.
    const auto notifier = c().installLog.addNotifier([&] { seen << c().installLog.value(); });
    // Comparing with an optional keeps an install that never finished apart from one that finished
    // with false.
    QCOMPARE(finish(c().installDependency(QStringLiteral("brew install node"))), std::optional(ok));
    QCOMPARE(seen, logs);
    QCOMPARE(c().lastError.value(), lastError);
  }

  void installPastItsLimitIsStopped() {
    FakeAnswer a;
    a.timeout = true;
    // Output that came before the limit stays in the log, and the closing text is not added. The
    // limit of 180 seconds is part of the error.
    a.chunks = QStringList{QStringLiteral("==> Pouring node\n")};
    f_->runner->answer(QStringLiteral("brew upgrade node"), a);
    QCOMPARE(finish(c().installDependency(QStringLiteral("brew upgrade node"))),
             std::optional(false));
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_install_timeout_seconds 180>"));
    QCOMPARE(c().installLog.value(), QStringLiteral("==> Pouring node\n"));
  }
};

YORB_TEST(ConnectorInstallTest)
#include "ConnectorInstallTest.moc"
