// Sequence and state layouts: the whole layoutSequenceDiagram on a generated diagram of 300
// items, and the whole layoutStateDiagram (measuring, the layered layout, column alignment and
// routing) on a generated diagram of 100 states with cycles, both with a cold text cache. The
// state layout runs beside graphviz's dot laying out the same graph (same node sizes, node
// separation 92 and rank separation 42 points); both are read against one 60 Hz frame (16.7 ms).
#include "diagrams/paint/ChatMermaidSequenceLayout.h"
#include "diagrams/paint/ChatMermaidStateLayout.h"
#include "diagrams/paint/DiagramText.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <string>

#if YORB_BENCH_GVC
#include <graphviz/gvc.h>
#endif

using namespace yorb::diagrams;

namespace {

// Times the two layouts on generated diagrams and reads the results against a frame and a
// baseline. Each benchmark builds its diagram and styles once, before the timed loop, and each
// pass then lays the whole diagram out again. Fixed seeds make the graphs repeatable, so the state
// layout and the dot baseline can each generate their own copy and still get the same one. The
// reporter collects times by benchmark name while the runs go on, and main prints the comparison
// only after they have ended.
constexpr double kFrameMs = 1000.0 / 60.0;

DiagramTextStyle messageStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 13;
  return s;
}

// Six participants; messages of every style, self-messages, notes and groups nested up to three
// deep with dividers.
ChatMermaidSequenceDiagram sequenceOf(int items) {
  // The seed fixes the whole diagram: adding, removing or reordering a draw below shifts all later
  // ones, and times no longer compare with earlier runs.
  QRandomGenerator random(7);
  ChatMermaidSequenceDiagram d;
  for (int i = 0; i < 6; ++i)
    d.participants.push_back(
        {QStringLiteral("p%1").arg(i), QStringLiteral("Participant %1").arg(i), i, i == 0});
  static const char* texts[] = {"Fetch", "Store the result", "Retry after the timeout", "OK",
                                "Validate the signed request body and reply"};
  int open = 0;
  // Each pass adds at most one item. With no group open, a pick of 17 to 19 adds nothing and the
  // loop draws again, so the count is taken from the list, not from the passes.
  while (int(d.items.size()) < items) {
    const quint32 pick = random.bounded(20);
    const QString text = QString::fromLatin1(texts[random.bounded(5)]);
    const QString a = QStringLiteral("p%1").arg(random.bounded(6));
    const QString b = QStringLiteral("p%1").arg(random.bounded(6));
    if (pick < 12) {
      // Picks 0 and 1 force a self-message; the other message picks can still give one when a and
      // b happen to be equal.
      d.items.push_back(ChatMermaidSequenceMessage{
          a, pick < 2 ? a : b, text, ChatMermaidSequenceMessageStyle(random.bounded(4))});
    } else if (pick < 15) {
      d.items.push_back(ChatMermaidSequenceNote{
          ChatMermaidSequenceNotePosition(random.bounded(3)), {a, b}, text});
    } else if (pick < 17 && open < 3) {
      // With three groups already open, picks 15 and 16 fall through to the divider branch, which
      // keeps the nesting at three.
      d.items.push_back(
          ChatMermaidSequenceGroup{ChatMermaidSequenceGroupKind(random.bounded(6)), text});
      ++open;
    } else if (pick < 18 && open > 0) {
      d.items.push_back(ChatMermaidSequenceDivider{text});
    } else if (open > 0) {
      d.items.push_back(ChatMermaidSequenceGroupEnd{});
      --open;
    }
  }
  // Closes what is still open so that groups balance. These ends come on top of the requested
  // number: 300 items can become up to 303.
  for (; open > 0; --open)
    d.items.push_back(ChatMermaidSequenceGroupEnd{});
  return d;
}

// A mostly forward chain of states with branches, back edges (cycles), self-loops and labels,
// between a start and an end marker.
ChatMermaidStateDiagram stateOf(int states) {
  // Needs at least one state, because the edges of the two markers name s0 and the last state.
  QRandomGenerator random(11);
  ChatMermaidStateDiagram d;
  static const char* names[] = {"Idle", "Waiting for payment", "Shipped", "Cancelled by the user",
                                "Review"};
  d.states.push_back({QStringLiteral("__state_start__"), {}, ChatMermaidStateNodeKind::start, 0});
  for (int i = 0; i < states; ++i) {
    const QString id = QStringLiteral("s%1").arg(i);
    // The id in the label makes every state's text different, though there are only five names.
    // Orders run on from the start marker's 0, so 100 states take 1 to 100 and the end marker 101.
    d.states.push_back({id, QString::fromLatin1(names[random.bounded(5)]) + QLatin1Char(' ') + id,
                        ChatMermaidStateNodeKind::regular, i + 1});
  }
  d.states.push_back(
      {QStringLiteral("__state_end__"), {}, ChatMermaidStateNodeKind::end, states + 1});
  const auto id = [](int i) { return QStringLiteral("s%1").arg(i); };
  const auto label = [&]() -> std::optional<QString> {
    // About one transition in three gets a label; the event number is drawn only for those.
    if (random.bounded(3) != 0) return std::nullopt;
    return QStringLiteral("event %1").arg(random.bounded(100));
  };
  d.transitions.push_back({QStringLiteral("__state_start__"), id(0), std::nullopt});
  for (int i = 1; i < states; ++i) {
    // The source is one of s0 to s(i-1), so every state can be reached from s0; s1 can only follow
    // s0. The braces evaluate the two draws from left to right, which keeps the graph repeatable.
    d.transitions.push_back({id(int(random.bounded(i))), id(i), label()});
    // An edge to an earlier state closes a cycle only if that state leads to this one; otherwise
    // it is just a cross link.
    if (random.bounded(6) == 0)
      d.transitions.push_back({id(i), id(int(random.bounded(i))), label()});
    if (random.bounded(15) == 0) d.transitions.push_back({id(i), id(i), label()});
  }
  d.transitions.push_back({id(states - 1), QStringLiteral("__state_end__"), std::nullopt});
  return d;
}

void BM_SequenceLayout(benchmark::State& state) {
  const ChatMermaidSequenceDiagram diagram = sequenceOf(int(state.range(0)));
  const auto styles = ChatMermaidSequenceStyles::of(messageStyle());
  for (auto _ : state) {
    DiagramText::clearCache(); // a first layout measures every text
    ChatMermaidSequenceLayout layout =
        layoutSequenceDiagram({24, 20, 24, 20}, diagram, styles, Qt::LeftToRight);
    // Keeps the compiler from dropping a layout nobody reads. The layout is destroyed within the
    // pass, so freeing it is timed too.
    benchmark::DoNotOptimize(layout);
  }
}
// The argument becomes part of the name, "BM_SequenceLayout/300", which printFigures looks up, and
// the unit must stay milliseconds because the reporter compares the stored time with kFrameMs.
BENCHMARK(BM_SequenceLayout)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_StateLayout(benchmark::State& state) {
  const ChatMermaidStateDiagram diagram = stateOf(int(state.range(0)));
  const auto styles = ChatMermaidStateStyles::of(messageStyle());
  for (auto _ : state) {
    DiagramText::clearCache();
    ChatMermaidStateLayout layout =
        layoutStateDiagram({20, 20, 20, 20}, diagram, styles, Qt::LeftToRight);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_StateLayout)->Arg(100)->Unit(benchmark::kMillisecond);

#if YORB_BENCH_GVC
void BM_Baseline_GraphvizDotState(benchmark::State& state) {
  const ChatMermaidStateDiagram diagram = stateOf(int(state.range(0)));
  const auto styles = ChatMermaidStateStyles::of(messageStyle());
  // Maps a state's id to its position, which is shared by widths, heights and nodes. Sizes are
  // measured before the timed loop, so dot's time includes no text measuring.
  QHash<QString, int> index;
  std::vector<std::string> widths, heights;
  for (const ChatMermaidStateNode& n : diagram.states) {
    const QSizeF s = measureStateNode(n, styles.state, Qt::LeftToRight).size;
    index.insert(n.id, int(widths.size()));
    // Graphviz takes node sizes in inches of 72 points: a width of 144 becomes 2.000000.
    widths.push_back(std::to_string(s.width() / 72.0));
    heights.push_back(std::to_string(s.height() / 72.0));
  }
  GVC_t* gvc = gvContext();
  for (auto _ : state) {
    // The graph is built and closed in every pass, and both are part of dot's time.
    Agraph_t* g = agopen(const_cast<char*>("G"), Agdirected, nullptr);
    agattr(g, AGRAPH, const_cast<char*>("rankdir"), const_cast<char*>("TB"));
    // Separations are in inches as well: 92 / 72 = 1.2778 here and 42 / 72 = 0.5833 for the ranks.
    agattr(g, AGRAPH, const_cast<char*>("nodesep"), const_cast<char*>("1.2778"));
    agattr(g, AGRAPH, const_cast<char*>("ranksep"), const_cast<char*>("0.5833"));
    agattr(g, AGNODE, const_cast<char*>("shape"), const_cast<char*>("box"));
    agattr(g, AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(g, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    Agsym_t* width = agattr(g, AGNODE, const_cast<char*>("width"), const_cast<char*>("1"));
    Agsym_t* height = agattr(g, AGNODE, const_cast<char*>("height"), const_cast<char*>("1"));
    std::vector<Agnode_t*> nodes;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string name = "v" + std::to_string(i);
      Agnode_t* v = agnode(g, const_cast<char*>(name.c_str()), 1);
      agxset(v, width, widths[i].data());
      agxset(v, height, heights[i].data());
      nodes.push_back(v);
    }
    // Self-loops are not passed to dot.
    for (const ChatMermaidStateTransition& t : diagram.transitions)
      if (t.from != t.to)
        agedge(g, nodes[std::size_t(index.value(t.from))], nodes[std::size_t(index.value(t.to))],
               nullptr, 1);
    gvLayout(gvc, g, "dot");
    benchmark::DoNotOptimize(g);
    // The layout data hangs on the graph, so it is freed before the graph is closed; the context
    // serves all passes and goes last.
    gvFreeLayout(gvc, g);
    agclose(g);
  }
  gvFreeContext(gvc);
}
BENCHMARK(BM_Baseline_GraphvizDotState)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

class FrameReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregates and failed runs are skipped; with repetitions under one name, the last run's time
    // stays.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime(); // in the run's unit (ms)
    ConsoleReporter::ReportRuns(runs);
  }
  void printFigures() const {
    std::fflush(stdout);
    std::printf("\nlayout time against one 60 Hz frame (%.1f ms):\n", kFrameMs);
    const auto line = [&](const char* what, const char* name) {
      // A benchmark that was filtered out or failed has no entry, and its line is left out.
      const auto it = times_.find(name);
      if (it == times_.end()) return;
      std::printf("%-28s %8.3f ms  %s one frame (%.0f%% of it)\n", what, it->second,
                  it->second < kFrameMs ? "within" : "OVER", 100.0 * it->second / kFrameMs);
    };
    line("sequence, 300 items", "BM_SequenceLayout/300");
    line("state, 100 states", "BM_StateLayout/100");
    const auto ours = times_.find("BM_StateLayout/100");
    const auto dot = times_.find("BM_Baseline_GraphvizDotState/100");
    // Below 1 the state layout is the faster one: 2 ms against dot's 8 ms prints 0.250. Without
    // the Graphviz build there is no dot entry and nothing is printed.
    if (ours != times_.end() && dot != times_.end() && dot->second > 0)
      std::printf("state layout / graphviz dot on the same graph: %.3f (dot %.3f ms)\n",
                  ours->second / dot->second, dot->second);
  }

private:
  std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
  // Text is measured through the platform's fonts, which need a GUI application.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // The platform is chosen while this object is constructed, so the variable must be set before
  // it. Qt also takes its own arguments out of argv here, before the benchmark library rejects
  // those it does not know.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printFigures();
  benchmark::Shutdown();
  return 0;
}
