// Flowchart layout: the whole ChatMermaidFlowLayout.compute (text measuring with a cold cache,
// the layered layout, every box correction, frames, routes and labels) on generated charts of
// 50, 150, 500, 1,500 and 3,000 nodes (each also against the layered layout alone, whose multiple
// the whole layout should stay within twice of), against graphviz's dot laying out the same graph
// (same node sizes, node separation 72 and rank separation 28 points, the flow's rank direction) in
// the same run. The ratios of our time to dot's are printed after the table; one 60 Hz frame is
// 16.7 ms (run with --benchmark_repetitions=5 for medians). Then the drawings themselves: for ours
// the edge routes, for dot its splines sampled, each edge of the layered graph once; the crossings
// counted are the proper crossings of two edges that share no end node, and the length is the sum
// of every edge's drawn length. Beside them, the treemap of 2,000 leaves and the sankey of 100
// nodes with cycles, each against that frame.
#include "FlowBenchCharts.h"

#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/ChatMermaidSankeyView.h"
#include "diagrams/paint/ChatMermaidTreemapView.h"
#include "diagrams/paint/DiagramText.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
    // A first layout measures every text; emptying the cache is not part of it.
    state.PauseTiming();
    DiagramText::clearCache();
    state.ResumeTiming();
    ChatMermaidFlowLayout layout =
        ChatMermaidFlowLayout::compute(config, chart, edgeStyle(), Qt::LeftToRight, nodeStyle());
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_FlowLayout)
    ->Arg(50)
    ->Arg(150)
    ->Arg(500)
    ->Arg(1500)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

// The layered layout alone on the same graph: everything else the whole layout does (measuring,
// corrections, frames, routes, labels) is read as a multiple of it.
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
BENCHMARK(BM_LayeredLayoutOnly)
    ->Arg(50)
    ->Arg(150)
    ->Arg(500)
    ->Arg(1500)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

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
// The flow graph as dot sees it; `edges` receives dot's edge of every graph edge, in order.
Agraph_t* dotGraph(const ChatMermaidFlowGraph& graph, std::vector<Agedge_t*>* edges = nullptr) {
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
    std::string w = std::to_string(graph.sizes[i].width() / 72.0);
    std::string h = std::to_string(graph.sizes[i].height() / 72.0);
    agxset(v, width, w.data());
    agxset(v, height, h.data());
    nodes.push_back(v);
  }
  for (const auto& [a, b] : graph.edges) {
    Agedge_t* e = agedge(g, nodes[std::size_t(a)], nodes[std::size_t(b)], nullptr, 1);
    if (edges) edges->push_back(e);
  }
  return g;
}

void BM_Baseline_GraphvizDot(benchmark::State& state) {
  const ChatMermaidFlowchart chart = benchChart(int(state.range(0)));
  const ChatMermaidFlowGraph graph = buildFlowGraph({}, chart, Qt::LeftToRight, nodeStyle());
  GVC_t* gvc = gvContext();
  for (auto _ : state) {
    Agraph_t* g = dotGraph(graph);
    gvLayout(gvc, g, "dot");
    benchmark::DoNotOptimize(g);
    gvFreeLayout(gvc, g);
    agclose(g);
  }
  gvFreeContext(gvc);
}
BENCHMARK(BM_Baseline_GraphvizDot)
    ->Arg(50)
    ->Arg(150)
    ->Arg(500)
    ->Arg(1500)
    ->Unit(benchmark::kMillisecond);
#endif

// One drawn edge of the layered graph: its end nodes and its line.
struct DrawnEdge {
  int from;
  int to;
  std::vector<QPointF> line;
};

double drawnLength(const std::vector<DrawnEdge>& edges) {
  double total = 0;
  for (const DrawnEdge& e : edges)
    for (std::size_t i = 1; i < e.line.size(); ++i)
      total += std::hypot(e.line[i].x() - e.line[i - 1].x(), e.line[i].y() - e.line[i - 1].y());
  return total;
}

double orient(QPointF a, QPointF b, QPointF c) {
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Proper crossings (interiors crossing, touching and overlapping not counted) between segments of
// edges that share no end node. Segments go into a grid by their bounding boxes; a crossing is
// counted in the one cell that holds its point.
long long properCrossings(const std::vector<DrawnEdge>& edges) {
  struct Segment {
    QPointF a, b;
    int edge;
  };
  std::vector<Segment> segments;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int e = 0; e < int(edges.size()); ++e) {
    const auto& line = edges[std::size_t(e)].line;
    for (std::size_t i = 1; i < line.size(); ++i)
      segments.push_back({line[i - 1], line[i], e});
    for (const QPointF& p : line) {
      minX = std::min(minX, p.x());
      maxX = std::max(maxX, p.x());
      minY = std::min(minY, p.y());
      maxY = std::max(maxY, p.y());
    }
  }
  if (segments.size() < 2) return 0;
  const int side = 256;
  const double cellW = std::max(1.0, (maxX - minX) / side);
  const double cellH = std::max(1.0, (maxY - minY) / side);
  const auto cellOf = [&](QPointF p) {
    return std::pair(std::clamp(int((p.x() - minX) / cellW), 0, side - 1),
                     std::clamp(int((p.y() - minY) / cellH), 0, side - 1));
  };
  std::vector<std::vector<int>> grid(std::size_t(side * side));
  for (int s = 0; s < int(segments.size()); ++s) {
    const auto [x0, y0] =
        cellOf(QPointF(std::min(segments[std::size_t(s)].a.x(), segments[std::size_t(s)].b.x()),
                       std::min(segments[std::size_t(s)].a.y(), segments[std::size_t(s)].b.y())));
    const auto [x1, y1] =
        cellOf(QPointF(std::max(segments[std::size_t(s)].a.x(), segments[std::size_t(s)].b.x()),
                       std::max(segments[std::size_t(s)].a.y(), segments[std::size_t(s)].b.y())));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        grid[std::size_t(y * side + x)].push_back(s);
  }
  long long crossings = 0;
  for (int cell = 0; cell < side * side; ++cell) {
    const auto& in = grid[std::size_t(cell)];
    for (std::size_t i = 0; i < in.size(); ++i)
      for (std::size_t j = i + 1; j < in.size(); ++j) {
        const Segment& p = segments[std::size_t(in[i])];
        const Segment& q = segments[std::size_t(in[j])];
        const DrawnEdge& ep = edges[std::size_t(p.edge)];
        const DrawnEdge& eq = edges[std::size_t(q.edge)];
        if (ep.from == eq.from || ep.from == eq.to || ep.to == eq.from || ep.to == eq.to) continue;
        const double d1 = orient(p.a, p.b, q.a), d2 = orient(p.a, p.b, q.b);
        const double d3 = orient(q.a, q.b, p.a), d4 = orient(q.a, q.b, p.b);
        if (!(((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) &&
              ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))))
          continue;
        const double t = d3 / (d3 - d4);
        const QPointF at = p.a + (p.b - p.a) * t;
        const auto [cx, cy] = cellOf(at);
        if (cy * side + cx == cell) ++crossings;
      }
  }
  return crossings;
}

// Our drawing: the routes of the flowchart layout, one per edge of the layered graph.
std::vector<DrawnEdge> ourDrawing(const ChatMermaidFlowchart& chart,
                                  const ChatMermaidFlowGraph& graph) {
  const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
      ChatMermaidFlowLayoutConfig{}, chart, edgeStyle(), Qt::LeftToRight, nodeStyle());
  std::unordered_map<QString, int> index;
  for (int i = 0; i < graph.nodeIds.size(); ++i)
    index.emplace(graph.nodeIds[i], i);
  std::unordered_set<long long> pending;
  for (const auto& [a, b] : graph.edges)
    pending.insert((long long)a << 32 | b);
  std::vector<DrawnEdge> drawn;
  for (const ChatMermaidEdgeRoute& route : layout.edgeRoutes()) {
    const auto from = index.find(route.edge.from);
    const auto to = index.find(route.edge.to);
    if (from == index.end() || to == index.end()) continue;
    if (!pending.erase((long long)from->second << 32 | to->second)) continue;
    drawn.push_back({from->second, to->second, {route.points.begin(), route.points.end()}});
  }
  return drawn;
}

#if YORB_BENCH_GVC
// Dot's drawing: every edge's spline, each cubic piece sampled at 16 points, arrowheads included.
std::vector<DrawnEdge> dotDrawing(const ChatMermaidFlowGraph& graph) {
  GVC_t* gvc = gvContext();
  std::vector<Agedge_t*> dotEdges;
  Agraph_t* g = dotGraph(graph, &dotEdges);
  gvLayout(gvc, g, "dot");
  std::vector<DrawnEdge> drawn;
  for (std::size_t i = 0; i < dotEdges.size(); ++i) {
    DrawnEdge edge{graph.edges[int(i)].first, graph.edges[int(i)].second, {}};
    const splines* spl = ED_spl(dotEdges[i]);
    for (int b = 0; spl && b < spl->size; ++b) {
      const bezier& bz = spl->list[b];
      if (bz.sflag) edge.line.emplace_back(bz.sp.x, bz.sp.y);
      if (bz.size > 0) edge.line.emplace_back(bz.list[0].x, bz.list[0].y);
      for (int k = 0; k + 3 < bz.size; k += 3) {
        const pointf* c = bz.list + k;
        for (int step = 1; step <= 16; ++step) {
          const double t = step / 16.0, u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          edge.line.emplace_back(w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x,
                                 w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y);
        }
      }
      if (bz.eflag) edge.line.emplace_back(bz.ep.x, bz.ep.y);
    }
    drawn.push_back(std::move(edge));
  }
  gvFreeLayout(gvc, g);
  agclose(g);
  gvFreeContext(gvc);
  return drawn;
}
#endif

void printDrawingQuality() {
  std::printf("\nedge crossings and drawn edge length, ours against dot on the same graph:\n");
  for (int size : {50, 150, 500, 1500}) {
    const ChatMermaidFlowchart chart = benchChart(size);
    const ChatMermaidFlowGraph graph = buildFlowGraph({}, chart, Qt::LeftToRight, nodeStyle());
    const std::vector<DrawnEdge> ours = ourDrawing(chart, graph);
#if YORB_BENCH_GVC
    const std::vector<DrawnEdge> dot = dotDrawing(graph);
    std::printf("crossings ours/dot at %d nodes: %lld / %lld\n", size, properCrossings(ours),
                properCrossings(dot));
    std::printf("length ours/dot at %d nodes: %.3f\n", size, drawnLength(ours) / drawnLength(dot));
#else
    std::printf("crossings ours at %d nodes: %lld (dot not run)\n", size, properCrossings(ours));
#endif
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median answers; without, the one run does.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = r.GetAdjustedRealTime(); // in the run's unit (ms)
        medians_.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians_.count(name)) {
        times_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    std::fflush(stdout);
    std::printf("\nflowchart layout time / graphviz dot time on the same graph:\n");
    for (const char* size : {"50", "150", "500", "1500"}) {
      const auto ours = times_.find(std::string("BM_FlowLayout/") + size);
      const auto dot = times_.find(std::string("BM_Baseline_GraphvizDot/") + size);
      if (ours == times_.end()) continue;
      if (dot != times_.end() && dot->second > 0)
        std::printf("ratio at %5s nodes: %6.3f  (ours %8.2f ms, dot %8.2f ms)\n", size,
                    ours->second / dot->second, ours->second, dot->second);
      else
        std::printf("at %5s nodes: ours %8.2f ms (dot not run)\n", size, ours->second);
    }
    // Read by scripts: one line per size, exactly this shape.
    std::printf("\nwhole layout time / layered layout time on the same graph:\n");
    for (const char* size : {"50", "150", "500", "1500", "3000"}) {
      const auto whole = times_.find(std::string("BM_FlowLayout/") + size);
      const auto layered = times_.find(std::string("BM_LayeredLayoutOnly/") + size);
      if (whole == times_.end() || layered == times_.end() || layered->second <= 0) continue;
      std::printf("layout / layered step at %s nodes: %.3f\n", size,
                  whole->second / layered->second);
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
  std::set<std::string> medians_;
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
  printDrawingQuality();
  benchmark::Shutdown();
  return 0;
}
