// Markdown parsing throughput next to cmark-gfm (with its table, strikethrough, autolink and task
// list extensions) on the same texts: long agent replies, and three hostile shapes (quotes nested
// thousands deep, unbalanced brackets, long emphasis runs) where a parser must stay near linear.
// A fourth shape, lines opening display math or an environment that never closes, exercises the
// look-ahead for closing lines; the last ones open inline math ("\(", "\["), audio and video
// tags or quoted bold that never close, in a paragraph and as a block, where each opener's
// search for its closer must be remembered. Each pair prints the ratio of our time to
// cmark-gfm's at the end.
//  - ParseElements: the parser's element tree alone (what cmark-gfm's parse compares with);
//  - ParseTree: the element tree plus the tree builder, the application's node tree.
#include "richtext/ChatMarkdownParser.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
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

namespace {

const QStringList& words() {
  static const QStringList w =
      QStringLiteral("the request handler retries after a timeout so that the client sees one "
                     "error instead of many and the cache stays warm while the worker restarts")
          .split(u' ');
  return w;
}

QString sentence(QRandomGenerator& rng) {
  QString s;
  const int n = int(rng.bounded(8, 20));
  for (int i = 0; i < n; ++i) {
    if (i) s += u' ';
    const QString& w = words()[int(rng.bounded(words().size()))];
    switch (rng.bounded(24)) {
    case 0:
      s += u'`' + w + QStringLiteral("()`");
      break;
    case 1:
      s += QStringLiteral("[%1](https://docs.example.com/%1?ref=agent)").arg(w);
      break;
    case 2:
      s += QStringLiteral("**") + w + QStringLiteral("**");
      break;
    case 3:
      s += u'*' + w + u'*';
      break;
    case 4:
      s += QStringLiteral("$x_%1$").arg(rng.bounded(9));
      break;
    case 5:
      s += QStringLiteral("https://example.com/") + w;
      break;
    case 6:
      s += QStringLiteral("~~") + w + QStringLiteral("~~");
      break;
    default:
      s += w;
    }
  }
  return s + u'.';
}

QString reply(QRandomGenerator& rng, int size) {
  QString s;
  while (s.size() < size) {
    switch (rng.bounded(8)) {
    case 0:
      s += QStringLiteral("## ") + words()[int(rng.bounded(words().size()))] + u'\n';
      break;
    case 1: {
      s += QStringLiteral("```python\n");
      for (int i = int(rng.bounded(4, 16)); i > 0; --i)
        s += QStringLiteral("    result = handler.retry(timeout=%1, path=\"/v1/items\")  # <ok>\n")
                 .arg(rng.bounded(100));
      s += QStringLiteral("```\n");
      break;
    }
    case 2:
      for (int i = 0; i < 4; ++i)
        s += (i % 2 ? QStringLiteral("- [x] ") : QStringLiteral("1. ")) + sentence(rng) + u'\n';
      break;
    case 3:
      s += QStringLiteral("| key | value |\n|---|:-:|\n| `a` | 1 |\n| b | [x](y) |\n");
      break;
    case 4:
      s += QStringLiteral("> ") + sentence(rng) + QStringLiteral("\n> ") + sentence(rng) + u'\n';
      break;
    default:
      for (int i = 0; i < 3; ++i)
        s += sentence(rng) + u' ';
      s += u'\n';
    }
    s += u'\n';
  }
  return s;
}

enum Corpus {
  replies,
  deepQuotes,
  brackets,
  emphasisRuns,
  openMath,
  openInlineMath,
  openMediaTags,
  openQuotedBold
};

const QStringList& corpus(int which) {
  static const std::map<int, QStringList> all = [] {
    std::map<int, QStringList> c;
    QRandomGenerator rng(11);
    for (int i = 0; i < 24; ++i)
      c[replies] << reply(rng, 2000 + int(rng.bounded(10000)));
    c[deepQuotes] << QStringLiteral("> ").repeated(20000) + QStringLiteral("deep");
    c[brackets] << QStringLiteral("[a](").repeated(5000) + QStringLiteral("[[[x").repeated(5000);
    c[emphasisRuns] << QStringLiteral("*a **b ").repeated(8000) +
                           QStringLiteral("_c_ ").repeated(8000);
    c[openMath] << QStringLiteral("$$ x\n").repeated(4000) +
                       QStringLiteral("\\begin{align}\n").repeated(4000);
    // 40 KB lines each: the sizes at which the openers' searches once took seconds.
    c[openInlineMath] << QStringLiteral("\\(").repeated(20000)
                      << QStringLiteral("\\[").repeated(20000)
                      << QStringLiteral("\\( x \\[ y $ ").repeated(5000);
    c[openMediaTags] << QStringLiteral("<video src=\"a\" ").repeated(8000)
                     << QStringLiteral("x <video src=\"a\" ").repeated(8000)
                     << QStringLiteral("x <audio src=\"a\">").repeated(8000)
                     << QStringLiteral("<audio ") + QStringLiteral("a").repeated(40000) + u'>';
    c[openQuotedBold] << QStringLiteral("**\u201Ca ").repeated(10000)
                      << QStringLiteral("**\"a ").repeated(10000);
    return c;
  }();
  return all.at(which);
}

qint64 corpusBytes(int which) {
  qint64 n = 0;
  for (const QString& s : corpus(which))
    n += s.toUtf8().size();
  return n;
}

void BM_ParseElements(benchmark::State& state) {
  const QStringList& texts = corpus(int(state.range(0)));
  for (auto _ : state)
    for (const QString& s : texts)
      benchmark::DoNotOptimize(ChatMarkdownParser::parseElements(s));
  state.SetBytesProcessed(state.iterations() * corpusBytes(int(state.range(0))));
}

void BM_ParseTree(benchmark::State& state) {
  const QStringList& texts = corpus(int(state.range(0)));
  for (auto _ : state)
    for (const QString& s : texts)
      benchmark::DoNotOptimize(ChatMarkdownParser::parse(s));
  state.SetBytesProcessed(state.iterations() * corpusBytes(int(state.range(0))));
}

#ifdef YORB_HAVE_CMARK_GFM
void BM_CmarkGfm(benchmark::State& state) {
  cmark_gfm_core_extensions_ensure_registered();
  std::vector<QByteArray> utf8;
  for (const QString& s : corpus(int(state.range(0))))
    utf8.push_back(s.toUtf8());
  const char* names[] = {"table", "strikethrough", "autolink", "tasklist"};
  for (auto _ : state) {
    for (const QByteArray& b : utf8) {
      cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
      for (const char* name : names)
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
      cmark_parser_feed(parser, b.constData(), std::size_t(b.size()));
      cmark_node* doc = cmark_parser_finish(parser);
      benchmark::DoNotOptimize(doc);
      cmark_node_free(doc);
      cmark_parser_free(parser);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes(int(state.range(0))));
}
BENCHMARK(BM_CmarkGfm)->DenseRange(replies, openQuotedBold)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_ParseElements)->DenseRange(replies, openQuotedBold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseTree)->DenseRange(replies, openQuotedBold)->Unit(benchmark::kMicrosecond);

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
    static const char* corpusNames[] = {"agent replies",       "quotes 20000 deep",
                                        "unbalanced brackets", "emphasis runs",
                                        "unclosed math lines", "unclosed inline math",
                                        "unclosed media tags", "unclosed quoted bold"};
    for (int c = replies; c <= openQuotedBold; ++c) {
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
