// Loading a recorded content of 64 MiB for the span content sheet: the audit detail state asks for
// it in chunks of 131072 bytes through the chat service, and a local fake answers each request at
// once on a scripted socket, so the figure is the client's own work per chunk (frames, checks,
// joining the text). The baseline reads the same bytes from a local file in reads of the same size.
//
//   BM_FileRead: the 64 MiB from a file, 131072 bytes per read.
//   BM_AuditFullContent: the whole content through AuditDetailState::loadFullContent; the counter
//   ratio_to_file_read is its time over the baseline's in the same run, and mb_per_s its rate.

#include "ImTestSupport.h"

#include "agentrun/AuditDetailState.h"
#include "core/log/Log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace yorb;
using Json = nlohmann::json;

namespace {

constexpr qint64 kTotal = 67108864;
constexpr qint64 kChunk = 131072;

std::string content;
QString contentPath;
double fileSeconds = 0;

void BM_FileRead(benchmark::State& state) {
  QByteArray buffer(kChunk, Qt::Uninitialized);
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QFile file(contentPath);
    if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("no file");
    QByteArray all;
    all.reserve(kTotal);
    qint64 n = 0;
    while ((n = file.read(buffer.data(), kChunk)) > 0)
      all.append(buffer.constData(), n);
    QString text = QString::fromUtf8(all);
    benchmark::DoNotOptimize(text);
    fileSeconds = double(timer.nsecsElapsed()) / 1e9;
  }
}

// The next frame of `cmd` written after position `*seen` of the record, moving `*seen` past it.
std::optional<Json> nextRequest(test::ImHarness& h, const std::string& cmd, std::size_t* seen) {
  const std::vector<Json>& written = h.record().written;
  while (*seen < written.size()) {
    const Json& frame = written[(*seen)++];
    if (frame.is_object() && frame.value("cmd", "") == cmd) return frame;
  }
  return std::nullopt;
}

// Answers every chunk request as soon as it has been written, until the load ends. The first
// request goes out inside loadFullContent, before it returns, so the scan starts from what was
// written before the call.
std::optional<agentrun::AuditTextResult> loadThroughFake(test::ImHarness& h) {
  agentrun::AuditDetailState detail(h.im.get(), QStringLiteral("s1"), QStringLiteral("m1"));
  std::size_t seen = h.record().written.size();
  auto manifest = detail.load();
  const std::optional<Json> asked = nextRequest(h, "audit_get_manifest", &seen);
  if (!asked) return std::nullopt;
  h.channel().deliver(Json{{"cmd", "audit_get_manifest_resp"},
                           {"seq", (*asked)["seq"]},
                           {"payload", {{"revision", 1}, {"result", {{"has_spans", false}}}}}});
  while (!manifest.isFinished())
    QCoreApplication::processEvents();
  if (!detail.manifest()) return std::nullopt;
  seen = h.record().written.size();
  auto full = detail.loadFullContent(QStringLiteral("c1"), {});
  while (!full.isFinished()) {
    if (const std::optional<Json> frame = nextRequest(h, "audit_get_content_chunk", &seen)) {
      const Json& payload = (*frame)["payload"];
      const qint64 start =
          payload.contains("cursor") ? std::stoll(payload["cursor"].get<std::string>()) : 0;
      const qint64 end = std::min(kTotal, start + kChunk);
      const bool eof = end >= kTotal;
      h.channel().deliver(
          Json{{"cmd", "audit_get_content_chunk_resp"},
               {"seq", (*frame)["seq"]},
               {"payload",
                {{"result",
                  {{"value", content.substr(std::size_t(start), std::size_t(end - start))},
                   {"eof", eof},
                   {"next_cursor", eof ? std::string() : std::to_string(end)},
                   {"byte_start", start},
                   {"byte_end", end},
                   {"total_bytes", kTotal}}}}}});
    }
    QCoreApplication::processEvents();
  }
  return full.result();
}

void BM_AuditFullContent(benchmark::State& state) {
  for (auto _ : state) {
    test::ImHarness h;
    if (!h.connectAndAuthenticate()) state.SkipWithError("no connection");
    h.connection().lastPongAtMs = 0;
    QElapsedTimer timer;
    timer.start();
    const auto out = loadThroughFake(h);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!out || !out->ok() || out->value->size() != kTotal) state.SkipWithError("load failed");
    state.counters["mb_per_s"] = double(kTotal) / 1048576.0 / seconds;
    if (fileSeconds > 0) state.counters["ratio_to_file_read"] = seconds / fileSeconds;
  }
}

} // namespace

BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AuditFullContent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  core::setLogHook([](const QString&) {});
  QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  const std::string line = "assistant: recorded text of the turn, line after line, to the end.\n";
  content.reserve(kTotal);
  while (qint64(content.size()) < kTotal)
    content += line;
  content.resize(kTotal);
  contentPath = dir.filePath(QStringLiteral("content.txt"));
  QFile file(contentPath);
  if (!file.open(QIODevice::WriteOnly) || file.write(content.data(), kTotal) != kTotal) return 1;
  file.close();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
