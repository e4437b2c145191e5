// Parsing of the grid, tree and keyword diagram kinds: a realistic diagram of each at growing
// sizes, and hostile lines whose cost must stay linear in their length. The baselines run the
// backtracking regular expressions that the hand-written matchers stand for on the same lines
// (compare the per-size times; each benchmark also reports its fitted complexity).
#include "core/text/EcmaRegex.h"
#include "diagrams/parse/MermaidBlockDiagram.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidRequirement.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
using yorb::text::EcmaRegex;

namespace {

void runParse(benchmark::State& state, const QString& text) {
  for (auto _ : state) {
    ChatMermaidParseResult r = MermaidParser::parse(text);
    if (!r.ok()) {
      state.SkipWithError(qPrintable(r.error().value_or(QString()).left(80)));
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

template <class Match> void runLine(benchmark::State& state, const QString& line, Match match) {
  for (auto _ : state)
    benchmark::DoNotOptimize(match(line));
  state.SetComplexityN(state.range(0));
}

QString mindmapText(int n) {
  QString s = u"mindmap\n  root((Center))\n"_s;
  for (int i = 0; i < n; ++i)
    s += QString(4 + 2 * (i % 3), u' ') + u"(idea "_s + QString::number(i) + u")\n"_s;
  return s;
}

QString blockText(int n) {
  QString s = u"block-beta\ncolumns 4\n"_s;
  for (int i = 0; i < n; ++i) {
    if (i % 20 == 0) s += u"block:g"_s + QString::number(i) + u":2\n"_s;
    s += u"b"_s + QString::number(i) + u"[\"Block "_s + QString::number(i) + u"\"]:2 space\n"_s;
    if (i % 20 == 19) s += u"end\n"_s;
    if (i > 0)
      s += u"b"_s + QString::number(i - 1) + u" -- next --> b"_s + QString::number(i) + u'\n';
  }
  return s;
}

QString requirementText(int n) {
  QString s = u"requirementDiagram\n"_s;
  for (int i = 0; i < n; ++i) {
    s += u"functionalRequirement r"_s + QString::number(i) + u" {\n  id: "_s + QString::number(i) +
         u"\n  text: \"the system does it\"\n  risk: low\n}\n"_s;
    if (i > 0)
      s += u"r"_s + QString::number(i) + u" - derives -> r"_s + QString::number(i - 1) + u'\n';
  }
  return s;
}

void BM_Mindmap(benchmark::State& state) {
  runParse(state, mindmapText(int(state.range(0))));
}
void BM_Block(benchmark::State& state) {
  runParse(state, blockText(int(state.range(0))));
}
void BM_Requirement(benchmark::State& state) {
  runParse(state, requirementText(int(state.range(0))));
}
BENCHMARK(BM_Mindmap)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();
BENCHMARK(BM_Block)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();
BENCHMARK(BM_Requirement)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();

// A labelled edge whose last token fails only at the very end.
QString hostileEdge(qsizetype n) {
  return u"a --"_s + QString(n, u' ') + u"x"_s + QString(n, u' ') + u"--> b c"_s;
}
// A relation whose target holds a line separator, so that every split is tried.
QString hostileRelation(qsizetype n) {
  return u"a"_s + u" - traces ->"_s.repeated(n / 12 + 1) + u" b\u2028c"_s;
}

void BM_Hostile_BlockEdge(benchmark::State& state) {
  runLine(state, hostileEdge(state.range(0)),
          [](const QString& l) { return MermaidParser::parseBlockEdge(l).has_value(); });
}
void BM_Baseline_RegexBlockEdge(benchmark::State& state) {
  static const EcmaRegex re(u"^(\\S+)\\s*--\\s*\"?([^\"<>]*?)\"?\\s*-->\\s*(\\S+)$");
  runLine(state, hostileEdge(state.range(0)), [](const QString& l) { return re.test(l); });
}
void BM_Hostile_Relation(benchmark::State& state) {
  runLine(state, hostileRelation(state.range(0)),
          [](const QString& l) { return MermaidParser::parseRequirementRelation(l).has_value(); });
}
void BM_Baseline_RegexRelation(benchmark::State& state) {
  static const EcmaRegex re(u"^(.+?)\\s*-\\s*(\\w+)\\s*->\\s*(.+)$");
  runLine(state, hostileRelation(state.range(0)), [](const QString& l) { return re.test(l); });
}
void BM_Hostile_TreemapLine(benchmark::State& state) {
  runParse(state, u"treemap\nA"_s + QString(state.range(0), u' ') + u": 1"_s +
                      u",1"_s.repeated(state.range(0) / 2) + u"\nB: 1"_s);
}
void BM_Hostile_RequirementName(benchmark::State& state) {
  runParse(state, u"requirementDiagram\nrequirement a"_s + u" :::x"_s.repeated(state.range(0) / 5) +
                      u" {\n}"_s);
}

#define HOSTILE(fn) BENCHMARK(fn)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()
HOSTILE(BM_Hostile_BlockEdge);
// Seconds already at 1024 characters: the baseline stops at 4096.
BENCHMARK(BM_Baseline_RegexBlockEdge)->RangeMultiplier(4)->Range(1 << 8, 1 << 12)->Complexity();
HOSTILE(BM_Hostile_Relation);
HOSTILE(BM_Baseline_RegexRelation);
HOSTILE(BM_Hostile_TreemapLine);
HOSTILE(BM_Hostile_RequirementName);

} // namespace

BENCHMARK_MAIN();
