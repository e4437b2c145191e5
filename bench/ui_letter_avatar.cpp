// 1 000 conversation-list rows paint their avatars twice: the first pass builds every picture, the
// second copies the cached ones, as a list does when it scrolls back or its rows are rebuilt. The
// figure to read is cached_ratio, the second pass's time as a share of the first.
#include "core/ui/LetterAvatar.h"
#include "core/views/AvatarColor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace yorb::core;

namespace {

constexpr int kRows = 1000;
constexpr qreal kRowAvatar = 50; // the conversation tile's avatar

std::vector<std::unique_ptr<LetterAvatar>> makeRows() {
  std::vector<std::unique_ptr<LetterAvatar>> rows;
  for (int i = 0; i < kRows; ++i) {
    LetterAvatarConfig config;
    config.name = QStringLiteral("Person %1").arg(i);
    config.color = avatarColorFor(QString::number(i));
    config.size = kRowAvatar;
    if (i % 3 == 0) { // every third row a group with a mosaic of letters
      config.isGroup = true;
      for (int m = 0; m < 2 + i % 8; ++m)
        config.members << SessionMember{
            QString::number(i * 10 + m), 1, QStringLiteral("M%1").arg(m), {}};
    }
    rows.push_back(std::make_unique<LetterAvatar>(config));
  }
  return rows;
}

qint64 paintAll(std::vector<std::unique_ptr<LetterAvatar>>& rows, QImage& target) {
  QElapsedTimer timer;
  timer.start();
  for (auto& row : rows)
    row->render(&target);
  return timer.nsecsElapsed();
}

void BM_ListRowAvatars(benchmark::State& state) {
  auto rows = makeRows();
  const int side = static_cast<int>(kRowAvatar);
  QImage target(side, side, QImage::Format_ARGB32_Premultiplied);
  qint64 uncached = 0;
  qint64 cached = 0;
  for (auto _ : state) {
    LetterAvatar::clearPixmapCache();
    uncached += paintAll(rows, target);
    cached += paintAll(rows, target);
  }
  const double n = double(state.iterations());
  state.counters["uncached_ms"] = uncached / n / 1e6;
  state.counters["cached_ms"] = cached / n / 1e6;
  state.counters["cached_ratio"] = uncached > 0 ? double(cached) / double(uncached) : 0;
}

} // namespace

BENCHMARK(BM_ListRowAvatars)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
