// Time to the end of a streamed local model answer: a 1 MB answer (10-character deltas) on a
// loopback model server whose event stream is written in 10-byte pieces, read once by a bare
// QNetworkReply loop that only drains the bytes (the baseline) and once by LocalLlmService up to
// its done callback, the moment the relay sends its finish frame. BM_LocalLlmService reports
// "ratio_to_bare_reply", its time over the baseline's in the same run.

#include "FakeModelServer.h"

#include "agentrun/LocalLlmService.h"
#include "core/log/Log.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using namespace yorb;

namespace {

constexpr int kDeltas = 100000;
constexpr int kDeltaChars = 10;
constexpr int kPieceBytes = 10;

double bareSeconds = 0;

std::unique_ptr<test::FakeModelServer> makeServer() {
  auto server = std::make_unique<test::FakeModelServer>();
  QByteArray stream;
  for (int i = 0; i < kDeltas; ++i)
    stream += test::FakeModelServer::deltaLine(QString(kDeltaChars, QChar(u'a' + i % 26)));
  stream += "data: [DONE]\n\n";
  for (qsizetype at = 0; at < stream.size(); at += kPieceBytes)
    server->script.pieces << stream.mid(at, kPieceBytes);
  server->script.pieceDelayMs = -1;
  return server;
}

void BM_BareReply(benchmark::State& state) {
  auto server = makeServer();
  QNetworkAccessManager client;
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QNetworkRequest request(QUrl(server->endpoint() + QStringLiteral("/v1/chat/completions")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = client.post(request, QByteArray("{}"));
    qint64 received = 0;
    QObject::connect(reply, &QIODevice::readyRead, [&] { received += reply->readAll().size(); });
    while (!reply->isFinished())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    received += reply->readAll().size();
    seconds += timer.nsecsElapsed() / 1e9;
    delete reply;
    if (received == 0) {
      state.SkipWithError("no body");
      return;
    }
  }
  bareSeconds = seconds;
}

void BM_LocalLlmService(benchmark::State& state) {
  auto server = makeServer();
  agentrun::LocalLlmService service;
  const nlohmann::json messages = nlohmann::json::array({{{"role", "user"}, {"content", "go"}}});
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    qsizetype answered = -1;
    const auto onDone = [&](const QString& text) { answered = text.size(); };
    const auto ignore = [](const QString&) {};
    const core::Task<void> run = service.start(server->endpoint(), messages, QStringLiteral("m"),
                                               ignore, ignore, onDone, QStringLiteral("bench"));
    while (answered < 0 && !run.isFinished())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    seconds += timer.nsecsElapsed() / 1e9;
    if (answered != qsizetype(kDeltas) * kDeltaChars) {
      state.SkipWithError("incomplete answer");
      return;
    }
    while (!run.isFinished())
      QCoreApplication::processEvents();
  }
  if (bareSeconds > 0) state.counters["ratio_to_bare_reply"] = seconds / bareSeconds;
}

} // namespace

BENCHMARK(BM_BareReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LocalLlmService)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  core::setLogHook([](const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
