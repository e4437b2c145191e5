#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidParseCache.h"
#include "diagrams/paint/DiagramPlaceholderScene.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramSceneExport.h"

#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

// A scene that paints nothing of its own.
class BareScene final : public DiagramScene {
public:
  QSizeF size() const override { return {20, 10}; }
  void paint(QPainter*, const DiagramPaintContext&) const override {}
};

class FixedScene final : public DiagramScene {
public:
  explicit FixedScene(QSizeF size) : size_(size) {}
  QSizeF size() const override { return size_; }
  void paint(QPainter* p, const DiagramPaintContext& c) const override {
    p->fillRect(QRectF(QPointF(), size_), QColor::fromRgba(c.backgroundColor));
  }

private:
  QSizeF size_;
};

// A tall scene with a mark 10 pixels high every 1,000 pixels, each a shade darker.
class StripedScene final : public DiagramScene {
public:
  explicit StripedScene(double height) : height_(height) {}
  QSizeF size() const override { return {50, height_}; }
  void paint(QPainter* p, const DiagramPaintContext&) const override {
    for (int i = 0; i * 1000.0 < height_; ++i)
      p->fillRect(QRectF(0, i * 1000.0 + 500, 50, 10), QColor(i % 200, 0, 0));
  }

private:
  double height_;
};

const QString kFlow = u"flowchart TD\nA --> B"_s;

} // namespace

class DiagramSceneTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void parseCacheSharesResults() {
    ChatMermaidParseCache cache(2);
    const ChatMermaidParseResult a = cache.parse(kFlow);
    QVERIFY(a.ok());
    QCOMPARE(cache.parse(kFlow).diagram().get(), a.diagram().get());
    const ChatMermaidParseResult bad = cache.parse(u"not a diagram at all {"_s);
    QVERIFY(!bad.ok());
    QCOMPARE(cache.size(), 2);
    cache.parse(kFlow);               // now the most recent
    cache.parse(u"pie\n\"A\" : 1"_s); // evicts the failure, not the flowchart
    QCOMPARE(cache.size(), 2);
    QCOMPARE(cache.parse(kFlow).diagram().get(), a.diagram().get());
  }

  // A layout is computed once per model, text layout and direction; colours are not inputs.
  void holderRebuildsOnlyForLayoutInputs() {
    ChatMermaidParseCache cache;
    const ChatMermaidParseResult parsed = cache.parse(kFlow);
    DiagramTextStyle style;
    style.families = {u"DejaVu Sans"_s};
    style.fontSize = 13;
    style.color = 0xFF000000;
    DiagramSceneHolder holder;
    const DiagramScenePtr first = holder.scene({parsed.diagram(), style, Qt::LeftToRight});
    QVERIFY(first);
    style.color = 0xFFFFFFFF; // a theme change
    QCOMPARE(holder.scene({parsed.diagram(), style, Qt::LeftToRight}).get(), first.get());
    QCOMPARE(holder.builds(), 1);
    style.fontSize = 14;
    QVERIFY(holder.scene({parsed.diagram(), style, Qt::LeftToRight}).get() != first.get());
    holder.scene({parsed.diagram(), style, Qt::RightToLeft});
    holder.scene({cache.parse(u"pie\n\"A\" : 1"_s).diagram(), style, Qt::RightToLeft});
    QCOMPARE(holder.builds(), 4);
    QVERIFY(!buildDiagramScene({nullptr, style, Qt::LeftToRight}));
  }

  void placeholdersNameTheirViewAndZoomLikeIt_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("zooms");
    QTest::newRow("sankey") << u"sankey-beta\nA,B,5"_s << u"ChatMermaidSankeyView"_s << false;
    QTest::newRow("xy chart") << u"xychart-beta\nbar [1, 2]"_s << u"ChatMermaidXyChartView"_s
                              << false;
  }
  void placeholdersNameTheirViewAndZoomLikeIt() {
    QFETCH(QString, source);
    QFETCH(QString, title);
    QFETCH(bool, zooms);
    const ChatMermaidParseResult r = ChatMermaidParseCache::shared().parse(source);
    QVERIFY2(r.ok(), qPrintable(r.error().value_or(QString())));
    // Every kind has its view now; the placeholder stays the dispatch's fallback.
    const DiagramScenePtr scene = std::make_shared<DiagramPlaceholderScene>(
        r.diagram()->kind(), DiagramTextStyle{}, Qt::LeftToRight);
    const auto* placeholder = dynamic_cast<const DiagramPlaceholderScene*>(scene.get());
    QVERIFY(placeholder);
    QCOMPARE(placeholder->title(), title);
    QCOMPARE(scene->size(), QSizeF(360, 160));
    QCOMPARE(scene->zoomSpec().has_value(), zooms);
    // Painting on a light and a dark background draws something either way.
    for (quint32 bg : {0xFFFFFFFFu, 0xFF111827u}) {
      const QImage image = renderDiagramScene(*scene, {bg, std::nullopt, {}}, 1.0);
      QCOMPARE(image.size(), QSize(360, 160));
      QVERIFY(image.pixelColor(180, 80).alpha() > 0);
    }
  }

  void exportRendersTheWholeScene() {
    const FixedScene scene(QSizeF(100.5, 40));
    const QImage image = renderDiagramScene(scene, {0xFFFF0000, std::nullopt, {}}, 3.0);
    QCOMPARE(image.size(), QSize(302, 120));
    QCOMPARE(image.devicePixelRatio(), 3.0);
    QCOMPARE(image.pixel(10, 10), 0xFFFF0000u);
    const auto png = renderDiagramScenePng(scene, {0xFFFF0000, std::nullopt, {}}, 1.0);
    QVERIFY(png && png->startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(*png).size(), QSize(101, 40));
    // The export carries the block's background: a transparent one loses dark lines in a dark
    // viewer.
    QCOMPARE(renderDiagramScene(BareScene(), {0xFF111827, std::nullopt, {}}, 1.0).pixel(5, 5),
             0xFF111827u);
  }

  // A scene past the old 8192-pixel limit exports at a ratio within the pixel and side limits;
  // one that would need a ratio too small to read is refused.
  void exportRatioFitsTheLimits_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("ratio");
    QTest::newRow("small: as asked") << QSizeF(300, 200) << 3.0 << 3.0;
    QTest::newRow("8192 square at 1") << QSizeF(8192, 8192) << 1.0 << 1.0;
    QTest::newRow("a square past 8192: by pixels") << QSizeF(16384, 16384) << 1.0 << 0.5;
    QTest::newRow("tall and narrow: as asked") << QSizeF(400, 60000) << 1.0 << 1.0;
    QTest::newRow("longer than the side limit") << QSizeF(300, 131072) << 1.0 << 0.5;
    QTest::newRow("unreadably long") << QSizeF(300, 400000) << 1.0 << 0.0;
    QTest::newRow("empty") << QSizeF(0, 300) << 1.0 << 0.0;
  }
  void exportRatioFitsTheLimits() {
    QFETCH(QSizeF, size);
    QFETCH(double, requested);
    QFETCH(double, ratio);
    QCOMPARE(diagramExportRatio(size, requested), ratio);
  }

  void exportRefusesWhatItCannotHold() {
    QVERIFY(!renderDiagramScenePng(FixedScene(QSizeF(400000, 300)), {}, 1.0));
    QVERIFY(renderDiagramScene(FixedScene(QSizeF(0, 300)), {}, 1.0).isNull());
    QVERIFY(renderDiagramScene(FixedScene(QSizeF(8192, 10)), {}, 1.0).width() == 8192);
  }

  // A scene far taller than the painter's coordinates reach is painted whole, band by band:
  // every mark lands where it belongs, down to the last.
  void tallSceneIsPaintedToItsEnd() {
    const StripedScene scene(40000);
    const QImage image = renderDiagramScene(scene, {0xFFFFFFFF, std::nullopt, {}}, 1.0);
    QCOMPARE(image.size(), QSize(50, 40000));
    for (int i = 0; i < 40; ++i) {
      QCOMPARE(image.pixelColor(25, i * 1000 + 505), QColor(i, 0, 0));
      QCOMPARE(image.pixelColor(25, i * 1000 + 495), QColor(Qt::white));
    }
  }
};

YORB_TEST(DiagramSceneTest)
#include "DiagramSceneTest.moc"
