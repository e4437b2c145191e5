// Wall-clock times (the store's work runs on its own thread).
//
// Entering a session of a 100 000-message store through the chat service, as the chat page does:
// from the enter call until the open list holds the first window. The sessions are entered in
// turn, more of them than the window cache keeps, so every enter reads the store.
//
//   BM_EnterSession_FirstWindow: time to the first window; the counter rss_mb is the process's
//   resident memory once 50 sessions have been entered in turn.
//   BM_FirstWindow_Read: the store's first-window read alone, the part of the enter it waits on.

#include "ImTestSupport.h"

#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "im/ImService.h"
#include "store/LocalDb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

using namespace yorb;
using Json = nlohmann::json;

namespace {

constexpr int kFileMessages = 100'000;
constexpr int kSessions = 50;
constexpr int kBatch = 10'000;
constexpr std::size_t kFirstWindow = 120;

template <class T> T runUntilDone(core::Task<T> task) {
  std::optional<T> out;
  auto consume = [&]() -> core::Task<void> { out = co_await std::move(task); };
  auto consumer = core::invokeHeld(consume);
  while (!consumer.isFinished())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*out);
}

QString sessionId(int i) {
  return QStringLiteral("session_%1").arg(i % kSessions);
}

bool fillStore() {
  for (int start = 0; start < kFileMessages; start += kBatch) {
    std::vector<Json> rows;
    rows.reserve(kBatch);
    for (int n = start; n < start + kBatch; ++n)
      rows.push_back(Json{
          {"msg_id", std::to_string(100000 + n)},
          {"session_id", sessionId(n).toStdString()},
          {"sender_id", "user_" + std::to_string(n % 7)},
          {"sender_type", 1 + n % 2},
          {"msg_type", 1},
          {"content", "message text number " + std::to_string(n) + " with a few more words in it"},
          {"extra", Json{{"mentions", Json::array()}}},
          {"status", "success"},
          {"created_at", 1766300000000 + n}});
    if (!runUntilDone(store::LocalDb::batchInsertMessages(std::move(rows))).ok()) return false;
  }
  return true;
}

double residentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

std::unique_ptr<test::ImHarness> harness;

void BM_EnterSession_FirstWindow(benchmark::State& state) {
  im::ImService& im = *harness->im;
  int next = 0;
  for (auto _ : state) {
    im._enterSessionImpl(sessionId(next++), 0);
    harness->clock->advance(0);
    while (im.openMessages().size() < qsizetype(kFirstWindow))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // Memory once every session has been entered in turn.
  for (int i = 0; i < kSessions; ++i) {
    im._enterSessionImpl(sessionId(next++), 0);
    harness->clock->advance(0);
    while (im.openMessages().size() < qsizetype(kFirstWindow))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  state.counters["rss_mb"] = residentMegabytes();
}

void BM_FirstWindow_Read(benchmark::State& state) {
  int next = 0;
  for (auto _ : state) {
    auto records = runUntilDone(store::LocalDb::getLatestMessageRecords(sessionId(next++), 121));
    if (!records.ok() || records.value().size() != kFirstWindow + 1)
      state.SkipWithError("bad window");
    benchmark::DoNotOptimize(records);
  }
}

} // namespace

BENCHMARK(BM_EnterSession_FirstWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FirstWindow_Read)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  harness.reset();
  return 0;
}
