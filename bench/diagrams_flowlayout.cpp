// Flowchart layout: the whole ChatMermaidFlowLayout.compute (text measuring with a cold cache,
// the layered layout, every box correction, frames, routes and labels) on generated charts of
// 150 and 1,500 nodes, against graphviz's dot laying out the same graph (same node sizes, node
// separation 72 and rank separation 28 points, the flow's rank direction) in the same run. The
// ratios of our time to dot's are printed after the table; one 60 Hz frame is 16.7 ms. Beside
// them, the treemap of 2,000 leaves and the sankey of 100 nodes with cycles, each against that
// frame.
#include "FlowBenchCharts.h"

#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/ChatMermaidSankeyView.h"
#include "diagrams/paint/ChatMermaidTreemapView.h"
#include "diagrams/paint/DiagramText.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <map>
#include <string>

#if YORB_BENCH_GVC
#include <graphviz/gvc.h>
#endif

using namespace yorb::diagrams;
using yorb::diagrams::bench::benchChart;

namespace {

DiagramTextStyle nodeStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 11;
  s.weight = 600;
  s.lineHeight = 1.2;
  return s;
}

DiagramTextStyle edgeStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 12;
  s.weight = 600;
  return s;
}

void BM_FlowLayout(benchmark::State& state) {
  const ChatMermaidFlowchart chart = benchChart(int(state.range(0)));
  const ChatMermaidFlowLayoutConfig config;
  for (auto _ : state) {
    DiagramText::clearCache(); // a first layout measures every text
    ChatMermaidFlowLayout layout =
        ChatMermaidFlowLayout::compute(config, chart, edgeStyle(), Qt::LeftToRight, nodeStyle());
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_FlowLayout)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

// The layered layout alone (step 2) on the same graph, for the breakdown.
void BM_LayeredLayoutOnly(benchmark::State& state) {
  const ChatMermaidFlowchart chart = benchChart(int(state.range(0)));
  const ChatMermaidFlowLayoutConfig config;
  const ChatMermaidFlowGraph graph = buildFlowGraph(config, chart, Qt::LeftToRight, nodeStyle());
  for (auto _ : state) {
    ChatMermaidBoxMap boxes =
        layOutFlowGraph(graph, int(chart.nodes.size()), config, chart.direction);
    benchmark::DoNotOptimize(boxes);
  }
}
BENCHMARK(BM_LayeredLayoutOnly)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

// A treemap of 4 roots, each of 5 parents of 100 leaves: 2,000 leaves of uneven values, in
// parents big enough to lay every leaf out.
std::shared_ptr<const ChatMermaidTreemap> benchTreemap() {
  auto map = std::make_shared<ChatMermaidTreemap>();
  unsigned seed = 7;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 16) % 100 + 1);
  };
  for (int r = 0; r < 4; ++r) {
    ChatMermaidTreemapNode root{QStringLiteral("root %1").arg(r), 0, false, {}};
    for (int p = 0; p < 5; ++p) {
      ChatMermaidTreemapNode parent{QStringLiteral("group %1").arg(p), 0, false, {}};
      for (int l = 0; l < 100; ++l) {
        const double v = next();
        parent.children.push_back({QStringLiteral("leaf %1").arg(l), v, true, {}});
        parent.value += v;
      }
      root.value += parent.value;
      root.children.push_back(std::move(parent));
    }
    map->roots.push_back(std::move(root));
  }
  return map;
}

// 100 nodes, each linked to the next three, with a link back ten nodes from every tenth: cycles
// that run the level passes to their limit.
std::shared_ptr<const ChatMermaidSankey> benchSankey() {
  auto sankey = std::make_shared<ChatMermaidSankey>();
  const int n = 100;
  for (int i = 0; i < n; ++i)
    sankey->nodes.push_back({QStringLiteral("node %1").arg(i), i});
  for (int i = 0; i < n; ++i) {
    for (int k = 1; k <= 3 && i + k < n; ++k)
      sankey->links.push_back({sankey->nodes[i].name, sankey->nodes[i + k].name, double(k)});
    if (i % 10 == 9) sankey->links.push_back({sankey->nodes[i].name, sankey->nodes[i - 9].name, 1});
  }
  return sankey;
}

void BM_TreemapLayout(benchmark::State& state) {
  const auto map = benchTreemap();
  const ChatMermaidTreemapPainter painter(map, edgeStyle());
  for (auto _ : state) {
    auto tiles = painter.tiles(ChatMermaidTreemapView::canvasSize);
    benchmark::DoNotOptimize(tiles);
    state.counters["tiles"] = double(tiles.size());
  }
}
BENCHMARK(BM_TreemapLayout)->Unit(benchmark::kMillisecond);

void BM_SankeyLayout(benchmark::State& state) {
  const auto sankey = benchSankey();
  const ChatMermaidSankeyPainter painter(sankey, ChatMermaidSankeyView::labelStyle(edgeStyle()));
  for (auto _ : state) {
    DiagramText::clearCache(); // a first layout measures every label
    auto layout = painter.layout(ChatMermaidSankeyView::canvasSize);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_SankeyLayout)->Unit(benchmark::kMillisecond);

#if YORB_BENCH_GVC
void BM_Baseline_GraphvizDot(benchmark::State& state) {
  const ChatMermaidFlowchart chart = benchChart(int(state.range(0)));
  const ChatMermaidFlowGraph graph = buildFlowGraph({}, chart, Qt::LeftToRight, nodeStyle());
  GVC_t* gvc = gvContext();
  std::vector<std::string> widths, heights;
  for (const QSizeF& s : graph.sizes) {
    widths.push_back(std::to_string(s.width() / 72.0));
    heights.push_back(std::to_string(s.height() / 72.0));
  }
  for (auto _ : state) {
    Agraph_t* g = agopen(const_cast<char*>("G"), Agdirected, nullptr);
    agattr(g, AGRAPH, const_cast<char*>("rankdir"), const_cast<char*>("TB"));
    agattr(g, AGRAPH, const_cast<char*>("nodesep"), const_cast<char*>("1.0"));
    agattr(g, AGRAPH, const_cast<char*>("ranksep"), const_cast<char*>("0.3889"));
    agattr(g, AGNODE, const_cast<char*>("shape"), const_cast<char*>("box"));
    agattr(g, AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(g, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    Agsym_t* width = agattr(g, AGNODE, const_cast<char*>("width"), const_cast<char*>("1"));
    Agsym_t* height = agattr(g, AGNODE, const_cast<char*>("height"), const_cast<char*>("1"));
    std::vector<Agnode_t*> nodes;
    for (int i = 0; i < graph.nodeIds.size(); ++i) {
      const std::string name = "v" + std::to_string(i);
      Agnode_t* v = agnode(g, const_cast<char*>(name.c_str()), 1);
      agxset(v, width, widths[std::size_t(i)].data());
      agxset(v, height, heights[std::size_t(i)].data());
      nodes.push_back(v);
    }
    for (const auto& [a, b] : graph.edges)
      agedge(g, nodes[std::size_t(a)], nodes[std::size_t(b)], nullptr, 1);
    gvLayout(gvc, g, "dot");
    benchmark::DoNotOptimize(g);
    gvFreeLayout(gvc, g);
    agclose(g);
  }
  gvFreeContext(gvc);
}
BENCHMARK(BM_Baseline_GraphvizDot)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);
#endif

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime(); // in the run's unit (ms)
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    std::fflush(stdout);
    std::printf("\nflowchart layout time / graphviz dot time on the same graph:\n");
    for (const char* size : {"150", "1500"}) {
      const auto ours = times_.find(std::string("BM_FlowLayout/") + size);
      const auto dot = times_.find(std::string("BM_Baseline_GraphvizDot/") + size);
      if (ours == times_.end()) continue;
      if (dot != times_.end() && dot->second > 0)
        std::printf("ratio at %5s nodes: %6.3f  (ours %8.2f ms, dot %8.2f ms)\n", size,
                    ours->second / dot->second, ours->second, dot->second);
      else
        std::printf("at %5s nodes: ours %8.2f ms (dot not run)\n", size, ours->second);
    }
    const auto frame = times_.find("BM_FlowLayout/150");
    if (frame != times_.end())
      std::printf("150 nodes %s one 60 Hz frame (16.7 ms)\n",
                  frame->second < 16.7 ? "within" : "OVER");
    for (const char* name : {"BM_TreemapLayout", "BM_SankeyLayout"}) {
      const auto t = times_.find(name);
      if (t != times_.end())
        std::printf("%s: %8.3f ms, %s one 60 Hz frame (16.7 ms), %.1f%% of it\n", name, t->second,
                    t->second < 16.7 ? "within" : "OVER", t->second / 16.7 * 100);
    }
  }

private:
  std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
  // Text is measured through the platform's fonts, which need a GUI application.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
