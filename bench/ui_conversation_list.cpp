// The conversations tab over 2 000 conversations: the time per frame while scrolling through the
// whole list (only the tiles near the visible part are built), and the time to apply a reorder
// that moves the last conversation to the top at 200, 2 000 and 20 000 conversations (printed as
// the median per size at the end; the work should follow the rows that moved, not the list).
// Baseline: the same frames with every tile built up front in one column (what building lazily
// saves). Read frame_ms against the 8 ms budget and against the baseline's; p95_frame_ms and
// worst_frame_ms show the slow frames the mean hides. The cpu_ counters are the same figures in the
// thread's own processor time, which a busy machine does not stretch by running other work in the
// middle of a frame.
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ui/AnimatedConversationList.h"
#include "conversations/ui/ConversationTile.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "startup/ChatServiceWiring.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <numeric>
#include <vector>

using namespace yorb;

namespace {

constexpr int kConversations = 2000;
constexpr int kScrollStep = 48;
const QSize kWindow(1280, 800);

QList<im::SessionModel> sessions(int count) {
  QList<im::SessionModel> out;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    im::SessionModel m;
    m.sessionId = QStringLiteral("s%1").arg(i);
    if (i % 3 == 0) {
      m.type = QStringLiteral("group");
      m.title = QStringLiteral("Group %1").arg(i);
    } else {
      m.peerId = QString::number(10000 + i);
      m.peerType = i % 3 == 1 ? 1 : 2;
      m.peerNickname = QStringLiteral("Peer 名字 %1").arg(i);
    }
    m.unreadCount = i % 7 == 0 ? i % 120 : 0;
    m.lastMessage = QStringLiteral("**Note** %1: a line of text with `code` and more words").arg(i);
    m.updatedAt = now - qint64(i) * 600'000;
    m.lastMessageTime = m.updatedAt;
    out << m;
  }
  return out;
}

struct TabFixture {
  core::ServiceRegistry registry;
  im::ImService im{im::ImService::Environment{.neighbours = &startup::wireChatService}};
  std::unique_ptr<conversations::ConversationListController> list;

  explicit TabFixture(int count = kConversations) {
    im.sessionList().assign(sessions(count));
    list = std::make_unique<conversations::ConversationListController>(registry, im);
    list->onInit();
  }
  ~TabFixture() { list->onClose(); }
};

qint64 threadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Mean, 95th percentile and worst of the frame times, in ms.
void frameCounters(benchmark::State& state, std::vector<qint64> frames, const std::string& prefix) {
  if (frames.empty()) return;
  const double total = std::accumulate(frames.begin(), frames.end(), 0.0);
  std::sort(frames.begin(), frames.end());
  const std::size_t p95 = std::min(frames.size() - 1, frames.size() * 95 / 100);
  state.counters[prefix + "frame_ms"] = total / double(frames.size()) / 1e6;
  state.counters[prefix + "p95_frame_ms"] = frames[p95] / 1e6;
  state.counters[prefix + "worst_frame_ms"] = frames.back() / 1e6;
}

template <class Paint> void scrollFrames(benchmark::State& state, QScrollBar* bar, Paint paint) {
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  std::vector<qint64> frames;
  std::vector<qint64> cpuFrames;
  for (auto _ : state) {
    for (int y = 0; y <= bar->maximum(); y += kScrollStep) {
      QElapsedTimer timer;
      timer.start();
      const qint64 cpuStart = threadCpuNanoseconds();
      bar->setValue(y);
      QPainter p(&frame);
      paint(p);
      p.end();
      cpuFrames.push_back(threadCpuNanoseconds() - cpuStart);
      frames.push_back(timer.nsecsElapsed());
    }
    bar->setValue(0);
  }
  frameCounters(state, std::move(frames), "");
  frameCounters(state, std::move(cpuFrames), "cpu_");
}

void BM_ConversationsScrollFrames(benchmark::State& state) {
  TabFixture f;
  conversations::ConversationsTabPage page(f.registry, f.im, *f.list, nullptr, {});
  page.resize(kWindow);
  page.show();
  QCoreApplication::processEvents();
  scrollFrames(state, page.scrollArea()->verticalScrollBar(),
               [&page](QPainter& p) { page.render(&p); });
  state.counters["built_tiles"] = page.list()->builtCount();
  state.counters["items"] = double(f.list->items().size());
}

// Median time of one reorder per list size, printed after the run.
std::map<int, double> reorderMedianMs;

void BM_ConversationsReorderToTop(benchmark::State& state) {
  const int count = int(state.range(0));
  TabFixture f(count);
  conversations::ConversationsTabPage page(f.registry, f.im, *f.list, nullptr, {});
  page.resize(kWindow);
  page.show();
  QCoreApplication::processEvents();
  const conversations::ConversationItems base = f.list->items();
  conversations::ConversationItems moved = base;
  moved.move(moved.size() - 1, 0);
  bool flip = false;
  std::vector<qint64> times;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    page.list()->setItems(flip ? base : moved);
    times.push_back(timer.nsecsElapsed());
    flip = !flip;
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) reorderMedianMs[count] = times[times.size() / 2] / 1e6;
  state.counters["items"] = count;
}

// The baseline: all 2 000 tiles built in one column inside the scroll view.
void BM_BaselineAllTilesBuilt(benchmark::State& state) {
  TabFixture f;
  conversations::ConversationTileTexts texts(f.registry, f.im, *f.list);
  conversations::ConversationTileActions actions;
  QScrollArea area;
  area.setWidgetResizable(true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const auto& item : f.list->items()) {
    auto* tile = new conversations::ConversationTile(texts, actions, column);
    tile->setFixedHeight(82);
    tile->setItem(item);
    layout->addWidget(tile);
  }
  area.setWidget(column);
  area.resize(kWindow);
  area.show();
  QCoreApplication::processEvents();
  scrollFrames(state, area.verticalScrollBar(), [&area](QPainter& p) { area.render(&p); });
}

} // namespace

BENCHMARK(BM_ConversationsScrollFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ConversationsReorderToTop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000);
BENCHMARK(BM_BaselineAllTilesBuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [count, ms] : reorderMedianMs)
    std::printf("reorder at %d conversations: %.3f ms\n", count, ms);
  return 0;
}
