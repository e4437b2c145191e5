// Cost of normalising message text, against the segment scan it is built on (the normaliser
// scans twice, so a ratio of a few times the scan is the expected figure). The long single-line
// cases guard against work that grows with the square of a line's length.
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMarkdownSegmentScanner.h"

#include <benchmark/benchmark.h>

using namespace yorb::richtext;

namespace {

QString mixedCorpus(qsizetype size) {
  const QString block = QStringLiteral(
      "# Report\n\nRun this: ~~~bash ls -la~~~\nSteps: 1. open 2. edit 3. save\n"
      "Intro\n2. second\n3. third\n\n|a|b|\n|:-|-:|\n|1|2|\nAfter the table **bold** and "
      "~~strike~~ with `code | span` and [a link](http://e.com/x).\n\n> quoted line\n\n"
      "Text\n$$\nx = 1\n$$\nMore\n```python\ndef f():\n    return 1\n```\n"
      "<span>html</span> \\*escaped\\* 1.Open\n\n");
  QString out;
  while (out.size() < size)
    out += block;
  return out;
}

// What most messages are: paragraphs with a little inline formatting.
QString prose(qsizetype size) {
  const QString paragraph = QStringLiteral(
      "The build finished in 42 seconds, and the **tests** passed on the second try. I changed "
      "`parseConfig` so that an empty value reads as unset, which matches what the service "
      "sends.\nNext I will look at the cache, see [the notes](https://example.com/notes).\n\n");
  QString out;
  while (out.size() < size)
    out += paragraph;
  return out;
}

QString gluedTableLine(qsizetype size) {
  QString out = QStringLiteral("| h | i |\n| --- | --- |\n");
  while (out.size() < size)
    out += QStringLiteral("| a | b | ");
  return out;
}

QString backtickTableLine(qsizetype size) {
  QString out = QStringLiteral("| h | i |\n| --- | --- |\n|");
  while (out.size() < size)
    out += QStringLiteral(" `x` ``y | z");
  return out;
}

QString fenceRunsLine(qsizetype size) {
  QString out = QStringLiteral("Note: ");
  while (out.size() < size)
    out += QStringLiteral("```a ~~~ \\`\\`\\` x ");
  return out;
}

// A LaTeX document line that is one long run of backslashes (each is a place \today may start).
QString latexBackslashLine(qsizetype size) {
  QString out = QStringLiteral("\\documentclass{article}\n\\begin{document}\nx ");
  out += QString(size, u'\\');
  return out;
}

QString longList(qsizetype size) {
  QString out = QStringLiteral("Intro\n");
  for (int i = 2; out.size() < size; ++i)
    out += QString::number(i) + QStringLiteral(". item\n\n");
  return out;
}

void BM_ScanBaseline(benchmark::State& state) {
  const QString text = mixedCorpus(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ChatMarkdownSegmentScanner::shared().scan(text));
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

template <QString (*Make)(qsizetype)> void BM_Normalize(benchmark::State& state) {
  const QString text = Make(state.range(0));
  const ChatMarkdownNormalizer& normalizer = ChatMarkdownNormalizer::shared();
  for (auto _ : state) {
    benchmark::DoNotOptimize(normalizer.normalize(text));
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

} // namespace

BENCHMARK(BM_ScanBaseline)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Complexity();
BENCHMARK(BM_Normalize<prose>)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Complexity();
BENCHMARK(BM_Normalize<mixedCorpus>)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Complexity();
BENCHMARK(BM_Normalize<gluedTableLine>)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Complexity();
BENCHMARK(BM_Normalize<backtickTableLine>)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 17)
    ->Complexity();
BENCHMARK(BM_Normalize<fenceRunsLine>)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Complexity();
BENCHMARK(BM_Normalize<latexBackslashLine>)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 17)
    ->Complexity();
BENCHMARK(BM_Normalize<longList>)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Complexity();

BENCHMARK_MAIN();
