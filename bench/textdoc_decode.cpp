// Opening a 10 MiB text document: the strict decode (with its binary check) per MiB of input, for
// mostly-ASCII and mostly-Chinese UTF-8 and for UTF-16, against Qt's own lenient UTF-8 decoder on
// the same bytes; and the split into lines that the large-document list needs before it shows.
#include "core/textdoc/TextDocumentCodec.h"
#include "core/textdoc/TextLineListModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace yorb::core;

namespace {

QString sampleText(int kind) {
  const QString line = kind == 0
                           ? QStringLiteral("2024-05-01 12:00:00 INFO request served in 12 ms "
                                            "path=/v1/messages status=200\n")
                           : QStringLiteral("今天的会议记录：同步进度，讨论下一步计划。\n");
  QString text;
  while (text.size() * 3 < kMaxTextDocumentBytes)
    text += line;
  return text;
}

QByteArray sampleBytes(int kind) {
  const QByteArray bytes =
      kind == 2 ? encodeTextDocument(sampleText(0), TextDocumentEncoding::utf16LittleEndian)
                : encodeTextDocument(sampleText(kind), TextDocumentEncoding::utf8);
  return bytes.left(kind == 2 ? kMaxTextDocumentBytes & ~1 : kMaxTextDocumentBytes);
}

void perMiB(benchmark::State& state, qsizetype bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  // Shown as a time: how long one MiB takes.
  state.counters["time_per_MiB"] = benchmark::Counter(
      double(bytes) / (1024.0 * 1024.0),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DecodeTextDocument(benchmark::State& state) {
  QByteArray bytes = sampleBytes(int(state.range(0)));
  // Any malformed tail from the cut is dropped, so every run decodes.
  while (!decodeTextDocument(bytes).ok())
    bytes.chop(1);
  for (auto _ : state)
    benchmark::DoNotOptimize(decodeTextDocument(bytes));
  perMiB(state, bytes.size());
}

void BM_QtLenientUtf8(benchmark::State& state) {
  const QByteArray bytes = sampleBytes(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(QString::fromUtf8(bytes));
  perMiB(state, bytes.size());
}

void BM_SplitIntoLines(benchmark::State& state) {
  const QString text =
      decodeTextDocument(sampleBytes(0).left(kMaxTextDocumentBytes - 64)).value().text;
  TextLineListModel model;
  for (auto _ : state)
    model.setText(text);
  perMiB(state, text.size());
}

} // namespace

// 0: mostly ASCII, 1: mostly Chinese, 2: UTF-16 little endian.
BENCHMARK(BM_DecodeTextDocument)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtLenientUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitIntoLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
