// Long hostile lines through the state, sequence, class and ER parsers, against the same line
// matched by a backtracking matcher with the full line pattern (the baseline): the parsers read
// such a line in one pass, the baseline takes it quadratically.
#include "core/text/EcmaRegex.h"
#include "diagrams/parse/MermaidParser.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

QString repeated(QStringView piece, int64_t n) {
  QString s;
  s.reserve(piece.size() * n);
  for (int64_t i = 0; i < n; ++i)
    s += piece;
  return s;
}

// Arrows all through one token, and no way to end the line.
QString stateLine(int64_t n) {
  return repeated(u"A-->", n) + u"B x"_s;
}
// The same with a colon, whose text then holds a line terminator.
QString sequenceLine(int64_t n) {
  return repeated(u"A->", n) + u"B:x\u2028y"_s;
}
// A tail whose text holds a line terminator after a long run of blanks.
QString classLine(int64_t n) {
  return u"Animal :"_s + repeated(u" ", n) + u"x\u2028y"_s;
}
QString erLine(int64_t n) {
  return u"A ||--o{ B :"_s + repeated(u" ", n) + u"x\u2028y"_s;
}

void parseLine(benchmark::State& state, const QString& header, QString (*line)(int64_t)) {
  const QString text = header + u"\n"_s + line(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(MP::parse(text));
  state.SetComplexityN(state.range(0));
}

void regexLine(benchmark::State& state, QStringView pattern, QString (*line)(int64_t)) {
  const yorb::text::EcmaRegex re(pattern);
  const QString text = line(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(re.match(text));
  state.SetComplexityN(state.range(0));
}

void BM_StateParse(benchmark::State& s) {
  parseLine(s, u"stateDiagram"_s, stateLine);
}
void BM_StateRegexBaseline(benchmark::State& s) {
  regexLine(s, u"^(\\[\\*\\]|[^\\s]+)\\s*-->\\s*(\\[\\*\\]|[^\\s]+)(?:\\s*:\\s*(.*))?$", stateLine);
}
void BM_SequenceParse(benchmark::State& s) {
  parseLine(s, u"sequenceDiagram"_s, sequenceLine);
}
void BM_SequenceRegexBaseline(benchmark::State& s) {
  regexLine(s, u"^([^\\s]+?)\\s*(-->>|->>|-->|->)\\s*([^\\s]+)\\s*:\\s*(.+)$", sequenceLine);
}
void BM_ClassParse(benchmark::State& s) {
  parseLine(s, u"classDiagram"_s, classLine);
}
void BM_ClassRegexBaseline(benchmark::State& s) {
  regexLine(s, u"^([A-Za-z0-9_]+)(?:~([^~]*)~)?\\s*:\\s*(.+)$", classLine);
}
void BM_ErParse(benchmark::State& s) {
  parseLine(s, u"erDiagram"_s, erLine);
}
void BM_ErRegexBaseline(benchmark::State& s) {
  regexLine(s,
            u"^([A-Za-z0-9_-]+)\\s+([|o}]{1,2})(?:--|\\.\\.)([|o{]{1,2})\\s+([A-Za-z0-9_-]+)\\s*:"
            u"\\s*(.+)$",
            erLine);
}

} // namespace

#define LINE_LENGTHS RangeMultiplier(4)->Range(256, 16384)->Complexity()
BENCHMARK(BM_StateParse)->LINE_LENGTHS;
BENCHMARK(BM_StateRegexBaseline)->LINE_LENGTHS;
BENCHMARK(BM_SequenceParse)->LINE_LENGTHS;
BENCHMARK(BM_SequenceRegexBaseline)->LINE_LENGTHS;
BENCHMARK(BM_ClassParse)->LINE_LENGTHS;
BENCHMARK(BM_ClassRegexBaseline)->LINE_LENGTHS;
BENCHMARK(BM_ErParse)->LINE_LENGTHS;
BENCHMARK(BM_ErRegexBaseline)->LINE_LENGTHS;

BENCHMARK_MAIN();
