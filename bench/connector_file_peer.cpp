// Downloads from an agent host's file-serving peer, streamed to disk.
//
// A 200 MiB file on the loopback stand-in peer (its own thread, standing for the agent host) is
// downloaded once by a bare QNetworkReply written to a QFile as it arrives (the baseline) and
// once through the peer client the remote file browser uses. Each reports its throughput and the
// peak resident memory reached during its run (the process's high-water mark is reset before
// each); BM_PeerClient also reports "ratio_to_bare", its throughput as a share of the baseline's.

#include "FakeFilePeer.h"

#include "connector/remote/FilePeerClient.h"
#include "core/log/Log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace yorb;

namespace {

constexpr qint64 kFileBytes = qint64(200) << 20;

QString peerUrl;
QString hostFile;
QString localFile;
double bareBytesPerSecond = 0;

// Forgets the process's peak resident size, so the next run reports its own.
void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size in MiB since the last reset.
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void waitFor(const std::function<bool()>& done) {
  while (!done())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

qint64 bareDownload() {
  QNetworkAccessManager client;
  QUrl url(peerUrl + QStringLiteral("/download"));
  url.setQuery(QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(hostFile)));
  QFile out(localFile);
  out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QNetworkReply* reply = client.get(QNetworkRequest(url));
  QObject::connect(reply, &QIODevice::readyRead, [&] { out.write(reply->readAll()); });
  waitFor([&] { return reply->isFinished(); });
  out.write(reply->readAll());
  if (reply->error() != QNetworkReply::NoError)
    std::fprintf(stderr, "bare download failed: %s\n", qPrintable(reply->errorString()));
  delete reply;
  out.close();
  return QFileInfo(localFile).size();
}

qint64 clientDownload() {
  connector::FilePeerClient client(peerUrl);
  core::Task<http::HttpResult> task =
      client.download(hostFile, localFile, http::CancelToken::create(), {});
  waitFor([&] { return task.isFinished(); });
  if (!task.result() || !task.result()->ok()) std::fprintf(stderr, "client download failed\n");
  return QFileInfo(localFile).size();
}

void run(benchmark::State& state, qint64 (*download)(), double* bytesPerSecond) {
  resetPeakMemory();
  qint64 total = 0;
  QElapsedTimer timer;
  timer.start();
  for (auto _ : state) {
    total += download();
    QFile::remove(localFile);
  }
  const double seconds = timer.nsecsElapsed() / 1e9;
  state.SetBytesProcessed(total);
  state.counters["MiB_per_s"] = total / seconds / (1 << 20);
  state.counters["peak_MiB"] = peakMemoryMiB();
  if (bytesPerSecond) *bytesPerSecond = total / seconds;
}

void BM_BareReplyToFile(benchmark::State& state) {
  run(state, bareDownload, &bareBytesPerSecond);
}

void BM_PeerClient(benchmark::State& state) {
  double ours = 0;
  run(state, clientDownload, &ours);
  if (bareBytesPerSecond > 0) state.counters["ratio_to_bare"] = ours / bareBytesPerSecond;
}

BENCHMARK(BM_BareReplyToFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PeerClient)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  core::setLogHook([](const QString&) {});
  QTemporaryDir local;
  localFile = local.filePath(QStringLiteral("download.bin"));
  hostFile = local.filePath(QStringLiteral("host.bin"));
  {
    QFile file(hostFile);
    file.open(QIODevice::WriteOnly);
    const QByteArray chunk(1 << 20, 'b');
    for (qint64 written = 0; written < kFileBytes; written += chunk.size())
      file.write(chunk);
  }

  // The peer on a thread of its own, like a host across the network.
  QThread host;
  host.start();
  QObject context;
  context.moveToThread(&host);
  std::unique_ptr<test::FakeFilePeer> peer;
  QMetaObject::invokeMethod(
      &context,
      [&] {
        peer = std::make_unique<test::FakeFilePeer>();
        peer->start();
        peerUrl = peer->baseUrl();
      },
      Qt::BlockingQueuedConnection);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  QMetaObject::invokeMethod(
      &context, [&] { peer.reset(); }, Qt::BlockingQueuedConnection);
  host.quit();
  host.wait();
  return 0;
}
