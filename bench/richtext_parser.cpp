// Markdown parsing throughput next to cmark-gfm (with its table, strikethrough, autolink and task
// list extensions) on the same texts: long agent replies, and three hostile shapes (quotes nested
// thousands deep, unbalanced brackets, long emphasis runs) where a parser must stay near linear.
// A fourth shape, lines opening display math or an environment that never closes, exercises the
// look-ahead for closing lines; the last ones open inline math ("\(", "\["), audio and video
// tags or quoted bold that never close, in a paragraph and as a block, where each opener's
// search for its closer must be remembered. Each pair prints the ratio of our time to
// cmark-gfm's at the end; the last corpus, 1 MB of replies, also has the node tree's ratio on a
// line of its own. Measured as
//   bench_richtext_parser --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// so that both sides see the same load.
//  - ParseElements: the parser's element tree alone (what cmark-gfm's parse compares with);
//  - ParseTree: the application's node tree, each top-level block's elements turned into nodes
//    as soon as its inlines are parsed.
#include "RichtextReplyCorpus.h"

#include "richtext/ChatMarkdownParser.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#ifdef YORB_HAVE_CMARK_GFM
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#endif

using namespace yorb::richtext;
using namespace yorb::richtext::bench;

namespace {

qint64 corpusBytes(int which) {
  qint64 n = 0;
  for (const QString& s : corpus(which))
    n += s.toUtf8().size();
  return n;
}

// One text parsed and its result freed, each side in a function of its own, so that a profiler
// can count exactly one side's work: valgrind --tool=callgrind --toggle-collect='*parseTreeOnce*'.
[[gnu::noinline]] void parseElementsOnce(const QString& s) {
  benchmark::DoNotOptimize(ChatMarkdownParser::parseElements(s));
}
[[gnu::noinline]] void parseTreeOnce(const QString& s) {
  benchmark::DoNotOptimize(ChatMarkdownParser::parse(s));
}

void BM_ParseElements(benchmark::State& state) {
  const QStringList& texts = corpus(int(state.range(0)));
  for (auto _ : state)
    for (const QString& s : texts)
      parseElementsOnce(s);
  state.SetBytesProcessed(state.iterations() * corpusBytes(int(state.range(0))));
}

void BM_ParseTree(benchmark::State& state) {
  const QStringList& texts = corpus(int(state.range(0)));
  for (auto _ : state)
    for (const QString& s : texts)
      parseTreeOnce(s);
  state.SetBytesProcessed(state.iterations() * corpusBytes(int(state.range(0))));
}

#ifdef YORB_HAVE_CMARK_GFM
[[gnu::noinline]] void cmarkGfmOnce(const QByteArray& b) {
  static const char* const names[] = {"table", "strikethrough", "autolink", "tasklist"};
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
  for (const char* name : names)
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  cmark_parser_feed(parser, b.constData(), std::size_t(b.size()));
  cmark_node* doc = cmark_parser_finish(parser);
  benchmark::DoNotOptimize(doc);
  cmark_node_free(doc);
  cmark_parser_free(parser);
}

void BM_CmarkGfm(benchmark::State& state) {
  cmark_gfm_core_extensions_ensure_registered();
  std::vector<QByteArray> utf8;
  for (const QString& s : corpus(int(state.range(0))))
    utf8.push_back(s.toUtf8());
  for (auto _ : state)
    for (const QByteArray& b : utf8)
      cmarkGfmOnce(b);
  state.SetBytesProcessed(state.iterations() * corpusBytes(int(state.range(0))));
}
BENCHMARK(BM_CmarkGfm)->DenseRange(replies, lastCorpus)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_ParseElements)->DenseRange(replies, lastCorpus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseTree)->DenseRange(replies, lastCorpus)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // CPU times, which waiting for a core on a busy machine does not stretch. With repetitions
  // (--benchmark_repetitions=N, best with random interleaving) the medians count; otherwise
  // the single run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = r.GetAdjustedCPUTime();
        medians_.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians_.count(name)) {
        times_[name] = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    std::fflush(stdout);
    std::printf("\nour time / cmark-gfm's time on the same texts:\n");
    static const char* corpusNames[] = {
        "agent replies",       "quotes 20000 deep",    "unbalanced brackets",
        "emphasis runs",       "unclosed math lines",  "unclosed inline math",
        "unclosed media tags", "unclosed quoted bold", "1 MB of replies"};
    for (int c = replies; c <= lastCorpus; ++c) {
      const QByteArray suffix = "/" + QByteArray::number(c);
      const auto ref = times_.find(("BM_CmarkGfm" + suffix).toStdString());
      if (ref == times_.end() || ref->second <= 0) continue;
      for (const char* ours : {"BM_ParseElements", "BM_ParseTree"}) {
        const auto it = times_.find((ours + suffix).toStdString());
        if (it == times_.end()) continue;
        std::printf("ratio %-16s / cmark-gfm on %-20s %6.2f\n", ours + 3, corpusNames[c],
                    it->second / ref->second);
      }
    }
    // The figure the node tree is held to, on its own line.
    const auto tree = times_.find("BM_ParseTree/" + std::to_string(megabyteOfReplies));
    const auto ref = times_.find("BM_CmarkGfm/" + std::to_string(megabyteOfReplies));
    if (tree != times_.end() && ref != times_.end() && ref->second > 0)
      std::printf("\nratio ParseTree / cmark-gfm on 1 MB of replies: %.2f\n",
                  tree->second / ref->second);
  }

private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
