// The remote file browser lists a host folder of 10 000 entries: the controller sorts them, the
// rows model resets and the list paints its first screen. The same run sorts the same names with
// a plain std::sort. The figures to read are list_ms against plain_sort_ms.
#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/ui/RemoteFileBrowserScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace yorb;

namespace {

constexpr int kEntries = 10000;

QList<connector::RemoteFileEntry> folderOf(int count) {
  // A fixed seed gives the same folder in every run, so figures can be compared. The draws are
  // taken in the order name, size, time; one more draw per entry would change every entry after
  // it.
  std::mt19937 random(7);
  QList<connector::RemoteFileEntry> entries;
  for (int i = 0; i < count; ++i) {
    connector::RemoteFileEntry e;
    e.name = QStringLiteral("File_%1.txt").arg(random() % 1000000);
    // Names are random and may repeat, so the index goes into the id to keep it unique: entry 3
    // named File_42.txt gets /srv/big/3-File_42.txt. The name must be set first.
    e.id = QStringLiteral("/srv/big/%1-").arg(i) + e.name;
    // One entry in ten is a directory, 1 000 of the 10 000, so the listing holds both kinds.
    e.isDirectory = i % 10 == 0;
    e.size = qint64(random() % 100000);
    e.modifiedAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL + qint64(random() % 100000000));
    entries << e;
  }
  return entries;
}

// The entries are taken by value, so the coroutine's frame owns its own list and does not depend
// on the caller's. It awaits nothing itself.
core::Task<core::Outcome<connector::RemoteFileListing>>
listingOf(QList<connector::RemoteFileEntry> entries) {
  co_return core::Outcome<connector::RemoteFileListing>::success(
      connector::RemoteFileListing{entries, QStringLiteral("/srv/big"), QStringLiteral("box")});
}

void BM_RemoteFolderOf10000(benchmark::State& state) {
  const QList<connector::RemoteFileEntry> entries = folderOf(kEntries);
  connector::RemoteFileBrowser config;
  // Path and options are ignored: whatever folder is asked for, the answer is the same list,
  // without any disk or network time.
  config.listDirectory = [entries](std::optional<QString>, connector::RemoteFileListOptions) {
    return listingOf(entries);
  };
  config.title = QStringLiteral("Files");
  config.formatTime = [](qint64 ms) { return QString::number(ms); };
  connector::RemoteFileBrowserScreen screen(config, {});
  screen.resize(520, 560);
  screen.show();
  // The events of the first show are handled here, before the clock starts, so they do not count
  // in the first round.
  QCoreApplication::processEvents();
  // The list is found by its object name, which must match the one the screen gives it; findChild
  // returns null otherwise, and the loop uses the pointer unchecked.
  auto* list = screen.findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
  double listNs = 0;
  double sortNs = 0;
  int rounds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    screen.controller()->openRootFolder();
    screen.refresh();
    // grab() paints at once into a pixmap, so the first screen is drawn within the measured time
    // without waiting for the event loop.
    QPixmap painted = list->viewport()->grab();
    benchmark::DoNotOptimize(painted);
    listNs += double(timer.nsecsElapsed());
    // The names are copied afresh each round because the sort works in place; a list left over
    // from the last round would already be in order. The copying falls between the two timings.
    QStringList names;
    for (const connector::RemoteFileEntry& e : entries)
      names << e.name;
    timer.restart();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    sortNs += double(timer.nsecsElapsed());
    benchmark::DoNotOptimize(names);
    ++rounds;
  }
  state.counters["rows"] = double(screen.rows()->rowCount());
  state.counters["list_ms"] = listNs / rounds / 1e6;
  state.counters["plain_sort_ms"] = sortNs / rounds / 1e6;
  // A ratio of 3 means that listing took three times as long as the bare sort, for example 30 ms
  // against 10 ms.
  state.counters["list_per_sort"] = sortNs > 0 ? listNs / sortNs : 0;
}

} // namespace

BENCHMARK(BM_RemoteFolderOf10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
