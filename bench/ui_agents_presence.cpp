// An agents tab of 500 agents (half of them agent-API agents) takes 1 000 presence events; each
// repaints the dots of the tiles alone. The same run rebuilds the whole page, as a change of the
// lists does. The figures to read are event_us (per presence event) against rebuild_ms.
#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"
#include "agents/ui/AgentsTabPage.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace yorb;

namespace {

// Has to stay even: the event loop steps through the indices by two and wraps at this count, and
// only an even count keeps it on the even ones, the agent-API agents.
constexpr int kAgents = 500;
constexpr int kEvents = 1000;

void BM_AgentsTabPresence(benchmark::State& state) {
  core::ServiceRegistry registry;
  im::ImService::Environment env;
  env.registry = &registry;
  auto* im = registry.put(new im::ImService(env));
  auto* agents = registry.put(new agents::AgentService);
  auto* categories = registry.put(new agents::AgentCategoryService);
  Q_UNUSED(categories);
  auto* tab = registry.put(new agents::AgentsTabController(registry));
  tab->preferences = [] { return core::Preferences::Opened{nullptr, QStringLiteral("none")}; };
  QList<agents::Agent> list;
  for (int i = 0; i < kAgents; ++i) {
    agents::Agent a;
    a.id = QStringLiteral("a%1").arg(i);
    a.agentName = QStringLiteral("Agent %1").arg(i);
    a.providerType = i % 2 == 0 ? agents::kAgentApiAgent : 1;
    a.categoryId = QStringLiteral("0");
    list << a;
  }
  agents->agents = list;
  // Declared after the registry it is given, so it is destroyed first. The agent list is already
  // set when it is built.
  agents::AgentsTabPage page(registry);
  page.resize(1280, 800);
  page.show();
  QCoreApplication::processEvents();
  im->state().connection.isConnected = true;
  im->state().connection.isAuthenticated = true;
  double eventNs = 0;
  double rebuildNs = 0;
  int rounds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    for (int e = 0; e < kEvents; ++e) {
      // Each of the 250 even agents is met four times a round, 250 events apart. As 250 leaves 2
      // when divided by 4, the state flips at each visit: a0 gets online at event 0, offline at
      // 250, online at 500 and offline at 750.
      const int agent = (e * 2) % kAgents;
      im->applyAgentStateSync(nlohmann::json{
          {"agent_id", QStringLiteral("a%1").arg(agent).toStdString()},
          {"state", e % 4 < 2 ? "online" : "offline"},
          {"extra",
           {{"lease_until", 4102444800000LL}, {"connected", true}, {"connection_epoch", e}}}});
    }
    // Posted repaints run here, inside the timed part. Qt merges repeated updates of a widget, so
    // event_us is a share of the whole burst and not the cost of a lone event.
    QCoreApplication::processEvents();
    eventNs += double(timer.nsecsElapsed()) / kEvents;
    timer.restart();
    page.rebuild();
    QCoreApplication::processEvents();
    rebuildNs += double(timer.nsecsElapsed());
    ++rounds;
  }
  state.counters["event_us"] = eventNs / rounds / 1e3;
  state.counters["rebuild_ms"] = rebuildNs / rounds / 1e6;
  // Both sums cover the same rounds, so their number cancels out: 20 us per event and a 40 ms
  // rebuild give 2000.
  state.counters["rebuild_per_event"] = eventNs > 0 ? rebuildNs / eventNs : 0;
}

} // namespace

BENCHMARK(BM_AgentsTabPresence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  // Set before QApplication is constructed, which reads it to choose the platform plugin; a value
  // already given is kept.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
