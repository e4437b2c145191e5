// Reading the update feed at its size limit (1 MiB), per MiB: a feed of many ordinary releases,
// one item buried in deeply nested unknown elements, and releases with 4 KB version texts, each
// against a bare token pass of QXmlStreamReader over the same bytes, so the ratio shows what the
// reader adds. A shape that grew faster than the baseline would show here.
#include "core/appcast/AppcastReader.h"

#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

using namespace yorb::core;

namespace {

QByteArray shape(int kind) {
  const qsizetype limit = qsizetype(1) << 20; // the feed's size limit
  QByteArray xml =
      "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>";
  if (kind == 0) {
    for (int i = 0; xml.size() < limit - 400; ++i)
      xml += "<item><title>Yorb 1." + QByteArray::number(i) + "</title><sparkle:version>" +
             QByteArray::number(i) + "</sparkle:version><sparkle:shortVersionString>1." +
             QByteArray::number(i) +
             ".0</sparkle:shortVersionString><enclosure url=\"https://"
             "y.example/" +
             QByteArray::number(i) + ".dmg\" length=\"1\"/></item>";
  } else if (kind == 1) {
    xml += "<item>";
    int depth = 0;
    while (xml.size() < limit / 2 - 16) {
      xml += "<x>";
      ++depth;
    }
    for (int i = 0; i < depth; ++i)
      xml += "</x>";
    xml += "<sparkle:version>1</sparkle:version></item>";
  } else {
    const QByteArray longVersion = QByteArray(2048, '9') + '.' + QByteArray(2047, '1');
    while (xml.size() < limit - 5000)
      xml += "<item><sparkle:version>" + longVersion + "</sparkle:version></item>";
  }
  return xml + "</channel></rss>";
}

void perMiB(benchmark::State& state, qsizetype bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["time_per_MiB"] = benchmark::Counter(
      double(bytes) / (1024.0 * 1024.0),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadAppcastNewest(benchmark::State& state) {
  const QByteArray xml = shape(int(state.range(0)));
  for (auto _ : state) {
    const Outcome<QList<AppcastItem>> read = readAppcast(xml);
    benchmark::DoNotOptimize(
        newestReleaseIndex(read.value(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  }
  perMiB(state, xml.size());
}

void BM_QXmlStreamTokens(benchmark::State& state) {
  const QByteArray xml = shape(int(state.range(0)));
  for (auto _ : state) {
    QXmlStreamReader reader(xml);
    qsizetype tokens = 0;
    while (!reader.atEnd()) {
      reader.readNext();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  perMiB(state, xml.size());
}

} // namespace

// 0: many releases, 1: deep nesting, 2: long version texts.
BENCHMARK(BM_ReadAppcastNewest)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QXmlStreamTokens)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
