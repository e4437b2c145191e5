// Wall-clock times (the store's work runs on its own thread, the service in its own process).
//
//   BM_PullSync_DevService: a fresh store signs in and pulls 10 000 messages across 100 sessions
//   from the local service stand-in over a real loopback socket, in pages of 200; each page is
//   stored, its session summaries written and the next page asked for. Items: messages stored.
//   BM_BatchInsert_LocalDb: the same 10 000 messages in one batch insert, the store's own rate.

#include "DevService.h"
#include "ImTestSupport.h"

#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace yorb::store;
using Json = nlohmann::json;

namespace {

constexpr int kMessages = 10'000;
constexpr int kSessions = 100;
constexpr int kPageSize = 200;

yorb::test::DevService* service = nullptr;
qint64 firstSeq = 0;

template <class T> T runUntilDone(yorb::core::Task<T> task) {
  std::optional<T> out;
  auto consume = [&]() -> yorb::core::Task<void> { out = co_await std::move(task); };
  auto consumer = yorb::core::invokeHeld(consume);
  while (!consumer.isFinished())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::move(*out);
}

Json messageAt(int i) {
  return Json{{"msg_id", std::to_string(500000 + i)},
              {"session_id", "s_bench_" + std::to_string(i % kSessions)},
              {"session_type", 1},
              {"sender_id", "1002"},
              {"sender_type", 1},
              {"msg_type", 1},
              {"content", "pulled message number " + std::to_string(i) + " with a few words"},
              {"created_at", 1'766'000'000'000LL + i * 1000LL}};
}

bool freshStore() {
  const auto switched = runUntilDone(LocalDb::switchUser(QStringLiteral("1001")));
  const auto recreated = runUntilDone(LocalDb::recreateSchema());
  return switched.ok() && recreated.ok();
}

QString aliceToken() {
  const auto reply =
      service->request("POST", QStringLiteral("/v1/auth/login"),
                       Json{{"account", yorb::test::DevService::alice().username.toStdString()},
                            {"password", yorb::test::DevService::alice().password.toStdString()}});
  return QString::fromStdString(reply.data().value("access_token", ""));
}

void BM_PullSync_DevService(benchmark::State& state) {
  const QString token = aliceToken();
  if (token.isEmpty()) state.SkipWithError("no sign-in");
  for (auto _ : state) {
    state.PauseTiming();
    if (!freshStore()) state.SkipWithError("no store");
    auto harness = std::make_unique<yorb::test::ImHarness>(false);
    harness->auth->token = token;
    state.ResumeTiming();
    // The post-auth pull starts at the service's newest number a fresh store gets from auth_ack,
    // which is where the bench's messages begin.
    harness->im->startConnection(service->wsUrl().toString());
    QElapsedTimer waited;
    waited.start();
    const qint64 last = firstSeq + kMessages - 1;
    while (harness->im->inboxSeqCursor() < last && waited.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    if (harness->im->inboxSeqCursor() < last) state.SkipWithError("the pull did not finish");
    harness.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_BatchInsert_LocalDb(benchmark::State& state) {
  std::vector<Json> maps;
  for (int i = 0; i < kMessages; ++i) {
    Json m = messageAt(i);
    m["inbox_seq"] = firstSeq + i;
    maps.push_back(std::move(m));
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (!freshStore()) state.SkipWithError("no store");
    std::vector<Json> batch = maps;
    state.ResumeTiming();
    const auto stored = runUntilDone(LocalDb::batchInsertMessages(std::move(batch)));
    if (!stored.ok() || stored.value() != kMessages) state.SkipWithError("batch failed");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

} // namespace

BENCHMARK(BM_PullSync_DevService)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchInsert_LocalDb)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("YORB_DEVSERVICE"))
    qputenv("YORB_DEVSERVICE", YORB_DEVSERVICE_PATH);
  yorb::core::setLogHook([](const QString&) {});
  if (!runUntilDone(LocalDb::initDatabaseFactory()).ok()) return 1;

  yorb::test::DevService devService;
  if (!devService.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(devService.errorString()));
    return 1;
  }
  service = &devService;
  // Everything lands in alice's inbox while she is away, after her seeded newest number.
  firstSeq = yorb::test::DevService::alice().latestInboxSeq + 1;
  Json messages = Json::array();
  for (int i = 0; i < kMessages; ++i)
    messages.push_back(messageAt(i));
  const auto pushed = devService.request("POST", QStringLiteral("/_control/messages/push"),
                                         Json{{"user_id", "1001"}, {"messages", messages}});
  const auto paged = devService.request("POST", QStringLiteral("/_control/messages/pull"),
                                        Json{{"page_size", kPageSize}});
  if (!pushed.ok() || !paged.ok()) return 1;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  runUntilDone(LocalDb::switchUser(std::nullopt));
  return 0;
}
