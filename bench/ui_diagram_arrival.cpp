// A chat message arriving with the 4.2 KB flowchart "a0 & … & a315 --> b0 & … & b315" (99,856
// edges) in a shown window: the longest time the user-interface thread goes without running its
// event loop, from the message's view being built until the picture of its diagram is shown. A 1 ms
// timer ticks throughout; the longest gap between ticks, or around the building and the paints, is
// the stall (one 60 Hz frame is 16.7 ms; the target is under 50 ms). The baseline, in the same run,
// is the same parse and layout done on the user-interface thread, as a block did before it prepared
// such diagrams off that thread: that whole time was one stall.
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/DiagramPictureRenderer.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace yorb;

namespace {

QString fanSource(int n) {
  QString left, right;
  for (int i = 0; i < n; ++i) {
    left += (i ? u" & "_qs : QString()) + u"a"_qs + QString::number(i);
    right += (i ? u" & "_qs : QString()) + u"b"_qs + QString::number(i);
  }
  return u"flowchart LR\n"_qs + left + u" --> "_qs + right;
}

void BM_ArrivalLongestStall(benchmark::State& state) {
  const QString content = u"Here is the fan:\n\n```mermaid\n"_qs + fanSource(316) + u"\n```"_qs;
  for (auto _ : state) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    window.resize(720, 900);
    window.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    const auto tick = [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, now - last);
      last = now;
    };
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &window, tick);
    ticker.start();
    QApplication::processEvents();
    tick();
    auto* message = new richtext::ChatMarkdownText(content);
    column->addWidget(message);
    tick(); // the building of the message's view, the block in it
    // The rich text may be prepared off the thread too: its blocks come when it is.
    diagrams::ChatMermaidBlockView* block = nullptr;
    while (!(block = message->findChild<diagrams::ChatMermaidBlockView*>()) &&
           clock.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!block) {
      state.SkipWithError("no diagram block");
      break;
    }
    while (block->isPending())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The rebuilt block's layout and first paints, until the picture of the diagram is shown.
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();
    while (block->picture() && block->picture()->isBehind() && clock.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window.repaint();
    tick();
    ticker.stop();
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    state.counters["longest_stall_ms"] = double(longest) / 1e6;
    state.counters["pictures"] = block->picture() ? block->picture()->renders() : 0;
  }
}
BENCHMARK(BM_ArrivalLongestStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The work the block used to do on the user-interface thread: all of it one stall.
void BM_Baseline_ParseAndLayOutOnTheUiThread(benchmark::State& state) {
  const QString source = fanSource(316);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const diagrams::ChatMermaidParseResult parsed = diagrams::MermaidParser::parse(source);
    diagrams::DiagramTextStyle style;
    style.fontSize = 13;
    const diagrams::DiagramScenePtr scene =
        diagrams::buildDiagramScene({parsed.diagram(), style, Qt::LeftToRight});
    benchmark::DoNotOptimize(scene);
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    state.counters["longest_stall_ms"] = double(clock.nsecsElapsed()) / 1e6;
  }
}
BENCHMARK(BM_Baseline_ParseAndLayOutOnTheUiThread)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  core::installApplicationTheme();
  diagrams::ChatMermaidBlockView::install();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
