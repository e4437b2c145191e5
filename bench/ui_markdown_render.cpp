// 500 mixed chat messages (paragraphs with inline styles and links, headings, lists, quotes, code
// in several languages) shown by the native Markdown view: built, laid out and painted at one
// width, then laid out again at a second width, as a list does when the window is resized. The
// baseline is the toolkit's own Markdown reader (QTextDocument::setMarkdown) laying out and
// painting the same texts: compare build_lay_paint_ms and relayout_ms of the two.
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace yorb::richtext;

namespace {

// At 500 messages the kinds come out nearly even: 500 = 83 * 6 + 2, so the paragraph and heading
// kinds appear 84 times and the other four 83 times.
constexpr int kMessages = 500;
constexpr int kFirstWidth = 520;
constexpr int kSecondWidth = 360;

QString messageText(int i) {
  // The message number goes into every text, so no two are equal; arg() fills each %1 of a
  // literal, so a number used twice in one message is the same number.
  switch (i % 6) {
  case 0:
    return QStringLiteral(
               "Message %1: **bold**, *italic*, `code` and a [link](https://example.com/%1)"
               " in one paragraph that is long enough to wrap over a few lines at a "
               "narrow width.")
        .arg(i);
  case 1:
    return QStringLiteral(
               "## Heading %1\n\nA short paragraph under it.\n\n- one\n- two\n  - nested")
        .arg(i);
  case 2:
    return QStringLiteral("```python\ndef f%1(x):\n    # comment\n    return x * %1 + 'a'\n```")
        .arg(i);
  case 3:
    return QStringLiteral("> A quoted line %1\n> and another one\n\n1. first\n2. second\n3. third")
        .arg(i);
  case 4:
    return QStringLiteral("```js\nconst v%1 = [1, 2, 3].map(n => n * 2); // doubled\n```\n\nDone.")
        .arg(i);
  default:
    return QStringLiteral("中文消息 %1：包含**粗体**和链接 https://example.cn/%1 以及更多文字，"
                          "足够在窄宽度下换行。")
        .arg(i);
  }
}

std::vector<ChatMarkdownPreparedPtr> preparedTexts() {
  // The pipeline is static, so both benchmarks prepare their texts through the same one; its
  // callback ignores what it is told, because only the value returned by prepare() is used.
  static ChatMarkdownPipeline pipeline([](const QString&, const ChatMarkdownPrepared&) {});
  std::vector<ChatMarkdownPreparedPtr> out;
  for (int i = 0; i < kMessages; ++i)
    out.push_back(pipeline.prepare(messageText(i)));
  return out;
}

// The height for the width has to be known before the resize, and the resize has to come before
// render(), which draws the widget at its current size. With a 900-pixel target a view 900 high is
// painted and one 901 high is not. The target is not cleared between messages, since only the time
// counts.
void layAndPaint(QWidget& view, int width, QImage& target) {
  const int height = view.heightForWidth(width);
  view.resize(width, height);
  if (target.height() < height) return; // taller than the target: measured only
  view.render(&target);
}

void BM_NativeView(benchmark::State& state) {
  // Preparing the texts happens before the loop, so the clock below covers building, laying out
  // and painting the views but not prepare().
  const auto texts = preparedTexts();
  QImage target(kFirstWidth, 900, QImage::Format_ARGB32_Premultiplied);
  qint64 build = 0;
  qint64 relayout = 0;
  for (auto _ : state) {
    // The views are kept until the end of the round because the second pass measures the same
    // objects again. They are destroyed after both readings, so their destruction is in neither
    // counter.
    std::vector<std::unique_ptr<ChatMarkdownView>> views;
    QElapsedTimer timer;
    timer.start();
    for (const auto& p : texts) {
      auto view = std::make_unique<ChatMarkdownView>(ChatMarkdownViewInputs::of(*p));
      layAndPaint(*view, kFirstWidth, target);
      views.push_back(std::move(view));
    }
    build += timer.nsecsElapsed();
    timer.restart();
    qint64 total = 0;
    // Only the height at the new width is asked for, with no resize and no painting, so this
    // figure is layout alone. The sum goes to DoNotOptimize so that the calls cannot be dropped as
    // unused.
    for (auto& view : views)
      total += view->heightForWidth(kSecondWidth);
    benchmark::DoNotOptimize(total);
    relayout += timer.nsecsElapsed();
  }
  // Nanoseconds summed over all rounds become milliseconds per round: 600,000,000 ns over 3 rounds
  // gives 200 ms for the 500 messages.
  const double n = double(state.iterations());
  state.counters["build_lay_paint_ms"] = build / n / 1e6;
  state.counters["relayout_ms"] = relayout / n / 1e6;
}

void BM_ToolkitMarkdownBaseline(benchmark::State& state) {
  const auto texts = preparedTexts();
  QImage target(kFirstWidth, 900, QImage::Format_ARGB32_Premultiplied);
  qint64 build = 0;
  qint64 relayout = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<QTextDocument>> docs;
    QElapsedTimer timer;
    timer.start();
    for (const auto& p : texts) {
      auto doc = std::make_unique<QTextDocument>();
      // The baseline reads the normalized text of the same prepared messages, and its Markdown
      // parsing falls inside the timed part.
      doc->setMarkdown(p->normalizedText());
      doc->setTextWidth(kFirstWidth);
      // The painter lives for one pass of the loop, so it has let go of the target before the next
      // one begins on it; an image takes one active painter at a time.
      QPainter painter(&target);
      doc->drawContents(&painter);
      docs.push_back(std::move(doc));
    }
    build += timer.nsecsElapsed();
    timer.restart();
    qreal total = 0;
    for (auto& doc : docs) {
      doc->setTextWidth(kSecondWidth);
      // Asking for the size gives the height of the finished layout at the second width, the
      // counterpart of heightForWidth() in the native view's second pass.
      total += doc->size().height();
    }
    benchmark::DoNotOptimize(total);
    relayout += timer.nsecsElapsed();
  }
  const double n = double(state.iterations());
  state.counters["build_lay_paint_ms"] = build / n / 1e6;
  state.counters["relayout_ms"] = relayout / n / 1e6;
}

} // namespace

BENCHMARK(BM_NativeView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ToolkitMarkdownBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  // The platform is chosen when QApplication is constructed, so the variable must be set before
  // it. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  yorb::core::installApplicationTheme();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
