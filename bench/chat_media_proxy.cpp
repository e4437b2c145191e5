// Wall-clock throughput of media through the local tailnet media proxy.
//
// A 50 MiB file on a loopback HTTPS upstream (its own thread, standing for a tailnet host) is
// read by a plain Qt network client, once straight from the upstream (the baseline) and once
// through the proxy. BM_ThroughProxy reports its throughput as "ratio_to_direct", the share of
// the direct download's throughput measured in the same run.

#include "TestTlsIdentity.h"
#include "TlsMediaUpstream.h"

#include "chat/composer/LocalTailnetMediaProxy.h"
#include "core/log/Log.h"
#include "core/net/TailnetHttpOverrides.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace yorb;

namespace {

// 50 * 1,048,576 = 52,428,800 bytes. run() compares each download with this exact count, so the
// upstream's file must be built from the same constant.
constexpr qint64 kFileBytes = qint64(50) << 20;

QString upstreamUrl;
// Set by the direct benchmark and read by the proxy one. It stays 0 when the direct run is
// filtered out or skipped, and the ratio is then not reported.
double directBytesPerSecond = 0;

// Reads the whole body of `url`, dropping it as it comes; the bytes received.
qint64 download(QNetworkAccessManager& client, const QUrl& url) {
  QNetworkRequest request(url);
  core::TailnetHttpOverrides::configureRequest(request);
  QNetworkReply* reply = client.get(request);
  qint64 received = 0;
  QObject::connect(reply, &QIODevice::readyRead, [&] { received += reply->readAll().size(); });
  // The reply advances only while this thread's event loop runs, so the wait pumps events,
  // sleeping until one arrives.
  while (!reply->isFinished())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Picks up bytes still buffered when the reply finished.
  received += reply->readAll().size();
  if (reply->error() != QNetworkReply::NoError)
    std::fprintf(stderr, "download failed: %s\n", qPrintable(reply->errorString()));
  delete reply;
  return received;
}

// A failed task gives an empty URL; its download then falls short of kFileBytes and run() skips
// the benchmark.
QUrl proxiedUrl(chat::LocalTailnetMediaProxy& proxy) {
  const core::Task<core::Outcome<QUrl>> task = proxy.proxiedUri(QUrl(upstreamUrl));
  while (!task.isFinished())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return task.result() && task.result()->ok() ? task.result()->value() : QUrl();
}

// Only download() is timed. Five full passes total 262,144,000 bytes; in 2 seconds that stores
// 131,072,000 bytes per second. A short body returns early and leaves *bytesPerSecond untouched.
void run(benchmark::State& state, const QUrl& url, double* bytesPerSecond) {
  QNetworkAccessManager client;
  qint64 total = 0;
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const qint64 got = download(client, url);
    seconds += timer.nsecsElapsed() / 1e9;
    if (got != kFileBytes) {
      state.SkipWithError("incomplete body");
      return;
    }
    total += got;
  }
  state.SetBytesProcessed(total);
  if (bytesPerSecond && seconds > 0) *bytesPerSecond = total / seconds;
}

void BM_DirectFromUpstream(benchmark::State& state) {
  run(state, QUrl(upstreamUrl), &directBytesPerSecond);
}

void BM_ThroughProxy(benchmark::State& state) {
  chat::LocalTailnetMediaProxy proxy;
  const QUrl url = proxiedUrl(proxy);
  double bytesPerSecond = 0;
  run(state, url, &bytesPerSecond);
  if (directBytesPerSecond > 0)
    state.counters["ratio_to_direct"] = bytesPerSecond / directBytesPerSecond;
}

} // namespace

// Must be registered before BM_ThroughProxy, which divides by the throughput stored here.
BENCHMARK(BM_DirectFromUpstream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ThroughProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  core::setLogHook([](const QString&) {});
  const test::TestTlsIdentity& identity = test::testTlsIdentity();
  // Checked before the upstream thread starts, so this return leaves no running QThread behind.
  if (!identity.ok()) {
    std::fprintf(stderr, "no test certificates: %s\n", qPrintable(identity.error));
    return 1;
  }
  core::TailnetHttpOverrides::install();
  core::TailnetHttpOverrides::setLocalAuthorityCertificate(identity.authority);
  core::TailnetHttpOverrides::setAddressRuleForTests(
      [](QStringView host) { return host == u"127.0.0.1"; });

  QThread upstreamThread;
  upstreamThread.start();
  QObject inUpstreamThread;
  inUpstreamThread.moveToThread(&upstreamThread);
  std::unique_ptr<test::TlsMediaUpstream> upstream;
  // The context object lives in the upstream thread, so the lambda runs there. The blocking call
  // makes main wait until listen() has returned, before upstream->url() is read below.
  QMetaObject::invokeMethod(
      &inUpstreamThread,
      [&] {
        upstream = std::make_unique<test::TlsMediaUpstream>(identity);
        upstream->setFile(QStringLiteral("/big.mp4"),
                          {QByteArray(kFileBytes, 'm'), "video/mp4", false, {}});
        upstream->listen();
      },
      Qt::BlockingQueuedConnection);
  upstreamUrl = upstream->url(QStringLiteral("/big.mp4"));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // The upstream is destroyed in the thread that created it. This must precede quit(), since a
  // blocking call into a stopped event loop would never return.
  QMetaObject::invokeMethod(
      &inUpstreamThread, [&] { upstream.reset(); }, Qt::BlockingQueuedConnection);
  upstreamThread.quit();
  // A QThread must have finished before its object is destroyed at the end of main.
  upstreamThread.wait();
  return 0;
}
