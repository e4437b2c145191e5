// The chat list over a full window of 200 mixed messages (short and long texts, Markdown with
// code and tables, card links, notes): the time from building the page's list to its first
// painted frame, and the time per frame while scrolling through it. Baseline: the same frames
// when every row's text is laid out again while painting (what caching the layouts saves). The
// figure to read is frame_ms against the 8 ms budget, and frame_ratio against the baseline.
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
#include <QTextLayout>

#include <benchmark/benchmark.h>

using namespace yorb;

namespace {

constexpr int kWindow = 200;
constexpr int kFrameHeight = 800;
// Pixels the scroll bar moves between measured frames. The baseline has no scroll bar and advances
// by two messages per frame instead.
constexpr int kScrollStep = 48;

using bench::NoSessionLink;

// Picks one of five message shapes from the index, so neighbouring rows differ and each run lays
// out the same texts.
QString contentOf(int i) {
  switch (i % 5) {
  case 0:
    return QStringLiteral("Short note %1").arg(i);
  case 1:
    return QStringLiteral("Here is the plan for step %1:\n\n```cpp\nint main() {\n  return %1;\n}\n"
                          "```\n\n| key | value |\n|---|---|\n| a | %1 |")
        .arg(i);
  case 2:
    // The percent escapes in the link also look like place markers (%7, %22, %3), but arg() fills
    // only the lowest-numbered one, %1. For i = 2 the id becomes x2 and the escapes stay intact; a
    // second arg() call would overwrite some of them.
    return QStringLiteral("[Approval](yorb://card/exec_approval?d=%7B%22id%22%3A%22x%1%22%7D)")
        .arg(i);
  case 3:
    return QString(QStringLiteral("A longer paragraph that wraps over several lines of the "
                                  "bubble, with words and more words. "))
        .repeated(1 + i % 4);
  default:
    return QStringLiteral("图片 ![shot](https://img.example/%1.png) 和中文混排的文字").arg(i);
  }
}

struct ListFixture {
  core::ServiceRegistry registry;
  im::ImService im{im::ImService::Environment{.neighbours = &startup::wireChatService}};
  // Declared last so that it is destroyed first, since its environment holds plain pointers to the
  // registry and the service above.
  std::unique_ptr<chat::ChatController> controller;

  // Fills the open messages directly, one minute apart, but leaves the view unbuilt: a benchmark
  // that shows the list must call rebuildMessageView() itself.
  ListFixture() {
    for (int i = 0; i < kWindow; ++i) {
      im::MessageModel m;
      m.msgId = QString::number(1000 + i);
      m.sessionId = QStringLiteral("s1");
      m.senderId = i % 3 == 0 ? QStringLiteral("a7") : QStringLiteral("42");
      m.senderType = i % 3 == 0 ? 2 : 1;
      m.msgType = i % 37 == 0 ? 3 : 1;
      m.content = contentOf(i);
      m.createdAt = 1766300000000 + qint64(i) * 60000;
      im.openMessages().insert(i, m);
    }
    chat::ChatController::Environment env;
    env.registry = &registry;
    env.chatService = &im;
    env.sessions = std::make_shared<NoSessionLink>();
    controller = std::make_unique<chat::ChatController>(std::move(env));
  }
};

void BM_ChatListFirstFrame(benchmark::State& state) {
  ListFixture f;
  QImage frame(1280, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Inside the timed loop, so building the view counts towards the first frame, as do the list's
    // construction and destruction.
    f.controller->rebuildMessageView();
    chat::ChatMessageListView list(*f.controller);
    list.resize(1280, kFrameHeight);
    list.scrollToBottom();
    QPainter p(&frame);
    list.paintFrame(p);
  }
}

void BM_ChatListScrollFrames(benchmark::State& state) {
  ListFixture f;
  f.controller->rebuildMessageView();
  chat::ChatMessageListView list(*f.controller);
  list.resize(1280, kFrameHeight);
  QImage frame(1280, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = list.verticalScrollBar();
  qint64 frames = 0;
  qint64 worst = 0;
  qint64 total = 0;
  for (auto _ : state) {
    // The maximum is read again at each step, so a range that changes while rows are laid out is
    // followed. With a maximum of 100 the positions are 0, 48 and 96.
    for (int y = 0; y <= bar->maximum(); y += kScrollStep) {
      // The move comes before the timer starts, so work done inside setValue() is left out of
      // frame_ms.
      bar->setValue(y);
      QElapsedTimer timer;
      timer.start();
      QPainter p(&frame);
      list.paintFrame(p);
      // Ending the painter before reading the timer keeps its finishing work inside the measured
      // frame.
      p.end();
      const qint64 ns = timer.nsecsElapsed();
      worst = std::max(worst, ns);
      total += ns;
      ++frames;
    }
  }
  state.counters["frame_ms"] = frames ? total / double(frames) / 1e6 : 0;
  state.counters["worst_frame_ms"] = worst / 1e6;
  // Read once after all passes over the same list, so it is a total and not a figure per frame.
  state.counters["layouts"] = double(list.layoutCount());
}

// The baseline: every visible text laid out again in each frame.
void BM_BaselineLayoutPerFrame(benchmark::State& state) {
  ListFixture f;
  QImage frame(1280, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
  QFont font;
  font.setPixelSize(14);
  qint64 frames = 0;
  qint64 total = 0;
  for (auto _ : state) {
    // Starts at messages 0, 2, 4 and so on up to 192, which makes 97 frames per pass.
    for (int first = 0; first + 8 <= kWindow; first += 2) {
      QElapsedTimer timer;
      timer.start();
      QPainter p(&frame);
      qreal y = 0;
      for (int i = first; i < kWindow && y < kFrameHeight; ++i) {
        QTextLayout layout(f.im.openMessages().at(i).content, font);
        layout.beginLayout();
        qreal h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          // The width must be set before the height is read or the next line is created, because
          // it decides how much text this line takes.
          line.setLineWidth(700);
          line.setPosition(QPointF(0, h));
          h += line.height();
        }
        layout.endLayout();
        layout.draw(&p, QPointF(60, y));
        // Advances by the text height plus a 40 pixel gap; a text 60 pixels high puts the next one
        // 100 lower.
        y += h + 40;
      }
      p.end();
      total += timer.nsecsElapsed();
      ++frames;
    }
  }
  state.counters["frame_ms"] = frames ? total / double(frames) / 1e6 : 0;
}

} // namespace

BENCHMARK(BM_ChatListFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChatListScrollFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineLayoutPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Must run before QApplication is constructed, which is when the platform is chosen. A value
  // already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
