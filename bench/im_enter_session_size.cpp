// Wall-clock times (the store's work runs on its own thread).
//
// Entering a short, a long and a very long conversation of one 1 000 000-message store through
// the chat service, as the chat page does: from the enter call until the open list holds the
// first window (120 messages). The sessions hold 1 250, 12 500 and 125 000 messages (the rest of
// the store is 690 sessions of 1 250), their messages interleaved in time as a busy account's are.
// Before each timed enter the window cache is emptied by entering more other sessions than it
// keeps, and the store's queue is drained, so every enter reads the store.
//
//   BM_EnterSession/<messages>: time to the first window.
//   BM_FirstWindowRead/<messages>: the store's first-window read alone, the baseline: what the
//   enter must wait for at the least.
//
// After the runs the medians are set against each other:
//   enter ratio 125000/1250: R   (entering a conversation should not grow with its length)

#include "ImTestSupport.h"

#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/messages/ImSessionWindow.h"
#include "store/LocalDb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace yorb;
using Json = nlohmann::json;

namespace {

constexpr int kFileMessages = 1'000'000;
constexpr int kSmallSessions = 690;
constexpr int kBatch = 10'000;
constexpr qsizetype kWindow = im::kFirstWindowSize;

template <class T> T runUntilDone(core::Task<T> task) {
  std::optional<T> out;
  auto consume = [&]() -> core::Task<void> { out = co_await std::move(task); };
  auto consumer = core::invokeHeld(consume);
  while (!consumer.isFinished())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*out);
}

const QString kLong = QStringLiteral("long_125000");
const QString kMedium = QStringLiteral("medium_12500");

QString smallSession(int i) {
  return QStringLiteral("small_%1").arg(i % kSmallSessions);
}

QString sessionOfSize(std::int64_t messages) {
  if (messages == 125'000) return kLong;
  if (messages == 12'500) return kMedium;
  return smallSession(0);
}

// Every 8th message is the long session's (125 000); of the others every 70th the medium one's
// (12 500); the rest go round the 690 small sessions (1 250 each).
QString sessionOfMessage(int n, int& otherCount, int& smallCount) {
  if (n % 8 == 0) return kLong;
  if (otherCount++ % 70 == 0) return kMedium;
  return smallSession(smallCount++);
}

bool fillStore() {
  int otherCount = 0;
  int smallCount = 0;
  for (int start = 0; start < kFileMessages; start += kBatch) {
    std::vector<Json> rows;
    rows.reserve(kBatch);
    for (int n = start; n < start + kBatch; ++n)
      rows.push_back(Json{
          {"msg_id", std::to_string(1'000'000'000 + n)},
          {"session_id", sessionOfMessage(n, otherCount, smallCount).toStdString()},
          {"sender_id", "user_" + std::to_string(n % 7)},
          {"sender_type", 1 + n % 2},
          {"msg_type", 1},
          {"content", "message text number " + std::to_string(n) + " with a few more words in it"},
          {"extra", Json{{"mentions", Json::array()}}},
          {"status", "success"},
          {"inbox_seq", n + 1},
          {"created_at", 1766300000000 + std::int64_t(n) * 1000}});
    if (!runUntilDone(store::LocalDb::batchInsertMessages(std::move(rows))).ok()) return false;
  }
  return true;
}

std::unique_ptr<test::ImHarness> harness;
int nextFiller = 1;

// Enters the session and returns the seconds until its first window is shown.
double enter(const QString& sessionId) {
  im::ImService& im = *harness->im;
  QElapsedTimer timer;
  timer.start();
  im._enterSessionImpl(sessionId, 0);
  harness->clock->advance(0);
  while (im.openMessages().size() < kWindow)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return double(timer.nsecsElapsed()) / 1e9;
}

// Leaves every cached window behind more other sessions than the cache keeps, then lets the work
// those enters queued (receipts, lookups) finish, so the timed enter starts on a quiet store.
void emptyWindowCache() {
  for (int i = 0; i <= im::kWindowCacheSessions; ++i)
    enter(smallSession(nextFiller++));
  for (int i = 0; i < 3; ++i) {
    runUntilDone(store::LocalDb::runSerialized(QStringLiteral("drain"), [] {}));
    harness->clock->advance(0);
    QCoreApplication::processEvents();
  }
}

void BM_EnterSession(benchmark::State& state) {
  const QString id = sessionOfSize(state.range(0));
  for (auto _ : state) {
    emptyWindowCache();
    state.SetIterationTime(enter(id));
  }
}

void BM_FirstWindowRead(benchmark::State& state) {
  const QString id = sessionOfSize(state.range(0));
  for (auto _ : state) {
    auto records = runUntilDone(store::LocalDb::getLatestMessageRecords(id, im::kFirstWindowRead));
    if (!records.ok() || records.value().size() != std::size_t(im::kFirstWindowRead))
      state.SkipWithError("bad window");
    benchmark::DoNotOptimize(records);
  }
}

// The console report, keeping each benchmark's median for the ratio printed after the runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> medians; // "BM_EnterSession/1250" -> ms
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median" || run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      // Every benchmark here reports in milliseconds.
      medians[name] = run.GetAdjustedRealTime();
    }
  }
};

} // namespace

BENCHMARK(BM_EnterSession)
    ->Arg(1'250)
    ->Arg(12'500)
    ->Arg(125'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstWindowRead)
    ->Arg(1'250)
    ->Arg(12'500)
    ->Arg(125'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  core::setLogHook([](const QString&) {});
  if (!runUntilDone(store::LocalDb::initDatabaseFactory()).ok()) return 1;
  if (!runUntilDone(store::LocalDb::switchUser(QStringLiteral("1001"))).ok()) return 1;
  if (!fillStore()) return 1;
  harness = std::make_unique<test::ImHarness>();
  harness->auth->userId = QStringLiteral("1001");

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& m = reporter.medians;
  const auto small = m.find("BM_EnterSession/1250");
  const auto large = m.find("BM_EnterSession/125000");
  if (small != m.end() && large != m.end() && small->second > 0) {
    std::printf(
        "enter median ms: 1250 %.3f, 12500 %.3f, 125000 %.3f (one frame: 16.7)\n", small->second,
        m.count("BM_EnterSession/12500") ? m.at("BM_EnterSession/12500") : 0.0, large->second);
    std::printf("enter ratio 125000/1250: %.2f\n", large->second / small->second);
  }
  harness.reset();
  return 0;
}
