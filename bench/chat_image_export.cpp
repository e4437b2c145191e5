// Image editor export: a 4000 x 3000 photo with about 100 annotations (strokes of 40 points,
// arrows, ellipses, rectangles and texts), rendered whole and cropped to 3000 x 2000, against the
// baseline of Qt alone drawing the same picture (or crop) into an image of the output size and
// encoding it as PNG. The ratio printed at the end is the cost of the annotations and the
// editor's own steps over that baseline.
#include "chat/composer/ChatImageEditorPainter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace yorb::chat;

namespace {

const QImage& photo() {
  static const QImage image = [] {
    QImage out(4000, 3000, QImage::Format_RGB32);
    QPainter p(&out);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(0x8E, 0xC5, 0xFC));
    g.setColorAt(1, QColor(0xE0, 0xC3, 0xFC));
    p.fillRect(out.rect(), g);
    // Some texture, so that the PNG encoder has real work as on a photo.
    QRandomGenerator rng(7);
    for (int i = 0; i < 4000; ++i) {
      p.setPen(QColor::fromRgb(rng.generate()));
      p.drawLine(rng.bounded(4000), rng.bounded(3000), rng.bounded(4000), rng.bounded(3000));
    }
    return out;
  }();
  return image;
}

QList<ImageEditorAnnotation> annotations() {
  QList<ImageEditorAnnotation> out;
  QRandomGenerator rng(11);
  const auto point = [&rng] { return QPointF(rng.bounded(4000.0), rng.bounded(3000.0)); };
  for (int i = 0; i < 100; ++i) {
    const QRgb colour = kImageEditorPalette[std::size_t(i) % kImageEditorPalette.size()];
    switch (i % 5) {
    case 0: {
      QList<QPointF> points;
      QPointF at = point();
      for (int k = 0; k < 40; ++k)
        points << (at += QPointF(rng.bounded(40.0) - 20, rng.bounded(40.0) - 20));
      out << StrokeAnnotation{colour, points, 20};
      break;
    }
    case 1:
      out << ArrowAnnotation{colour, point(), point(), 20};
      break;
    case 2:
      out << CircleAnnotation{colour, QRectF(point(), QSizeF(400, 300)), 20};
      break;
    case 3:
      out << RectangleAnnotation{colour, QRectF(point(), QSizeF(500, 250)), 20};
      break;
    default:
      out << TextAnnotation{colour, point(), QStringLiteral("Look here %1").arg(i), 110};
    }
  }
  return out;
}

std::optional<QRectF> cropOf(int64_t arg) {
  if (arg == 0) return std::nullopt;
  return QRectF(500, 500, 3000, 2000);
}

void BM_EditorExport(benchmark::State& state) {
  const QImage& image = photo();
  const QList<ImageEditorAnnotation> list = annotations();
  const std::optional<QRectF> crop = cropOf(state.range(0));
  for (auto _ : state) {
    const RenderedEditorImage out = renderEditedImage(image, crop, list);
    benchmark::DoNotOptimize(out.png.size());
  }
}

// Qt alone: the same source drawn into an image of the output size and encoded as PNG.
void BM_QtScaleAndEncode(benchmark::State& state) {
  const QImage& image = photo();
  const std::optional<QRectF> crop = cropOf(state.range(0));
  const QRectF source = crop.value_or(QRectF(image.rect()));
  for (auto _ : state) {
    QImage out(int(source.width()), int(source.height()), QImage::Format_RGB32);
    {
      QPainter p(&out);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(out.rect()), image, source);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(out);
    benchmark::DoNotOptimize(png.size());
  }
}

BENCHMARK(BM_EditorExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_QtScaleAndEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[keyOf(r.benchmark_name())] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    std::fflush(stdout);
    std::printf("\nexport with ~100 annotations against Qt scaling and PNG-encoding alone:\n");
    for (const char* arg : {"0", "1"}) {
      const auto editor = times_.find(std::string("BM_EditorExport/") + arg);
      const auto qt = times_.find(std::string("BM_QtScaleAndEncode/") + arg);
      if (editor == times_.end() || qt == times_.end() || qt->second <= 0) continue;
      std::printf("%-22s editor %8.1f ms  Qt %8.1f ms  ratio %.2f\n",
                  arg[0] == '0' ? "4000x3000 whole" : "3000x2000 crop", editor->second, qt->second,
                  editor->second / qt->second);
    }
  }

private:
  // "BM_Name/arg/min_time:..." without what follows the argument.
  static std::string keyOf(const std::string& name) {
    const std::size_t first = name.find('/');
    return first == std::string::npos ? name : name.substr(0, name.find('/', first + 1));
  }
  std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
