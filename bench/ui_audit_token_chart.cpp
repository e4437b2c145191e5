// The audit token chart scrolled from end to end, one repaint per step, with 10 000 spans and with
// 100 spans at the same zoom. A chart that paints only its visible slots repaints in the same time
// whatever the span count; the figure to read is ratio_to_100, the 10 000-span repaint as a
// multiple of the 100-span one (the baseline, measured in the same run).
#include "agentrun/AuditViewRules.h"
#include "agentrun/ui/AuditTokenChart.h"
#include "core/theme/AppIcons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace yorb::agentrun;

namespace {

constexpr int kWidth = 900;
constexpr int kStep = 37; // pixels per scroll step, not a multiple of the slot

struct Chart {
  AuditTokenChartModel model;
  AuditTokenChartView view{&model};
  explicit Chart(int spans) {
    QList<AuditSpanUsage> usages;
    for (int i = 0; i < spans; ++i)
      usages << AuditSpanUsage{1000 + (i * 37) % 5000, (i * 13) % 400};
    model.fitAll = false;
    model.slotWidth = 24;
    view.resize(kWidth, int(kAuditChartHeight) + 20);
    view.setUsages(usages);
    view.show();
  }
};

// Nanoseconds per repaint over at most `steps` scroll steps.
double repaintNs(Chart& chart, int steps, QImage& target) {
  QScrollBar* bar = chart.view.horizontalScrollBar();
  qint64 total = 0;
  int frames = 0;
  for (int i = 0; i < steps; ++i) {
    bar->setValue((i * kStep) % qMax(1, bar->maximum()));
    QElapsedTimer timer;
    timer.start();
    chart.view.viewport()->render(&target);
    total += timer.nsecsElapsed();
    ++frames;
  }
  return frames ? double(total) / frames : 0;
}

void BM_ChartScroll(benchmark::State& state) {
  Chart chart(int(state.range(0)));
  QImage target(kWidth, int(kAuditChartHeight), QImage::Format_ARGB32_Premultiplied);
  double ns = 0;
  for (auto _ : state)
    ns = repaintNs(chart, 200, target);
  state.counters["repaint_us"] = ns / 1e3;
}

// Both charts in one run, so the ratio is read on one machine state.
void BM_ChartScrollRatio(benchmark::State& state) {
  Chart small(100);
  Chart large(10000);
  QImage target(kWidth, int(kAuditChartHeight), QImage::Format_ARGB32_Premultiplied);
  double smallNs = 0, largeNs = 0;
  for (auto _ : state) {
    smallNs = repaintNs(small, 200, target);
    largeNs = repaintNs(large, 200, target);
  }
  state.counters["repaint_100_us"] = smallNs / 1e3;
  state.counters["repaint_10000_us"] = largeNs / 1e3;
  state.counters["ratio_to_100"] = smallNs > 0 ? largeNs / smallNs : 0;
}

} // namespace

BENCHMARK(BM_ChartScroll)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChartScrollRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  yorb::theme::loadIconFont();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
