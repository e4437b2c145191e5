// The chat page's message list over a stored conversation of 5 000 mixed messages (short and
// long texts, Markdown with code and tables, card links, images): the time from entering to the
// first painted frame, and the time per frame while scrolling back through it, both with the
// rich message bodies the rows host (layout, widget placement and paint, measured in-process).
// A first pass scrolls over rows never seen (their bodies are built and measured once); a second
// pass goes over the same rows again, which only moves and paints. The figures to read are
// frame_ms, p95_frame_ms and over_8ms against the 8 ms budget (half a 60 Hz frame).
#include "BenchChatSessionLink.h"
#include "chat/ChatController.h"
#include "chat/ui/ChatMessageListView.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "startup/ChatServiceWiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace yorb;

namespace {

constexpr int kMessages = 5000;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kScrollStep = 48;
constexpr int kFrames = 400;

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

struct FrameStats {
  std::vector<qint64> ns;
  void report(benchmark::State& state, const char* prefix) const {
    if (ns.empty()) return;
    std::vector<qint64> sorted = ns;
    std::sort(sorted.begin(), sorted.end());
    qint64 total = 0;
    int over = 0;
    for (qint64 v : ns) {
      total += v;
      if (v > 8000000) ++over;
    }
    const std::string p(prefix);
    state.counters[p + "frame_ms"] = total / double(ns.size()) / 1e6;
    state.counters[p + "p95_frame_ms"] = sorted[sorted.size() * 95 / 100] / 1e6;
    state.counters[p + "worst_frame_ms"] = sorted.back() / 1e6;
    state.counters[p + "over_8ms"] = over;
  }
};

void BM_ScrollBackFrames(benchmark::State& state) {
  HistoryFixture f;
  QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  FrameStats fresh;
  FrameStats again;
  qint64 bodyLayouts = 0;
  for (auto _ : state) {
    chat::ChatMessageListView list(*f.controller);
    list.resize(kWidth, kHeight);
    list.show();
    list.scrollToBottom();
    list.viewport()->render(&frame);
    settle();
    QScrollBar* bar = list.verticalScrollBar();
    const int bottom = bar->value();
    for (FrameStats* stats : {&fresh, &again}) {
      bar->setValue(bottom);
      settle();
      for (int k = 1; k <= kFrames; ++k) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(std::max(0, bottom - k * kScrollStep));
        list.viewport()->render(&frame);
        stats->ns.push_back(timer.nsecsElapsed());
        // What the event loop does between frames (deleting evicted bodies, late measurements).
        settle();
      }
    }
    bodyLayouts = list.bodyLayoutCount();
  }
  fresh.report(state, "new_rows_");
  again.report(state, "");
  state.counters["body_layouts"] = double(bodyLayouts);
}

} // namespace

BENCHMARK(BM_EnterToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScrollBackFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
