// Chart diagram parsing: a realistic mix of charts, and hostile statements whose cost must stay
// linear in their length. The baseline for each hostile statement is the backtracking regex
// engine running the statement's own pattern on the same text (compare the per-size times; each
// benchmark also reports its fitted complexity).
#include "core/text/EcmaRegex.h"
#include "diagrams/parse/MermaidChartPatterns.h"
#include "diagrams/parse/MermaidParser.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace P = yorb::diagrams::MermaidChartPatterns;

namespace {

QString chartsText(int n) {
  QString s = u"radar-beta\naxis "_s;
  for (int i = 0; i < n; ++i)
    s += QStringLiteral("a%1[\"Axis %1\"], ").arg(i);
  s += u"\n"_s;
  for (int c = 0; c < 10; ++c) {
    s += QStringLiteral("curve c%1[\"Curve %1\"]{").arg(c);
    for (int i = 0; i < n; ++i)
      s += QStringLiteral("a%1: %2, ").arg(i).arg((i * 7 + c) % 10);
    s += u"}\n"_s;
  }
  return s;
}

void BM_RadarChart(benchmark::State& state) {
  const QString text = chartsText(int(state.range(0)));
  for (auto _ : state) {
    ChatMermaidParseResult r = MermaidParser::parse(text);
    if (!r.ok()) {
      state.SkipWithError("radar chart rejected");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RadarChart)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity();

// A lazy group followed by a blank run that never leads anywhere.
QString blankRun(const QString& head, int n, const QString& tail) {
  return head + QString(n, u' ') + tail;
}

struct Hostile {
  const char16_t* pattern;
  QString (*text)(int n);
  bool (*matcher)(QStringView s);
};

const Hostile kHostile[] = {
    {P::quadrantCaptionPattern, [](int n) { return blankRun(u"quadrant-1"_s, n, u"x\ry"_s); },
     [](QStringView s) { return P::matchQuadrantCaption(s).has_value(); }},
    {P::quadrantPointPattern, [](int n) { return blankRun(u"a"_s, n, u"b: [1, x]"_s); },
     [](QStringView s) { return P::matchQuadrantPoint(s).has_value(); }},
    {P::radarAxisPattern, [](int n) { return blankRun(u"a"_s, n, u"b [\rc]"_s); },
     [](QStringView s) { return P::matchRadarAxis(s).has_value(); }},
    {P::radarCurvePattern, [](int n) { return blankRun(u"a"_s, n, u"b {1\r}"_s); },
     [](QStringView s) { return P::matchRadarCurve(s).has_value(); }},
    {P::journeyTaskPattern, [](int n) { return blankRun(u"a: 1:"_s, n, u"b\rc"_s); },
     [](QStringView s) { return P::matchJourneyTask(s).has_value(); }},
};

void BM_HostileMatcher(benchmark::State& state) {
  const Hostile& h = kHostile[state.range(1)];
  const QString text = h.text(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(h.matcher(text));
  state.SetComplexityN(state.range(0));
}

void BM_HostileRegexBaseline(benchmark::State& state) {
  const Hostile& h = kHostile[state.range(1)];
  const yorb::text::EcmaRegex re(h.pattern);
  const QString text = h.text(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(re.test(text));
  state.SetComplexityN(state.range(0));
}

void hostileArgs(benchmark::internal::Benchmark* b) {
  for (int which = 0; which < int(std::size(kHostile)); ++which) {
    for (int n : {500, 1000, 2000})
      b->Args({n, which});
  }
}
BENCHMARK(BM_HostileMatcher)->Apply(hostileArgs);
BENCHMARK(BM_HostileRegexBaseline)->Apply(hostileArgs);

} // namespace

BENCHMARK_MAIN();
