// The chat page's message list over a stored conversation of 5 000 mixed messages (short and
// long texts, Markdown with code and tables, card links, images): the time from entering to the
// first painted frame, and the time per frame while scrolling through the whole of it, both with
// the rich message bodies the rows host (layout, widget placement and paint, measured in-process).
// The scroll goes from the newest message to the oldest (rows never seen: their bodies are built
// and measured once) and back (rows seen before: bodies built again where they were let go), one
// wheel click per frame, each frame repainted through the window's backing store. The figures to
// read are the p95 and worst frame in thread CPU (which a busy machine does not stretch) and wall
// time, against 5 ms of CPU and the 8 ms budget (half a 60 Hz frame), and the live widgets,
// with the application's theme installed as the application installs it.
#include "BenchChatSessionLink.h"
#include "chat/ChatController.h"
#include "chat/ui/ChatMessageListView.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"
#include "startup/ChatServiceWiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace yorb;

namespace {

constexpr int kMessages = 5000;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// One wheel click: three steps of the list's 40 pixels.
constexpr int kWheelStep = 120;

using bench::NoSessionLink;

QString contentOf(int i) {
  switch (i % 6) {
  case 0:
    return QStringLiteral("Short note %1").arg(i);
  case 1:
    return QStringLiteral("Here is the plan for step %1:\n\n```cpp\nint main() {\n  return %1;\n}\n"
                          "```\n\n| key | value |\n|---|---|\n| a | %1 |\n| b | %1 |")
        .arg(i);
  case 2:
    return QStringLiteral("[Approval](yorb://card/exec_approval?d=%7B%22id%22%3A%22x%1%22%7D)")
        .arg(i);
  case 3:
    return QString(QStringLiteral("A longer paragraph that wraps over several lines of the "
                                  "bubble, with **words** and more words. "))
        .repeated(1 + i % 4);
  case 4:
    return QStringLiteral("Screenshot %1\n\n![shot](https://img.invalid/%1.png)").arg(i);
  default:
    return QStringLiteral("- item one of %1\n- item two\n- item three, with `code`").arg(i);
  }
}

struct HistoryFixture {
  core::ServiceRegistry registry;
  im::ImService im{im::ImService::Environment{.neighbours = &startup::wireChatService}};
  std::unique_ptr<chat::ChatController> controller;

  HistoryFixture() {
    for (int i = 0; i < kMessages; ++i) {
      im::MessageModel m;
      m.msgId = QString::number(100000 + i);
      m.sessionId = QStringLiteral("s1");
      m.senderId = i % 3 == 0 ? QStringLiteral("a7") : QStringLiteral("42");
      m.senderType = i % 3 == 0 ? 2 : 1;
      m.msgType = i % 97 == 0 ? 3 : 1;
      m.content = contentOf(i);
      m.status = QStringLiteral("success");
      m.createdAt = 1766300000000 + qint64(i) * 60000;
      im.openMessages().insert(i, m);
    }
    chat::ChatController::Environment env;
    env.registry = &registry;
    env.chatService = &im;
    env.sessions = std::make_shared<NoSessionLink>();
    controller = std::make_unique<chat::ChatController>(std::move(env));
    controller->rebuildMessageView();
  }
};

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void BM_EnterToFirstFrame(benchmark::State& state) {
  HistoryFixture f;
  QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    chat::ChatMessageListView list(*f.controller);
    list.resize(kWidth, kHeight);
    list.show();
    list.scrollToBottom();
    list.viewport()->render(&frame);
    state.PauseTiming();
    list.hide();
    state.ResumeTiming();
  }
  settle();
}

qint64 threadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct FrameStats {
  std::vector<qint64> wall;
  std::vector<qint64> cpu;
  static double p95Ms(std::vector<qint64> ns) {
    if (ns.empty()) return 0;
    std::sort(ns.begin(), ns.end());
    return ns[std::min(ns.size() - 1, ns.size() * 95 / 100)] / 1e6;
  }
  static double worstMs(const std::vector<qint64>& ns) {
    return ns.empty() ? 0 : *std::max_element(ns.begin(), ns.end()) / 1e6;
  }
  void report(benchmark::State& state, const std::string& p) const {
    state.counters[p + "p95_frame_ms"] = p95Ms(wall);
    state.counters[p + "worst_frame_ms"] = worstMs(wall);
    state.counters[p + "cpu_p95_frame_ms"] = p95Ms(cpu);
    state.counters[p + "cpu_worst_frame_ms"] = worstMs(cpu);
    state.counters[p + "frames"] = double(wall.size());
  }
  void add(const FrameStats& other) {
    wall.insert(wall.end(), other.wall.begin(), other.wall.end());
    cpu.insert(cpu.end(), other.cpu.begin(), other.cpu.end());
  }
};

// Counts the frames the viewport really painted.
class PaintCounter : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The whole history, bottom to top (rows never seen: built and measured) and back down (rows
// seen before), one wheel click per frame. A frame is what the event loop does for a click: the
// position moves, the window repaints through its backing store, evicted bodies are deleted.
void BM_WholeHistoryScroll(benchmark::State& state) {
  HistoryFixture f;
  FrameStats up;
  FrameStats down;
  int liveWidgets = 0;
  int paints = 0;
  int frames = 0;
  for (auto _ : state) {
    QWidget window;
    window.resize(kWidth, kHeight);
    auto* list = new chat::ChatMessageListView(*f.controller, &window);
    list->setGeometry(window.rect());
    // As the chat page does over its background colour.
    list->setBackdrop(window.palette().color(QPalette::Window));
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    window.show();
    list->scrollToBottom();
    settle();
    QScrollBar* bar = list->verticalScrollBar();
    auto frame = [&](int value, FrameStats& stats) {
      const qint64 cpuStart = threadCpuNanoseconds();
      QElapsedTimer timer;
      timer.start();
      bar->setValue(value);
      settle();
      stats.wall.push_back(timer.nsecsElapsed());
      stats.cpu.push_back(threadCpuNanoseconds() - cpuStart);
      if (++frames % 64 == 0)
        liveWidgets = std::max(liveWidgets, int(window.findChildren<QWidget*>().size()));
    };
    while (bar->value() > 0)
      frame(std::max(0, bar->value() - kWheelStep), up);
    while (bar->value() < bar->maximum())
      frame(std::min(bar->maximum(), bar->value() + kWheelStep), down);
    paints = counter.paints;
    liveWidgets = std::max(liveWidgets, int(window.findChildren<QWidget*>().size()));
  }
  up.report(state, "up_");
  down.report(state, "down_");
  FrameStats all = up;
  all.add(down);
  all.report(state, "");
  state.counters["live_widgets"] = liveWidgets;
  state.counters["painted_frames"] = paints;
  std::printf("whole history scroll p95: %.2f ms cpu, %.2f ms wall, %d live widgets "
              "(worst %.2f ms cpu, %.2f ms wall; %zu frames, %d painted)\n",
              FrameStats::p95Ms(all.cpu), FrameStats::p95Ms(all.wall), liveWidgets,
              FrameStats::worstMs(all.cpu), FrameStats::worstMs(all.wall), all.wall.size(), paints);
}

} // namespace

BENCHMARK(BM_EnterToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeHistoryScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The palette and style sheet the application runs with: their polish is part of a frame.
  core::installApplicationTheme();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
