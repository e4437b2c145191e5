// Preparing 10 000 mixed, real-looking chat messages (short replies, prose with inline marks,
// lists, tables, code, math, card links, agent replies wrapped in JSON), in messages per second:
//  - PrepareCold: the whole preparation (repair, parse, tree, validation, features) of each key
//    text, as a message seen for the first time;
//  - FromMemoryCache: the memory cache's hit, which every rebuilt bubble pays;
//  - FromPayload: decoding each message's stored payload (its UTF-8 bytes, as the row's read
//    gives them), what a database hit costs besides the read;
//  - FromDatabase: warmUpFromCache over a real database file (1024 stored rows, windows of 80
//    messages), read, refresh and decode included;
//  - CmarkGfm: cmark-gfm (tables, strikethrough, autolinks, task lists) parsing the same texts.
// The ratios to cmark-gfm are printed at the end, then what reading a long reply back from the
// cache costs against parsing it again (1 MB of agent replies, best of 5 taken in turns), for the
// reader and for the JSON tree reader it replaced, and the stored payloads' size against the
// text's.
#include "RichtextReplyCorpus.h"

#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatReplyText.h"
#include "richtext/MarkdownRenderCache.h"
#include "store/LocalDb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef YORB_HAVE_CMARK_GFM
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#endif

using namespace yorb::richtext;

namespace {

constexpr int kMessages = 10000;

QString pick(QRandomGenerator& rng, const QStringList& from) {
  return from[int(rng.bounded(from.size()))];
}

QString sentence(QRandomGenerator& rng) {
  static const QStringList words =
      QStringLiteral(
          "the build failed because the cache key changed after the upgrade so I reran the job "
          "with "
          "a clean checkout and the tests pass now please review the diff when you have time")
          .split(u' ');
  QString s;
  const int n = int(rng.bounded(6, 18));
  for (int i = 0; i < n; ++i) {
    if (i) s += u' ';
    const QString w = pick(rng, words);
    switch (rng.bounded(20)) {
    case 0:
      s += QStringLiteral("**") + w + QStringLiteral("**");
      break;
    case 1:
      s += u'`' + w + u'`';
      break;
    case 2:
      s += QStringLiteral("[%1](https://example.com/docs/%1)").arg(w);
      break;
    case 3:
      s += u'*' + w + u'*';
      break;
    default:
      s += w;
    }
  }
  return s + u'.';
}

QString message(QRandomGenerator& rng) {
  static const QStringList shortReplies{QStringLiteral("ok"),
                                        QStringLiteral("Thanks!"),
                                        QStringLiteral("收到，我稍后看一下"),
                                        QStringLiteral("sounds good 👍"),
                                        QStringLiteral("Can you send the log?"),
                                        QStringLiteral("明天上午十点开会"),
                                        QStringLiteral("done")};
  switch (rng.bounded(12)) {
  case 0:
  case 1:
  case 2:
    return pick(rng, shortReplies);
  case 3:
    return sentence(rng) + u' ' + sentence(rng);
  case 4: {
    QString s = sentence(rng) + QStringLiteral("\n\n");
    for (int i = int(rng.bounded(2, 6)); i > 0; --i)
      s += (rng.bounded(2) ? QStringLiteral("- ") : QStringLiteral("1. ")) + sentence(rng) + u'\n';
    return s;
  }
  case 5:
    return QStringLiteral("Results:\n\n| case | time | ok |\n|---|---:|:-:|\n| cold | 12 ms | "
                          "yes |\n| warm | 3 ms | yes |\n| `huge` | 180 ms | **no** |\n");
  case 6:
    return sentence(rng) + QStringLiteral("\n\n```python\ndef retry(fn, times=3):\n    for i in "
                                          "range(times):\n        try:\n            return fn()\n"
                                          "        except IOError:\n            pass\n```\n");
  case 7:
    return QStringLiteral("The energy is $E = mc^2$ and the sum is\n\n$$\n\\sum_{i=1}^{n} i = "
                          "\\frac{n(n+1)}{2}\n$$\n\n") +
           sentence(rng);
  case 8:
    return QStringLiteral("[Approve command](yorb://card/exec_approval?d=%7B%22id%22%3A%22a%1%22%"
                          "7D)")
        .arg(rng.bounded(100000));
  case 9: {
    // An agent reply that arrived as JSON; its key text is the reply inside.
    const QString inner = QStringLiteral("## Summary\n\n") + sentence(rng) +
                          QStringLiteral("\n\n- [x] step one\n- [ ] step two\n");
    nlohmann::json j{{"text", inner.toStdString()}};
    return QString::fromStdString(j.dump());
  }
  case 10:
    return QStringLiteral("> ") + sentence(rng) + QStringLiteral("\n\n") + sentence(rng);
  default: {
    QString s = QStringLiteral("### Plan\n\n");
    for (int i = 0; i < 4; ++i)
      s += sentence(rng) + QStringLiteral("\n\n");
    return s + QStringLiteral("```bash\nnpm ci && npm test\n```\n");
  }
  }
}

// The key texts of the messages, as the chat asks the pipeline for them.
const QStringList& keyTexts() {
  static const QStringList texts = [] {
    QRandomGenerator rng(42);
    QStringList out;
    for (int i = 0; i < kMessages; ++i)
      out << unwrapJsonReplyText(message(rng));
    return out;
  }();
  return texts;
}

ChatMarkdownPipeline& quietPipeline() {
  static ChatMarkdownPipeline p([](const QString&, const ChatMarkdownPrepared&) {});
  return p;
}

void BM_PrepareCold(benchmark::State& state) {
  const QStringList& texts = keyTexts();
  for (auto _ : state)
    for (const QString& t : texts)
      benchmark::DoNotOptimize(quietPipeline().prepare(t));
  state.SetItemsProcessed(state.iterations() * texts.size());
}

void BM_FromMemoryCache(benchmark::State& state) {
  const QStringList& texts = keyTexts();
  ChatMarkdownPipeline p([](const QString&, const ChatMarkdownPrepared&) {});
  for (int i = 0; i < ChatMarkdownPipeline::kMemoryCacheSize; ++i)
    p.rememberPrepared(texts[i], quietPipeline().prepare(texts[i]));
  for (auto _ : state)
    for (int i = 0; i < texts.size(); ++i)
      benchmark::DoNotOptimize(p.lookupPrepared(texts[i % ChatMarkdownPipeline::kMemoryCacheSize]));
  state.SetItemsProcessed(state.iterations() * texts.size());
}

// A payload as the render cache's read gives it: its stored bytes, with the reader's room.
QByteArray storedPayload(const ChatMarkdownPrepared& prepared) {
  return ChatMarkdownPrepared::paddedPayload(prepared.toPayloadUtf8().toStdString());
}

void BM_FromPayload(benchmark::State& state) {
  QList<QByteArray> payloads;
  for (const QString& t : keyTexts())
    payloads << storedPayload(*quietPipeline().prepare(t));
  for (auto _ : state)
    for (const QByteArray& payload : payloads)
      benchmark::DoNotOptimize(ChatMarkdownPrepared::fromPayloadUtf8(payload));
  state.SetItemsProcessed(state.iterations() * payloads.size());
}

template <class T> T awaitResult(const yorb::core::Task<T>& task) {
  while (!task.isFinished())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return task.result().value_or(T{});
}

void BM_FromDatabase(benchmark::State& state) {
  using yorb::store::LocalDb;
  static QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  awaitResult(LocalDb::initDatabaseFactory());
  awaitResult(LocalDb::switchUser(QStringLiteral("bench")));
  const QStringList& texts = keyTexts();
  // The table keeps 1024 rows: the first 1024 distinct texts are stored.
  QStringList stored;
  std::vector<MarkdownRenderCacheRow> rows;
  for (const QString& t : texts) {
    if (stored.size() == MarkdownRenderCache::kMaxRows) break;
    if (stored.contains(t)) continue;
    stored << t;
    rows.push_back({markdownRenderCacheKey(t), t, quietPipeline().prepare(t)->toPayloadUtf8()});
  }
  awaitResult(MarkdownRenderCache::writeRows(std::move(rows)));
  int loaded = 0;
  for (auto _ : state) {
    for (qsizetype from = 0; from < stored.size(); from += 80) {
      ChatMarkdownPipeline p([](const QString&, const ChatMarkdownPrepared&) {});
      const auto out = awaitResult(p.warmUpFromCache(stored.mid(from, 80), 80));
      loaded += out.ok() ? out.value() : 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * stored.size());
  state.counters["loaded_per_pass"] = double(loaded) / double(state.iterations());
  awaitResult(LocalDb::switchUser(std::nullopt));
}

#ifdef YORB_HAVE_CMARK_GFM
void BM_CmarkGfm(benchmark::State& state) {
  cmark_gfm_core_extensions_ensure_registered();
  std::vector<QByteArray> utf8;
  for (const QString& s : keyTexts())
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
  state.SetItemsProcessed(state.iterations() * qint64(utf8.size()));
}
BENCHMARK(BM_CmarkGfm)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PrepareCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromMemoryCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromPayload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromDatabase)->Unit(benchmark::kMillisecond);

// Prints messages per second of each run and its ratio to cmark-gfm after the table.
class RateReporter : public benchmark::ConsoleReporter {
public:
  // With repetitions the medians count, otherwise the single run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const std::string name = r.run_name.str();
      if (!median && (r.run_type != Run::RT_Iteration || medians_.count(name))) continue;
      const auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      rates_[name] = it->second.value;
      if (median) medians_.insert(name);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRates() const {
    std::fflush(stdout);
    std::printf("\nmessages per second (%d mixed messages):\n", kMessages);
    const auto ref = rates_.find("BM_CmarkGfm");
    for (const auto& [name, rate] : rates_) {
      std::printf("%-20s %12.0f", name.c_str() + 3, rate);
      if (ref != rates_.end() && ref->second > 0)
        std::printf("   time per message / cmark-gfm's: %6.2f", ref->second / rate);
      std::printf("\n");
    }
  }

private:
  std::map<std::string, double> rates_;
  std::set<std::string> medians_;
};

// Agent replies of 2 to 16 KB, 1 MB of text in all.
const QStringList& megabyteOfReplies() {
  static const QStringList texts = [] {
    QRandomGenerator rng(7);
    QStringList out;
    qsizetype total = 0;
    while (total < (qsizetype(1) << 20)) {
      out << unwrapJsonReplyText(bench::reply(rng, 2000 + int(rng.bounded(14000))));
      total += out.back().size();
    }
    return out;
  }();
  return texts;
}

double passMs(const std::function<void()>& pass) {
  QElapsedTimer timer;
  timer.start();
  pass();
  return double(timer.nsecsElapsed()) / 1e6;
}

// The best of five passes of each, taken in turns, so that a burst of load on a shared machine
// slows one round of all of them rather than all rounds of one.
std::vector<double> bestOfFiveMs(const std::vector<std::function<void()>>& passes) {
  std::vector<double> best(passes.size(), 0);
  for (int i = 0; i < 5; ++i) {
    for (std::size_t p = 0; p < passes.size(); ++p) {
      const double ms = passMs(passes[p]);
      if (i == 0 || ms < best[p]) best[p] = ms;
    }
  }
  return best;
}

void printCacheReadRatio() {
  const QStringList& texts = megabyteOfReplies();
  QList<QByteArray> payloads;
  qint64 textBytes = 0;
  qint64 payloadBytes = 0;
  for (const QString& t : texts) {
    payloads << storedPayload(*quietPipeline().prepare(t));
    textBytes += t.toUtf8().size();
    payloadBytes += payloads.back().size();
  }
  const std::vector<double> best = bestOfFiveMs({
      [&] {
        for (const QString& t : texts)
          benchmark::DoNotOptimize(ChatMarkdownParser::parse(t));
      },
      [&] {
        for (const QByteArray& p : payloads)
          benchmark::DoNotOptimize(ChatMarkdownPrepared::fromPayloadUtf8(p));
      },
      [&] {
        for (const QByteArray& p : payloads)
          benchmark::DoNotOptimize(ChatMarkdownPrepared::fromPayloadJsonTree(p.toStdString()));
      },
  });
  const double parse = best[0];
  const double read = best[1];
  const double treeRead = best[2];
  std::printf("\n%lld replies, %lld KB of text, %lld KB of payloads: parse %.2f ms, cache read "
              "%.2f ms, through the JSON tree %.2f ms\n",
              static_cast<long long>(texts.size()), static_cast<long long>(textBytes >> 10),
              static_cast<long long>(payloadBytes >> 10), parse, read, treeRead);
  std::printf("ratio cache read / parse on 1 MB of replies: %.2f\n", read / parse);
  // Most of a payload is the six members every node carries, set or not (about a hundred bytes
  // a node), and the message text twice.
  std::printf("payload size / text on 1 MB of replies: %.2f\n",
              double(payloadBytes) / double(textBytes));
  std::printf("ratio cache read through the JSON tree / parse on 1 MB of replies: %.2f\n",
              treeRead / parse);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRates();
  printCacheReadRatio();
  benchmark::Shutdown();
  return 0;
}
