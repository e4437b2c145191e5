// The install dialog's steps headless: phases, texts and the run counter on scripted steps whose
// waits the fake timers end, and the steps of the real controller against the stand-in connector.
#include "ConnectorTestSupport.h"
#include "ScriptedInstallSteps.h"
#include "ShippedTranslations.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "connector/AgentClientInstallFlow.h"

#include <QtTest/QtTest>

using namespace yorb::connector;
using yorb::test::finish;
using Json = nlohmann::json;
using Phase = AgentClientInstallPhase;

using yorb::test::kNoNode;
using yorb::test::missing;
using ScriptedSteps = yorb::test::ScriptedInstallSteps;

// Drives an install flow through its phases and reads back its texts, progress and run counter.
// init() builds scripted steps in s_ and a flow_ on top of them. A test sets the answers in s_,
// starts the flow and calls step() to let a waiting step answer, so it can look at the flow
// between two steps. s_->calls records which steps ran and in what order, and installedCalls_
// counts the success reports. The last test leaves the script aside and uses a real controller.
class AgentClientInstallFlowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ScriptedSteps> s_;
  // Declared after s_, so it is also destroyed before it: the steps it runs on come from s_.
  std::unique_ptr<AgentClientInstallFlow> flow_;
  int installedCalls_ = 0;

  AgentClientInstallFlow& flow() { return *flow_; }

private Q_SLOTS:
  // The steps read as a Chinese user sees them; the English texts are the dialog test's.
  void initTestCase() { yorb::test::installShippedTranslations(QStringLiteral("zh_CN")); }
  // The table and the locale are set through global functions and do not go away with this object,
  // so they have to be cleared by hand.
  void cleanupTestCase() {
    yorb::i18n::setTranslationTable({});
    yorb::i18n::setCurrentAppLocale(std::nullopt);
  }
  void init() {
    s_ = std::make_unique<ScriptedSteps>();
    flow_ = std::make_unique<AgentClientInstallFlow>(s_->steps(), QStringLiteral("claude"),
                                                     QStringLiteral("Claude"));
    installedCalls_ = 0;
    // A counter and not a flag, so that a second report for the same run would show up.
    flow_->onInstalled = [this] { ++installedCalls_; };
  }
  // The flow goes before the steps it was built on. flow_ may already be empty here, after the
  // test that destroys it mid-step; a second reset() does nothing.
  void cleanup() {
    flow_.reset();
    s_.reset();
  }

  void installsThenProbesThenTells() {
    QCOMPARE(flow().shownMessage(), QStringLiteral("准备安装 Claude CLI"));
    const auto run = flow().startInstall();
    QCOMPARE(flow().phase.value(), Phase::checking);
    QCOMPARE(flow().shownMessage(), QStringLiteral("检查前置依赖…"));
    // Ends the wait of the check. s_->checks was left unset, and the script then answers that the
    // prerequisites are met.
    s_->step();
    QCOMPARE(flow().phase.value(), Phase::installing);
    QCOMPARE(flow().shownMessage(), QStringLiteral("正在安装 Claude…"));
    QCOMPARE(flow().progress.value(), 0.0);
    s_->step();
    QCOMPARE(flow().phase.value(), Phase::done);
    QCOMPARE(flow().shownMessage(), QStringLiteral("安装完成"));
    QCOMPARE(flow().progress.value(), 1.0);
    QCOMPARE(installedCalls_, 0); // the probe still runs
    // Only the end of the probe brings the success report, although the phase has been done since
    // the install ended.
    s_->step();
    QVERIFY(finish(run));
    QCOMPARE(installedCalls_, 1);
    QCOMPARE(s_->calls, (QStringList{"check claude", "install claude", "probe"}));
  }

  void missingPrerequisiteShowsWhatToDo_data() {
    QTest::addColumn<DependencyCheckResult>("check");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("offersInstall");
    QTest::newRow("a command") << kNoNode << "未安装 Node.js"
                               << "brew install node" << true;
    QTest::newRow("a hint only") << missing(QStringLiteral("未安装 Node.js，也未安装 Homebrew"),
                                            std::nullopt, QStringLiteral("请先安装 Homebrew"))
                                 << "未安装 Node.js，也未安装 Homebrew"
                                 << "请先安装 Homebrew" << false;
    // The command here is an empty string, not an absent one, and still counts as none: no install
    // is offered. With no message either, the flow falls back to its own text.
    QTest::newRow("nothing said") << missing(std::nullopt, QString(), std::nullopt)
                                  << "前置依赖不满足"
                                  << "" << false;
  }
  void missingPrerequisiteShowsWhatToDo() {
    QFETCH(DependencyCheckResult, check);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(bool, offersInstall);
    s_->checks = {check};
    const auto run = flow().startInstall();
    s_->step();
    QVERIFY(finish(run));
    QCOMPARE(flow().phase.value(), Phase::prerequisiteMissing);
    QCOMPARE(flow().shownMessage(), message);
    QCOMPARE(flow().detail.value(), detail);
    QCOMPARE(flow().offersPrerequisiteInstall(), offersInstall);
    // No install call may follow: a failed check ends this run, and going on takes a call of
    // installPrerequisites().
    QCOMPARE(s_->calls, QStringList{"check claude"});
  }

  void cancelDiscardsTheRunningStep() {
    // Answers are taken in call order: the cancelled check gets kNoNode, the second one passes. If
    // the stale answer counted, the phase would become prerequisiteMissing instead of installing.
    s_->checks = {kNoNode, DependencyCheckResult::passed()};
    const auto first = flow().startInstall();
    flow().cancel();
    QCOMPARE(flow().phase.value(), Phase::idle);
    QCOMPARE(flow().shownMessage(), QStringLiteral("准备安装 Claude CLI"));
    QCOMPARE(flow().detail.value(), QString());
    // A new start before the cancelled check answers: only its own answer counts.
    const auto second = flow().startInstall();
    // Start, cancel, start on a fresh flow count 1, 2, 3. The cancel has to count as well; the two
    // starts alone would give 2.
    QCOMPARE(flow().runCounter(), 3);
    // One step() ends both waiting checks, the cancelled one and the current one.
    s_->step();
    QVERIFY(finish(first));
    QCOMPARE(flow().phase.value(), Phase::installing);
    QVERIFY(flow().lastCheck() && flow().lastCheck()->ok);
    // This cancel hits the install. The two steps after it leave room for a probe, so its absence
    // from the calls below shows that the cancelled run went no further.
    flow().cancel();
    s_->step();
    s_->step();
    QVERIFY(finish(second));
    QCOMPARE(flow().phase.value(), Phase::idle);
    QVERIFY(!flow().lastCheck());
    QCOMPARE(installedCalls_, 0);
    QCOMPARE(s_->calls, (QStringList{"check claude", "check claude", "install claude"}));
  }

  void prerequisiteInstallChecksAfresh_data() {
    QTest::addColumn<DependencyCheckResult>("recheck");
    QTest::addColumn<Phase>("phase");
    QTest::newRow("then installs") << DependencyCheckResult::passed() << Phase::installing;
    QTest::newRow("still missing") << kNoNode << Phase::prerequisiteMissing;
  }
  void prerequisiteInstallChecksAfresh() {
    QFETCH(DependencyCheckResult, recheck);
    QFETCH(Phase, phase);
    // The first answer is for startInstall(), the second for the check that follows the
    // prerequisite install.
    s_->checks = {kNoNode, recheck};
    const auto start = flow().startInstall();
    s_->step();
    QVERIFY(finish(start));
    QVERIFY(flow().offersPrerequisiteInstall());
    const auto prerequisites = flow().installPrerequisites();
    QCOMPARE(flow().phase.value(), Phase::installingPrereq);
    QCOMPARE(flow().shownMessage(), QStringLiteral("正在安装前置依赖…"));
    QCOMPARE(flow().detail.value(), QString());
    s_->step(); // the prerequisite install
    QCOMPARE(flow().phase.value(), Phase::checking);
    // The failed result from before the prerequisite install is dropped before the new answer
    // arrives.
    QVERIFY(!flow().lastCheck());
    s_->step(); // the fresh check
    QCOMPARE(flow().phase.value(), phase);
    // In the passing row these two steps end the client's install and the probe. In the other row
    // the run is already over and they have nothing to end.
    s_->step();
    s_->step();
    QVERIFY(finish(prerequisites));
    // Only the first three calls are common to both rows: the passing one goes on to install and
    // probe.
    QCOMPARE(s_->calls.mid(0, 3),
             (QStringList{"check claude", "run brew install node", "check claude"}));
  }

  // The message stays the text of the step that failed. The reason goes to the detail: lastError
  // or, when that is empty, a fixed text for the kind of install.
  void failuresShowTheErrorOrTheFallback_data() {
    QTest::addColumn<bool>("prerequisite"); // the prerequisite install fails, else the client's
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    QTest::newRow("install, no error text") << false << ""
                                            << "正在安装 Claude…"
                                            << "安装请求失败";
    QTest::newRow("install, refused") << false << "disk full"
                                      << "正在安装 Claude…"
                                      << "disk full";
    QTest::newRow("prerequisite, no error text") << true << ""
                                                 << "正在安装前置依赖…"
                                                 << "前置依赖安装失败";
    QTest::newRow("prerequisite, classified") << true << "权限不足"
                                              << "正在安装前置依赖…"
                                              << "权限不足";
  }
  void failuresShowTheErrorOrTheFallback() {
    QFETCH(bool, prerequisite);
    QFETCH(QString, lastError);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    s_->lastError = lastError;
    // Both installs are set to fail, and the check's answer picks the one that is reached. A
    // passing check leads to the client's install; kNoNode stops before it and leaves the
    // prerequisite install to be started below.
    s_->installs = false;
    s_->prerequisiteInstalls = false;
    s_->checks = {prerequisite ? kNoNode : DependencyCheckResult::passed()};
    const auto start = flow().startInstall();
    s_->step();
    // Ends the client's install. In the prerequisite rows the run was over after the check, and
    // this step ends nothing.
    s_->step();
    QVERIFY(finish(start));
    if (prerequisite) {
      const auto installing = flow().installPrerequisites();
      s_->step();
      QVERIFY(finish(installing));
    }
    QCOMPARE(flow().phase.value(), Phase::error);
    QCOMPARE(flow().shownMessage(), message);
    QCOMPARE(flow().detail.value(), detail);
    // The error's cancel: back to idle, the counter and the last check kept.
    const int counter = flow().runCounter();
    flow().leaveError();
    QCOMPARE(flow().phase.value(), Phase::idle);
    QCOMPARE(flow().detail.value(), QString());
    QCOMPARE(flow().runCounter(), counter);
    // This is the passed check in the client's rows and the failed one in the prerequisite rows.
    // cancel(), in contrast, clears it.
    QVERIFY(flow().lastCheck());
  }

  void prerequisitesWithoutACheckCheckFirst() {
    s_->checks = {kNoNode};
    const auto installing = flow().installPrerequisites();
    // The check runs without showing the checking phase, unlike the one in startInstall(). A
    // missing prerequisite then leads straight to its install, with no stop at
    // prerequisiteMissing.
    QCOMPARE(flow().phase.value(), Phase::idle);
    s_->step();
    QCOMPARE(flow().phase.value(), Phase::installingPrereq);
    QCOMPARE(s_->calls, (QStringList{"check claude", "run brew install node"}));
    flow().cancel();
    s_->step();
    QVERIFY(finish(installing));
    QCOMPARE(flow().phase.value(), Phase::idle);
  }

  void closingDuringTheProbeTellsNobody() {
    const auto run = flow().startInstall();
    s_->step();
    s_->step();
    QCOMPARE(flow().phase.value(), Phase::done);
    flow().close(); // done while the probe runs
    s_->step();
    QVERIFY(finish(run));
    QCOMPARE(installedCalls_, 0);
    // The probe had started before the close; what the close drops is the report after it.
    QCOMPARE(s_->calls.last(), QStringLiteral("probe"));
  }

  void destroyingTheFlowMidStepIsSafe() {
    const auto run = flow().startInstall();
    // The task is still held by run, and its step still waits in s_. Once step() wakes it, it has
    // to end without using the destroyed flow or calling onInstalled.
    flow_.reset();
    s_->step();
    QVERIFY(finish(run));
    QCOMPARE(installedCalls_, 0);
  }

  // The controller's own steps: the checks on the fake runner, the install at the stand-in.
  void controllerStepsInstallThroughTheConnector() {
    yorb::test::ConnectorFixture f;
    QVERIFY2(f.ready(), qPrintable(f.standIn.errorString()));
    QVERIFY(finish(f.controller->checkHealth()));
    QVERIFY(f.controller->running);
    // Both version commands are answered in advance with exit code 0, so the check passes whether
    // or not the machine has node and npm.
    f.runner->answerExit(QStringLiteral("node --version"), 0, QStringLiteral("v20.11.1\n"));
    f.runner->answerExit(QStringLiteral("npm --version"), 0, QStringLiteral("10.2.4\n"));
    // This local hides the flow() method. Declared after the fixture, it is destroyed before the
    // controller whose steps it uses.
    AgentClientInstallFlow flow(AgentClientInstallSteps::of(f.controller.get()),
                                QStringLiteral("gemini"), QStringLiteral("Gemini"));
    int told = 0;
    flow.onInstalled = [&told] { ++told; };
    QVERIFY(finish(flow.startInstall()));
    QCOMPARE(flow.phase.value(), Phase::done);
    QCOMPARE(told, 1);
    const Json installs = f.standIn.requests(QStringLiteral("/api/install"));
    QCOMPARE(installs.size(), 1u);
    QCOMPARE(installs[0]["body"], Json({{"agentType", "gemini"}}));
    QVERIFY(!f.standIn.requests(QStringLiteral("/api/probe")).empty());

    // The connector refuses: its error text is the detail.
    QVERIFY(
        f.standIn.script(QStringLiteral("/api/install"),
                         Json{{"status", 500}, {"body", {{"error", "no space left on device"}}}}));
    // The same flow starts again from done. told stays at 1 below, so the failed run reports no
    // success.
    QVERIFY(finish(flow.startInstall()));
    QCOMPARE(flow.phase.value(), Phase::error);
    QCOMPARE(flow.detail.value(), QStringLiteral("no space left on device"));
    QCOMPARE(told, 1);
  }
};

YORB_TEST(AgentClientInstallFlowTest)
#include "AgentClientInstallFlowTest.moc"
