// The code highlighter of code blocks, one line at a time as the blocks call it: a realistic mix
// of lines in the languages chat messages carry most, and hostile lines (openers that never
// close) whose cost must stay linear in their length. The baseline is a bare pass that touches
// every character of the same lines, so a ratio can be read for the mix and per size for the
// hostile shapes.
#include "richtext/ChatCodeHighlighter.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

using namespace yorb::richtext;

namespace {

using Line = std::pair<QString, QString>; // language, line

// The table is built on the first call and kept for the life of the process. Both mix benchmarks
// walk this same vector by reference, so their times cover identical text.
const std::vector<Line>& mix() {
  static const std::vector<Line> lines = [] {
    const std::vector<Line> sample = {
        {"python", "    return f\"Hello, {name}\" if name else None  # greet"},
        {"python", "@dataclass(frozen=True)"},
        {"cpp", "for (auto& [key, value] : table) { total += value * 0x1Fu; } // sum"},
        {"js", "const total = items.reduce((a, b) => a + b.price, 0); // doubled"},
        {"typescript", "export function parse<T>(text: string): T | undefined {"},
        {"bash", "for f in \"$HOME\"/*.log; do gzip \"${f}\" && echo $(date) done; done"},
        {"sql", "SELECT id, name FROM users WHERE age > 18 ORDER BY name; -- adults"},
        {"json", "{\"id\": 42, \"tags\": [\"a\", \"b\"], \"ok\": true, \"n\": null}"},
        {"yaml", "  image: registry.example.com/app:1.4.2  # pinned"},
        {"html", "<a href=\"https://example.com\" class=\"link\">Docs &amp; more</a>"},
        {"css", ".card:hover { box-shadow: 0 2px 8px #0003; margin: 0 1.5em; }"},
        {"markdown", "- a **bold** item with `code` and a [link](https://example.com)"},
        {"diff", "+    return handler.retry(timeout=30)"},
        {"go", "if err := json.Unmarshal(body, &out); err != nil { return err }"},
    };
    // The 14 samples are appended 100 times, giving 1400 entries. QString shares its data
    // implicitly, so the repeats copy handles, not characters.
    std::vector<Line> out;
    for (int i = 0; i < 100; ++i)
      out.insert(out.end(), sample.begin(), sample.end());
    return out;
  }();
  return lines;
}

// Counts the line text only, not the language names, at two bytes per UTF-16 unit: a line of 10
// units adds 20 bytes.
qint64 bytesOf(const std::vector<Line>& lines) {
  qint64 n = 0;
  for (const Line& l : lines)
    n += l.second.size() * qint64(sizeof(char16_t));
  return n;
}

// One iteration is a pass over the whole mix, so the reported time is for 1400 lines, not for one.
void BM_HighlightMix(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [language, line] : mix())
      benchmark::DoNotOptimize(ChatCodeHighlighter::highlightLine(line, language));
  }
  state.SetBytesProcessed(state.iterations() * bytesOf(mix()));
}
BENCHMARK(BM_HighlightMix);

// Counting a character cannot stop early, since the result depends on the entire line, which makes
// it a floor for a full scan.
void BM_Reference_BarePassMix(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& entry : mix())
      benchmark::DoNotOptimize(entry.second.count(u'"'));
  }
  state.SetBytesProcessed(state.iterations() * bytesOf(mix()));
}
BENCHMARK(BM_Reference_BarePassMix);

enum Shape {
  markupAmpersands,
  markdownBrackets,
  markdownEmphasis,
  genericStrings,
  genericBlockOpeners,
  shellBraces,
};

// Here n is a length in UTF-16 units. Two-character pieces are repeated n / 2 times, so 4096 gives
// 2048 pieces and an odd n would lose one unit.
Line hostile(Shape shape, qsizetype n) {
  switch (shape) {
  case markupAmpersands:
    return {QStringLiteral("html"), QString(n, u'&')};
  // The tail starts a link target that has no closing parenthesis, and makes the line n + 2 units
  // long.
  case markdownBrackets:
    return {QStringLiteral("markdown"), QString(n, u'[') + QStringLiteral("](")};
  case markdownEmphasis:
    return {QStringLiteral("markdown"), QStringLiteral("*_").repeated(n / 2)};
  // Each piece is a quote and a backslash, so every quote after the first follows a backslash and
  // reads as escaped where backslash escapes apply.
  case genericStrings:
    return {QStringLiteral("python"), QStringLiteral("\"\\").repeated(n / 2)};
  case genericBlockOpeners:
    return {QStringLiteral("cpp"), QStringLiteral("/*").repeated(n / 2)};
  case shellBraces:
    return {QStringLiteral("bash"), QStringLiteral("${").repeated(n / 2)};
  }
  return {};
}

// The line is built before the timed loop, so only highlighting is measured. The shape is a
// template argument, which gives each one its own benchmark name.
template <Shape S> void BM_Hostile(benchmark::State& state) {
  const auto [language, line] = hostile(S, qsizetype(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(ChatCodeHighlighter::highlightLine(line, language));
  // The fitted curve uses the requested size, while the byte count below uses the actual line
  // length.
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * line.size() * qint64(sizeof(char16_t)));
}

template <Shape S> void BM_Reference_BarePassHostile(benchmark::State& state) {
  const QString line = hostile(S, qsizetype(state.range(0))).second;
  for (auto _ : state)
    benchmark::DoNotOptimize(line.count(u'"'));
  state.SetComplexityN(state.range(0));
}

} // namespace

// Each shape runs at 4096, 16384 and 65536, paired with its bare pass. Over that 16-fold range
// linear work grows about 16 times and quadratic work about 256 times.
#define YORB_HIGHLIGHT_SHAPE(shape)                                                                \
  BENCHMARK_TEMPLATE(BM_Hostile, shape)->RangeMultiplier(4)->Range(4096, 65536)->Complexity();     \
  BENCHMARK_TEMPLATE(BM_Reference_BarePassHostile, shape)                                          \
      ->RangeMultiplier(4)                                                                         \
      ->Range(4096, 65536)                                                                         \
      ->Complexity()
YORB_HIGHLIGHT_SHAPE(markupAmpersands);
YORB_HIGHLIGHT_SHAPE(markdownBrackets);
YORB_HIGHLIGHT_SHAPE(markdownEmphasis);
YORB_HIGHLIGHT_SHAPE(genericStrings);
YORB_HIGHLIGHT_SHAPE(genericBlockOpeners);
YORB_HIGHLIGHT_SHAPE(shellBraces);

BENCHMARK_MAIN();
