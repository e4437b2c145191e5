// The quick onboarding controller against the local service: the free name of a new agent, the
// create body, the polling schedule on a fake clock end to end (4 s checks for two minutes, 10 s
// checks up to ten minutes, then the time-out with no timer left), keepWaiting, the agent
// connecting through the service's control with the first message sent once, and a type switch
// that renames only an agent the page named itself.
#include "FakeTimerSource.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "agents/QuickOnboardController.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::QuickOnboardController;
using agents::QuickOnboardStep;
using test::finish;
using Json = nlohmann::json;

namespace {

agents::Agent named(const QString& name) {
  agents::Agent a;
  a.id = name;
  a.agentName = name;
  return a;
}

agents::AgentInstallTypeOption option(const QString& type, const QString& label) {
  agents::AgentInstallTypeOption o;
  o.type = type;
  o.label = label;
  return o;
}

core::Task<std::optional<QString>> answer(std::optional<QString> conversation) {
  co_return conversation;
}

} // namespace

class QuickOnboardControllerTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<QuickOnboardController> c_;
  test::FakeTimerSource clock_;
  QStringList toasts_;
  QList<QStringList> probes_;
  std::optional<QString> probeAnswer_ = QStringLiteral("s1");

  // Loads the guides, then chooses the type: the agent is created and polling has started.
  bool created(const QString& type) {
    if (!finish(c_->loadInstallGuides()) || c_->installOptions.value().isEmpty()) return false;
    if (!finish(c_->chooseType(type))) return false;
    return c_->step.value() == QuickOnboardStep::install && c_->pollPending();
  }
  // Moves the clock by `advanceMs` and waits for the check of one `intervalMs` interval to end.
  bool tick(int intervalMs, int advanceMs = 0) {
    const qint64 before = c_->waited;
    clock_.advance(advanceMs ? advanceMs : intervalMs);
    QElapsedTimer timer;
    timer.start();
    while ((c_->waited == before || c_->checking.value() ||
            (!c_->pollPending() && !c_->timedOut.value() &&
             c_->step.value() == QuickOnboardStep::install)) &&
           timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return c_->waited == before + intervalMs && !c_->checking.value();
  }
  int agentReads() const {
    return int(env_->requests(QStringLiteral("/agents/") + c_->agentId.value()).size());
  }

private Q_SLOTS:
  void initTestCase() { i18n::setTranslationTable({}); }
  void init() {
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    c_ = std::make_unique<QuickOnboardController>(agents_.get());
    c_->timers = &clock_;
    toasts_.clear();
    probes_.clear();
    probeAnswer_ = QStringLiteral("s1");
    c_->showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    c_->sendMessageToAgent = [this](QString message, QString name, QString id) {
      probes_ << QStringList{message, name, id};
      return answer(probeAnswer_);
    };
  }
  void cleanup() {
    c_.reset();
    agents_.reset();
    env_.reset();
  }

  void uniqueAgentName_data() {
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<QStringList>("shared");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{"Other"} << QStringList{} << "Coder";
    QTest::newRow("Coder and coder-2 taken")
        << QStringList{"Coder"} << QStringList{" coder-2 "} << "Coder-3";
    QTest::newRow("CODER taken") << QStringList{"CODER"} << QStringList{} << "Coder-2";
    QStringList all{"Coder"};
    for (int n = 2; n <= 99; ++n)
      all << QStringLiteral("Coder-%1").arg(n);
    QTest::newRow("all taken: the base") << all << QStringList{} << "Coder";
  }
  void uniqueAgentName() {
    QFETCH(QStringList, own);
    QFETCH(QStringList, shared);
    QFETCH(QString, expected);
    QList<agents::Agent> mine, theirs;
    for (const QString& name : own)
      mine << named(name);
    for (const QString& name : shared)
      theirs << named(name);
    agents_->agents = mine;
    agents_->sharedAgents = theirs;
    QCOMPARE(c_->uniqueAgentName(QStringLiteral("Coder")), expected);
  }

  // An option without a label is named after its trimmed type and created with the normalised
  // type as its client; the first check comes 4 s later, and no type is chosen beforehand.
  void createsAnAgentAPIAgentForTheType() {
    c_->installOptions = {option(QStringLiteral(" Codex "), QString())};
    env_->clearRequests();
    QVERIFY(finish(c_->chooseType(QStringLiteral("codex"))));
    const Json sent = env_->requests(QStringLiteral("/agents/create"));
    QCOMPARE(sent.size(), 1u);
    QVERIFY(sent[0]["body"]["agent_name"] == "Codex");
    QVERIFY(sent[0]["body"]["agent_client_type"] == "codex");
    QVERIFY(sent[0]["body"]["provider_type"] == 3);
    QVERIFY(sent[0]["body"]["category_id"] == "0");
    QVERIFY(sent[0]["body"]["introduction"] == "");
    QCOMPARE(c_->autoName, QStringLiteral("Codex"));
    QCOMPARE(c_->selectedType.value(), QStringLiteral("codex"));
    QVERIFY(!c_->apiKey.value().isEmpty());
    QVERIFY(c_->hasInstallTask() || c_->installTask().isEmpty());
    // A second choice creates nothing more.
    QVERIFY(finish(c_->chooseType(QStringLiteral("codex"))));
    QCOMPARE(env_->requests(QStringLiteral("/agents/create")).size(), 1u);
    QCOMPARE(clock_.pending(), std::size_t(1));
  }

  // Checks at 4, 8, … 120 s, then 130 … 600 s: 78 in all; then timed out with no timer left.
  void pollsOnTheScheduleAndGivesUp() {
    QVERIFY(created(QStringLiteral("claude")));
    env_->clearRequests();
    int checks = 0;
    while (c_->waited < QuickOnboardController::kFastPhaseMs) {
      QVERIFY(tick(4000));
      ++checks;
    }
    QCOMPARE(checks, 30);
    QCOMPARE(c_->waited, qint64(120000));
    // At 120 s the interval is 10 s: nothing is due 4 s later.
    clock_.advance(4000);
    QCOMPARE(c_->waited, qint64(120000));
    QVERIFY(tick(10000, 6000));
    ++checks;
    while (c_->waited < QuickOnboardController::kGiveUpMs) {
      QVERIFY(!c_->timedOut.value());
      QVERIFY(tick(10000));
      ++checks;
    }
    QCOMPARE(checks, 78);
    QCOMPARE(agentReads(), 78);
    QVERIFY(c_->timedOut.value());
    QVERIFY(!c_->pollPending());
    QCOMPARE(clock_.pending(), std::size_t(0));
    QCOMPARE(c_->step.value(), QuickOnboardStep::install);

    // keepWaiting checks at once and starts again from 0 with 4 s intervals.
    QVERIFY(finish(c_->keepWaiting()));
    QCOMPARE(agentReads(), 79);
    QVERIFY(!c_->timedOut.value());
    QVERIFY(c_->pollPending());
    QCOMPARE(c_->waited, qint64(0));
    QVERIFY(tick(4000));
    QCOMPARE(agentReads(), 80);
  }

  // The agent connects (the service's control): the next check moves to online, polling stops and
  // the first message goes out once.
  void goesOnlineAndSendsTheProbeOnce() {
    QVERIFY(created(QStringLiteral("claude")));
    QVERIFY(tick(4000));
    const QString id = c_->agentId.value();
    const auto reply =
        env_->service.request("POST", QStringLiteral("/_control/agents/%1/online").arg(id));
    QCOMPARE(reply.status, 200);
    QVERIFY(tick(4000));
    QTRY_COMPARE(c_->step.value(), QuickOnboardStep::online);
    QVERIFY(!c_->pollPending());
    QCOMPARE(probes_.size(), 1);
    QCOMPARE(probes_.first(), (QStringList{QStringLiteral("ai_agent_quick_probe_message"),
                                           c_->agent.value()->agentName, id}));
    QVERIFY(c_->probeSent.value());
    QVERIFY(finish(c_->checkOnline()));
    QCOMPARE(probes_.size(), 1);
    clock_.advance(60000);
    QCOMPARE(clock_.pending(), std::size_t(0));
  }

  // No conversation back: probeSent stays off and is not tried again; keepWaiting on an agent
  // that is online by now goes straight to online with no timer.
  void keepWaitingFindsTheAgentOnline() {
    probeAnswer_ = QString();
    QVERIFY(created(QStringLiteral("claude")));
    while (!c_->timedOut.value())
      QVERIFY(tick(c_->waited < QuickOnboardController::kFastPhaseMs ? 4000 : 10000));
    env_->service.request("POST",
                          QStringLiteral("/_control/agents/%1/online").arg(c_->agentId.value()));
    QVERIFY(finish(c_->keepWaiting()));
    QCOMPARE(c_->step.value(), QuickOnboardStep::online);
    QVERIFY(!c_->pollPending());
    QCOMPARE(probes_.size(), 1);
    QVERIFY(!c_->probeSent.value());
  }

  // The same type sends nothing; a renamed agent gets only its client type; otherwise the name
  // follows the new option's label, made unique.
  void switchType_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("renamedElsewhere");
    QTest::addColumn<QString>("sentName"); // empty: no name sent
    QTest::addColumn<bool>("sends");
    QTest::newRow("same type") << "claude" << false << "" << false;
    QTest::newRow("renamed elsewhere") << "codex" << true << "" << true;
    QTest::newRow("name follows") << "codex" << false << "Codex CLI" << true;
  }
  void switchType() {
    QFETCH(QString, to);
    QFETCH(bool, renamedElsewhere);
    QFETCH(QString, sentName);
    QFETCH(bool, sends);
    QVERIFY(created(QStringLiteral("claude")));
    QCOMPARE(c_->autoName, QStringLiteral("Claude Code"));
    if (renamedElsewhere) {
      agents::Agent renamed = *c_->agent.value();
      renamed.agentName = QStringLiteral("Mine");
      c_->applyAgent(renamed);
    }
    env_->clearRequests();
    QVERIFY(finish(c_->switchType(to)));
    const Json sent = env_->requests(QStringLiteral("/agents/") + c_->agentId.value());
    QCOMPARE(sent.size(), sends ? 1u : 0u);
    QCOMPARE(c_->selectedType.value(), to);
    if (!sends) return;
    QVERIFY(sent[0]["body"]["agent_client_type"] == to.toStdString());
    QCOMPARE(sent[0]["body"].contains("agent_name"), !sentName.isEmpty());
    if (!sentName.isEmpty()) {
      QVERIFY(sent[0]["body"]["agent_name"] == sentName.toStdString());
      QCOMPARE(c_->autoName, sentName);
    }
    QVERIFY(c_->pollPending());
  }

  // A closed page keeps no timer and a check in flight applies nothing.
  void closingStopsPolling() {
    QVERIFY(created(QStringLiteral("claude")));
    clock_.advance(4000);
    c_->onClose();
    QTest::qWait(200);
    QVERIFY(!c_->pollPending());
    clock_.advance(60000);
    QCOMPARE(c_->waited, qint64(4000));
  }
};

YORB_TEST(QuickOnboardControllerTest)
#include "QuickOnboardControllerTest.moc"
