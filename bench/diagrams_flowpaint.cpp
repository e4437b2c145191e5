// Flowchart painting: the laid-out charts of 150 and 1,500 nodes (the layout benchmark's
// charts) painted into a 1280 by 800 viewport as the zoom canvas paints them: at the fit scale,
// and at 2.2 around the centre, where only what meets the viewport is drawn. Each paint time is
// printed beside the 60 Hz frame budget (16.7 ms).
#include "FlowBenchCharts.h"

#include "diagrams/paint/ChatMermaidFlowchartView.h"
#include "diagrams/paint/ChatMermaidZoomCanvasModel.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace yorb::diagrams;
using yorb::diagrams::bench::benchChart;

namespace {

constexpr QSize kViewport(1280, 800);

// Lays out each chart size once and keeps it for the whole process, so repeated calls of a
// benchmark function with the same node count share one view and layout stays out of the paint
// times.
std::shared_ptr<const ChatMermaidFlowchartView> laidOut(int nodes) {
  static std::map<int, std::shared_ptr<const ChatMermaidFlowchartView>> views;
  // Indexing inserts a null pointer for a new size, and the reference lets the block below fill
  // that same entry.
  auto& view = views[nodes];
  if (!view) {
    DiagramTextStyle style;
    style.families = {QStringLiteral("DejaVu Sans")};
    style.fontSize = 13;
    view = std::make_shared<ChatMermaidFlowchartView>(
        std::make_shared<const ChatMermaidFlowchart>(benchChart(nodes)), style, Qt::LeftToRight);
  }
  return view;
}

void paintAt(benchmark::State& state, bool zoomed) {
  const auto view = laidOut(int(state.range(0)));
  const QSizeF content = view->size();
  ChatMermaidZoomView v = fitChatMermaidZoom(QSizeF(kViewport), content, 0.8, 2.2).view;
  // The factor is relative to the current scale: from a fit scale of 0.8 it is 2.2 / 0.8 = 2.75,
  // which lands on 2.2. The point is the middle of the 1280 by 800 viewport.
  if (zoomed) v = zoomChatMermaidAt(v, 2.2 / v.scale, QPointF(640, 400), 0.8, 2.2);
  QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
  // The viewport is mapped back into chart coordinates and clipped to the chart. At scale 2.2 it
  // spans about 582 by 364 chart units.
  const QTransform transform = v.transform();
  const QRectF exposed = transform.inverted()
                             .mapRect(QRectF(QPointF(0, 0), QSizeF(kViewport)))
                             .intersected(QRectF(QPointF(0, 0), content));
  for (auto _ : state) {
    // Clearing the image and setting up the painter happen inside the timed loop, so they count
    // towards the frame.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(transform);
    view->paint(&painter, {0xFFFFFCF5, 0xFF2A2214, exposed});
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["scale"] = v.scale;
}

void BM_FlowPaintFit(benchmark::State& state) {
  paintAt(state, false);
}
void BM_FlowPaintZoomed(benchmark::State& state) {
  paintAt(state, true);
}
BENCHMARK(BM_FlowPaintFit)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowPaintZoomed)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

class FrameReporter : public benchmark::ConsoleReporter {
public:
  // Keeps successful single runs and skips aggregates, so with repetitions each one gets its own
  // budget line. Times come in the run's own unit, so a benchmark added here must also use
  // milliseconds to be comparable with 16.7.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_.emplace_back(r.benchmark_name(), r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  void printBudget() const {
    std::fflush(stdout);
    std::printf("\npaint time of a 1280x800 viewport against one 60 Hz frame (16.7 ms):\n");
    for (const auto& [name, ms] : times_)
      std::printf("%-28s %8.2f ms  %s\n", name.c_str(), ms, ms < 16.7 ? "within" : "OVER");
  }

private:
  std::vector<std::pair<std::string, double>> times_;
};

} // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin on construction. An unset
  // or empty variable becomes offscreen.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printBudget();
  benchmark::Shutdown();
  return 0;
}
