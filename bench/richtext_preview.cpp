// Cost of a one-line preview built from scratch, against the normalisation it starts with (the
// stripping patterns should add a small multiple), on texts at the 4000-unit cut that are hard
// for backtracking patterns; and the cost of a cache hit, which every tile rebuild pays.
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMessagePreview.h"

#include <benchmark/benchmark.h>

using namespace yorb::richtext;

namespace {

QString repeated(const QString& piece, qsizetype size = 4000) {
  QString out;
  while (out.size() < size)
    out += piece;
  return out.left(size);
}

QString shape(int index) {
  switch (index) {
  case 0:
    return repeated(QStringLiteral("Some **bold** and _it_ text with `code` and [a](http://x). "));
  case 1:
    return repeated(QStringLiteral("``` x ")); // openings without closings
  case 2:
    return QStringLiteral("|") + repeated(QStringLiteral("-"), 3999); // separator without end
  case 3:
    return repeated(QStringLiteral("<img ![x]( [y]( "));
  default:
    return repeated(QStringLiteral("| a | b |\n|---|---|\n"));
  }
}

void previewBuild(benchmark::State& state) {
  const QString text = shape(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ChatMessagePreview::build(text, ChatMessagePreview::Form::snippet));
}

void normalizeOnly(benchmark::State& state) {
  const QString text = shape(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ChatMarkdownNormalizer::shared().normalize(text));
}

void previewCached(benchmark::State& state) {
  const QString text = shape(0);
  previewText(text);
  for (auto _ : state)
    benchmark::DoNotOptimize(previewText(text));
}

} // namespace

BENCHMARK(normalizeOnly)->DenseRange(0, 4);
BENCHMARK(previewBuild)->DenseRange(0, 4);
BENCHMARK(previewCached);
BENCHMARK_MAIN();
