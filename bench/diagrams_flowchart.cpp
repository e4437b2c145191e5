// Flowchart parsing: a realistic diagram at growing sizes against graphviz's DOT reader on the
// same graph, and hostile texts whose cost must stay linear in their length (compare the
// per-size times; each benchmark also reports its fitted complexity).
#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/parse/MermaidParser.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QtGlobal>

#if YORB_BENCH_CGRAPH
#include <graphviz/cgraph.h>
#endif

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

// n nodes in subgraphs of 50, every node linked to the next with mixed arrows, shapes, labels
// and classes.
QString flowchartText(int n) {
  static const char* arrows[] = {"-->", "-.->", "==>", "---", "-- yes -->", "-->|no|"};
  static const char* shapes[] = {"[Step %1]", "(Round %1)", "{Ask %1?}", "([Go %1])", "[(DB %1)]"};
  QString s = QStringLiteral("flowchart LR\nclassDef hot fill:#f96,stroke:#333\n");
  for (int i = 0; i < n; ++i) {
    if (i % 50 == 0) s += QStringLiteral("subgraph g%1 [Group %1]\n").arg(i / 50);
    s += QStringLiteral("n%1%2").arg(i).arg(QString::fromLatin1(shapes[i % 5]).arg(i));
    if (i % 7 == 0) s += QStringLiteral(":::hot");
    if (i + 1 < n) s += QStringLiteral(" %1 n%2").arg(QLatin1String(arrows[i % 6])).arg(i + 1);
    s += u'\n';
    if (i % 50 == 49 || i + 1 == n) s += QStringLiteral("end\n");
  }
  return s;
}

void runParse(benchmark::State& state, const QString& text, bool expectOk) {
  for (auto _ : state) {
    ChatMermaidParseResult r = MermaidParser::parse(text);
    if (r.ok() != expectOk) {
      state.SkipWithError(
          qPrintable(r.error().value_or(QStringLiteral("unexpected success")).left(80)));
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

void BM_Flowchart(benchmark::State& state) {
  runParse(state, flowchartText(int(state.range(0))), true);
}
BENCHMARK(BM_Flowchart)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Complexity();

#if YORB_BENCH_CGRAPH
std::string dotText(int n) {
  std::string s = "digraph G {\nrankdir=LR;\n";
  for (int i = 0; i < n; ++i) {
    if (i % 50 == 0) s += "subgraph cluster_g" + std::to_string(i / 50) + " {\n";
    s += "n" + std::to_string(i) + " [label=\"Step " + std::to_string(i) + "\", shape=box];\n";
    if (i + 1 < n)
      s += "n" + std::to_string(i) + " -> n" + std::to_string(i + 1) + " [label=\"yes\"];\n";
    if (i % 50 == 49 || i + 1 == n) s += "}\n";
  }
  return s + "}\n";
}

void BM_Baseline_GraphvizDot(benchmark::State& state) {
  const std::string text = dotText(int(state.range(0)));
  for (auto _ : state) {
    Agraph_t* g = agmemread(text.c_str());
    if (!g) {
      state.SkipWithError("agmemread failed");
      break;
    }
    benchmark::DoNotOptimize(g);
    agclose(g);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_Baseline_GraphvizDot)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Complexity();
#endif

// One line, one statement: "A0 --> A1 --> A2 ...".
void BM_Hostile_LongChainLine(benchmark::State& state) {
  QString s = QStringLiteral("graph TD\nA0");
  for (int i = 1; i < state.range(0); ++i)
    s += QStringLiteral(" --> A%1").arg(i);
  runParse(state, s, true);
}
// Open lines look like the start of an in-arrow label that never ends.
void BM_Hostile_OpenLinesLine(benchmark::State& state) {
  QString s = QStringLiteral("graph TD\nA0");
  for (int i = 1; i < state.range(0); ++i)
    s += QStringLiteral(" -- A%1").arg(i);
  runParse(state, s, true);
}
// A label of blanks that a backtracking lazy pattern would rescan from every position.
void BM_Hostile_BlankLabel(benchmark::State& state) {
  runParse(state, QStringLiteral("graph TD\nA -- x") + QString(state.range(0), u' ') + "y --> B",
           true);
}
void BM_Hostile_BlankBreakTag(benchmark::State& state) {
  runParse(state, QStringLiteral("graph TD\nA[a<br") + QString(state.range(0), u' ') + "b]", true);
}
void BM_Hostile_NestedBrackets(benchmark::State& state) {
  const int n = int(state.range(0));
  runParse(state, QStringLiteral("graph TD\nA[x") + u"[y"_s.repeated(n) + QString(n + 1, u']'),
           true);
}
void BM_Hostile_UnclosedBrackets(benchmark::State& state) {
  const int n = int(state.range(0));
  runParse(state, QStringLiteral("graph TD\nsubgraph ") + QString(n, u'[') + "\nA", false);
}
#define HOSTILE(fn) BENCHMARK(fn)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()
HOSTILE(BM_Hostile_LongChainLine);
HOSTILE(BM_Hostile_OpenLinesLine);
HOSTILE(BM_Hostile_BlankLabel);
HOSTILE(BM_Hostile_BlankBreakTag);
HOSTILE(BM_Hostile_NestedBrackets);
HOSTILE(BM_Hostile_UnclosedBrackets);

} // namespace

BENCHMARK_MAIN();
