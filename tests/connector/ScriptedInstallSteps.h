#pragma once

// Install steps for the install dialog's tests: each step takes kStepMs on fake timers and
// answers as scripted, and every call is recorded.

#include "FakeTimerSource.h"

#include "connector/AgentClientInstallFlow.h"
#include "core/async/TimerSourceDelay.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

Q_DECLARE_METATYPE(yorb::connector::DependencyCheckResult)
Q_DECLARE_METATYPE(yorb::connector::AgentClientInstallPhase)

namespace yorb::test {

using connector::AgentClientInstallSteps;
using connector::DependencyCheckResult;

inline constexpr int kStepMs = 100;

inline DependencyCheckResult missing(std::optional<QString> message, std::optional<QString> command,
                                     std::optional<QString> hint) {
  return DependencyCheckResult{false, std::move(message), std::move(command), std::move(hint)};
}

inline const DependencyCheckResult kNoNode =
    missing(QStringLiteral("未安装 Node.js"), QStringLiteral("brew install node"), std::nullopt);

// Steps that each take kStepMs on the fake timers and answer as scripted.
struct ScriptedInstallSteps {
  FakeTimerSource timers;
  QList<DependencyCheckResult> checks; // one per check, the last one repeating
  bool installs = true;
  bool prerequisiteInstalls = true;
  QString lastError;
  QStringList calls;

  static core::Task<DependencyCheckResult> check(ScriptedInstallSteps* s, QString id) {
    s->calls << QStringLiteral("check ") + id;
    const DependencyCheckResult r = s->checks.size() > 1
                                        ? s->checks.takeFirst()
                                        : s->checks.value(0, DependencyCheckResult::passed());
    co_await core::delayOn(s->timers, kStepMs);
    co_return r;
  }
  static core::Task<bool> install(ScriptedInstallSteps* s, QString id) {
    s->calls << QStringLiteral("install ") + id;
    co_await core::delayOn(s->timers, kStepMs);
    co_return s->installs;
  }
  static core::Task<bool> prerequisite(ScriptedInstallSteps* s, QString command) {
    s->calls << QStringLiteral("run ") + command;
    co_await core::delayOn(s->timers, kStepMs);
    co_return s->prerequisiteInstalls;
  }
  static core::Task<void> probe(ScriptedInstallSteps* s) {
    s->calls << QStringLiteral("probe");
    co_await core::delayOn(s->timers, kStepMs);
  }

  AgentClientInstallSteps steps() {
    AgentClientInstallSteps st;
    st.checkDependencies = [this](QString id) { return check(this, std::move(id)); };
    st.installAgentClient = [this](QString id) { return install(this, std::move(id)); };
    st.installDependency = [this](QString c) { return prerequisite(this, std::move(c)); };
    st.probeAllFresh = [this] { return probe(this); };
    st.lastError = [this] { return lastError; };
    return st;
  }
  void step() { timers.advance(kStepMs); }
};

} // namespace yorb::test
