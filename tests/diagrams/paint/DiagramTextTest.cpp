#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidLabelChip.h"
#include "diagrams/paint/DiagramPaintPrimitives.h"
#include "diagrams/paint/DiagramText.h"

#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

DiagramTextStyle dejaVu(double size, int weight = 400) {
  DiagramTextStyle s;
  s.families = {u"DejaVu Sans"_s};
  s.fontSize = size;
  s.weight = weight;
  return s;
}

DiagramTextOptions limited(double width, int lines, const QString& ellipsis) {
  DiagramTextOptions o;
  o.maxWidth = width;
  o.maxLines = lines;
  o.ellipsis = ellipsis;
  return o;
}

// Painted ink of `image`: the horizontal centre of dark pixels and the rows they span.
struct Ink {
  double centreX = -1;
  int top = -1;
  int bottom = -1;
};
Ink inkOf(const QImage& image) {
  Ink ink;
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        sum += x;
        ++count;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
      }
  if (count) ink.centreX = sum / count;
  return ink;
}

QImage paintText(const DiagramTextLayout& text, QPointF at, double box, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  text.paint(&p, at, 0xFF000000, box);
  p.end();
  return image;
}

const QString kLong = u"Hello world this is a long label that wraps somewhere"_s;

// Everything a laid-out text answers, its painted pixels included.
struct Measured {
  double width, natural, widest, height;
  int lines;
  bool truncated;
  QString shown;
  QStringList lineTexts;
  QImage picture;
  bool operator==(const Measured&) const = default;
};
Measured measured(const DiagramTextLayout& t) {
  Measured m{t.width(),
             t.naturalWidth(),
             t.widestLine(),
             t.height(),
             t.lineCount(),
             t.truncated(),
             t.shownText(),
             {},
             {}};
  for (int i = 0; i < t.lineCount(); ++i)
    m.lineTexts << t.lineText(i);
  m.picture = paintText(t, QPointF(4, 4), t.width() + 20, QSize(int(t.width()) + 32, 160));
  return m;
}

} // namespace

class DiagramTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The node label style of a flowchart: 11 px, weight 600, line height 1.2.
  void measuresWithTheFixedFont() {
    const DiagramTextStyle style = dejaVu(11, 600).withLineHeight(1.2);
    DiagramTextOptions wrap200;
    wrap200.maxWidth = 200;
    const DiagramTextLayout a = DiagramText::layout(u"A"_s, style, wrap200);
    QCOMPARE(a.width(), 8.5);
    QCOMPARE(a.height(), 13.2);
    QCOMPARE(a.lineCount(), 1);

    // Shorter than the wrap width: the natural one-line width.
    const DiagramTextLayout hello = DiagramText::layout(u"Hello world"_s, style, wrap200);
    QCOMPARE(hello.width(), 70.3125);
    QCOMPARE(hello.naturalWidth(), 70.3125);

    // Longer: the wrap width, the widest line below it, the height by lines.
    DiagramTextOptions wrap100;
    wrap100.maxWidth = 100;
    const DiagramTextLayout wrapped = DiagramText::layout(kLong, style, wrap100);
    QCOMPARE(wrapped.width(), 100.0);
    QCOMPARE(wrapped.lineCount(), 4);
    QCOMPARE(wrapped.height(), 4 * 13.2);
    QVERIFY(wrapped.widestLine() <= 100);
    QVERIFY(wrapped.naturalWidth() > 300);
    QVERIFY(!wrapped.truncated());

    // Without a line height, the font's own (ascent + descent).
    QCOMPARE(DiagramText::layout(u"A"_s, dejaVu(13)).height(), 15.125);
    // An empty text is one empty line.
    const DiagramTextLayout empty = DiagramText::layout(QString(), style);
    QCOMPARE(empty.width(), 0.0);
    QCOMPARE(empty.height(), 13.2);
  }

  void hardBreaksAndWeightsAndFractionalSizes() {
    const DiagramTextLayout lines = DiagramText::layout(u"Hello\nworld, again"_s, dejaVu(12));
    QCOMPARE(lines.lineCount(), 2);
    QCOMPARE(lines.width(), DiagramText::layout(u"world, again"_s, dejaVu(12)).width());

    const double regular = DiagramText::layout(u"Weight"_s, dejaVu(12, 400)).width();
    const double bold = DiagramText::layout(u"Weight"_s, dejaVu(12, 700)).width();
    QVERIFY(bold > regular);

    const double w12 = DiagramText::layout(u"Fraction"_s, dejaVu(12)).width();
    const double w125 = DiagramText::layout(u"Fraction"_s, dejaVu(12.5)).width();
    const double w13 = DiagramText::layout(u"Fraction"_s, dejaVu(13)).width();
    QVERIFY(w12 < w125 && w125 < w13);
    QCOMPARE(DiagramText::layout(u"a\nb"_s, dejaVu(12.5).withLineHeight(1.2)).height(), 30.0);
  }

  // A text measured again at other wrap widths, line limits and alignments (as a node is measured
  // and then wrapped to its box) answers exactly as when it is measured first, from nothing:
  // ligature pairs, marks, right-to-left and CJK text, hard breaks and fractional sizes included.
  void measuresAgainAsWhenFirstMeasured() {
    const QStringList texts = {u"Validate the signed request body of the upload 12"_s,
                               u"office affluent fjord fl ffi"_s,
                               u"Ca\u0301fe\u0301 na\u0308ive"_s,
                               u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 world"_s,
                               u"\u6D41\u7A0B\u56FE\u7684\u8282\u70B9\u6807\u7B7E\u5F88\u957F"_s,
                               u"Hello\nworld, again\r\nthird line here"_s,
                               u"yes"_s,
                               QString()};
    const QList<DiagramTextStyle> styles = {dejaVu(11, 600).withLineHeight(1.2), dejaVu(12.5),
                                            dejaVu(14, 700)};
    struct Shape {
      double width;
      int lines;
      DiagramTextAlign align;
    };
    const QList<Shape> shapes = {
        {qInf(), 0, DiagramTextAlign::center}, {200, 0, DiagramTextAlign::center},
        {208, 0, DiagramTextAlign::center},    {90, 0, DiagramTextAlign::center},
        {90, 0, DiagramTextAlign::start},      {30, 0, DiagramTextAlign::center},
        {90, 2, DiagramTextAlign::center},     {qInf(), 1, DiagramTextAlign::center},
        {1000, 1, DiagramTextAlign::center},   {1000, 0, DiagramTextAlign::center}};
    for (const DiagramTextStyle& style : styles)
      for (const QString& text : texts) {
        // Its own natural width, and just below it, as wrap widths too.
        DiagramText::clearCache();
        const double natural = DiagramText::layout(text, style).naturalWidth();
        QList<Shape> all = shapes;
        all.push_back({natural, 0, DiagramTextAlign::center});
        all.push_back({natural - 0.25, 0, DiagramTextAlign::center});
        QList<Measured> first;
        QList<DiagramTextLayout> cold;
        for (const Shape& shape : all) {
          DiagramText::clearCache();
          DiagramTextOptions o = limited(shape.width, shape.lines, u"…"_s);
          o.align = shape.align;
          cold.push_back(DiagramText::layout(text, style, o));
          first.push_back(measured(cold.back()));
        }
        // A layout that says another wrap width lays out alike does.
        for (qsizetype i = 0; i < all.size(); ++i)
          for (qsizetype j = 0; j < all.size(); ++j)
            if (all[i].lines == all[j].lines && all[i].align == all[j].align &&
                cold[i].laysOutAlikeAt(all[j].width))
              QVERIFY2(first[i] == first[j], qPrintable(text));
        // Every order of one pass through the shapes, forwards and backwards, on a warm cache.
        for (const bool backwards : {false, true}) {
          DiagramText::clearCache();
          for (qsizetype k = 0; k < all.size(); ++k) {
            const qsizetype i = backwards ? all.size() - 1 - k : k;
            DiagramTextOptions o = limited(all[i].width, all[i].lines, u"…"_s);
            o.align = all[i].align;
            const Measured again = measured(DiagramText::layout(text, style, o));
            if (!(again == first[i]))
              QFAIL(qPrintable(u"\"%1\" at width %2, %3 lines, %4 differs"_s.arg(text)
                                   .arg(all[i].width)
                                   .arg(all[i].lines)
                                   .arg(backwards ? u"backwards"_s : u"forwards"_s)));
          }
        }
      }
  }

  // A label laid out at one width and then again in the box sized around it answers at both
  // widths as laying it out afresh at each does, whether or not the first is cached already.
  void refitsAsWhenLaidOutAtEachWidth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("grow"); // the refitted width less the first layout's width
    const QString longLabel = u"Validate the signed request body of the upload 12"_s;
    const QString hard = u"Hello\nworld, again\r\nthird line here"_s;
    const QString arabic = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 world"_s;
    QTest::newRow("wraps, wider box") << longLabel << 200.0 << 0 << 8.0;
    QTest::newRow("wraps, much wider box") << longLabel << 120.0 << 0 << 150.0;
    QTest::newRow("wraps, narrower box") << longLabel << 200.0 << 0 << -60.0;
    QTest::newRow("wraps, same box") << longLabel << 200.0 << 0 << 0.0;
    QTest::newRow("fits, narrower box") << u"Retry 9"_s << 200.0 << 0 << -20.0;
    QTest::newRow("fits, wider box") << u"Retry 9"_s << 200.0 << 0 << 10.0;
    QTest::newRow("hard breaks, narrower box") << hard << 200.0 << 0 << -40.0;
    QTest::newRow("right to left, narrower box") << arabic << 200.0 << 0 << -50.0;
    QTest::newRow("cut to two lines, wider box") << kLong << 90.0 << 2 << 30.0;
    QTest::newRow("empty") << QString() << 200.0 << 0 << 8.0;
  }

  void refitsAsWhenLaidOutAtEachWidth() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    QFETCH(double, grow);
    const DiagramTextStyle style = dejaVu(11, 600).withLineHeight(1.2);
    DiagramTextOptions first = limited(width, lines, u"…"_s);
    first.align = DiagramTextAlign::center;
    DiagramText::clearCache();
    const DiagramTextLayout alone = DiagramText::layout(text, style, first);
    DiagramTextOptions second = first;
    second.maxWidth = alone.width() + grow;
    DiagramText::clearCache();
    const Measured expected = measured(DiagramText::layout(text, style, second));
    for (const bool warm : {false, true}) {
      DiagramText::clearCache();
      if (warm) DiagramText::layout(text, style, first);
      QSizeF seen;
      const DiagramText::Refitted refitted =
          DiagramText::layoutRefitted(text, style, first, [&](QSizeF size) {
            seen = size;
            return size.width() + grow;
          });
      QCOMPARE(seen, alone.size());
      QCOMPARE(refitted.first, alone.size());
      QVERIFY2(measured(refitted.layout) == expected, warm ? "warm" : "cold");
      // What the cache holds afterwards answers alike at both widths.
      QVERIFY(measured(DiagramText::layout(text, style, second)) == expected);
      QVERIFY(measured(DiagramText::layout(text, style, first)) == measured(alone));
    }
  }

  void lineLimitsCutWithTheEllipsis_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("ellipsis");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three lines, dots") << kLong << 100.0 << 3 << u"..."_s
                                       << u"Hello world this is a long label that wraps so..."_s;
    QTest::newRow("one line, ellipsis character") << kLong << 60.0 << 1 << u"…"_s << u"Hello w…"_s;
    QTest::newRow("fits: unchanged") << u"Short"_s << 100.0 << 1 << u"…"_s << u"Short"_s;
    QTest::newRow("hard lines, no width") << u"a\nb\nc"_s << qInf() << 2 << u"…"_s << u"a\nb…"_s;
  }
  void lineLimitsCutWithTheEllipsis() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    QFETCH(QString, ellipsis);
    QFETCH(QString, shown);
    const DiagramTextLayout t = DiagramText::layout(text, dejaVu(11, 600).withLineHeight(1.2),
                                                    limited(width, lines, ellipsis));
    QCOMPARE(t.shownText(), shown);
    QVERIFY(t.lineCount() <= lines);
    QVERIFY(t.widestLine() <= width);
    QCOMPARE(t.truncated(), shown != text);
  }

  // Painted glyphs have the style's pixel size whatever the screen's dots per inch, and lines are
  // aligned inside the box they are painted in.
  void paintsAtThePixelSizeAndAligns() {
    const DiagramTextLayout h = DiagramText::layout(u"H"_s, dejaVu(100));
    const Ink ink = inkOf(paintText(h, QPointF(10, 10), -1, QSize(200, 200)));
    QVERIFY2(qAbs(ink.bottom - ink.top + 1 - 73) <= 1, "DejaVu's capital is 0.729 em tall");

    const DiagramTextLayout bar = DiagramText::layout(u"I"_s, dejaVu(20));
    struct Case {
      DiagramTextAlign align;
      Qt::LayoutDirection direction;
      double expected; // ink centre within a 200-wide box at x = 0
    };
    const double half = bar.width() / 2;
    for (const Case& c : {Case{DiagramTextAlign::center, Qt::LeftToRight, 100},
                          Case{DiagramTextAlign::right, Qt::LeftToRight, 200 - half},
                          Case{DiagramTextAlign::start, Qt::LeftToRight, half},
                          Case{DiagramTextAlign::start, Qt::RightToLeft, 200 - half},
                          Case{DiagramTextAlign::end, Qt::RightToLeft, half}}) {
      DiagramTextOptions o;
      o.align = c.align;
      o.direction = c.direction;
      const DiagramTextLayout t = DiagramText::layout(u"I"_s, dejaVu(20), o);
      const Ink i = inkOf(paintText(t, QPointF(0, 0), 200, QSize(200, 40)));
      QVERIFY2(qAbs(i.centreX - c.expected) < 2.5, qPrintable(QString::number(i.centreX)));
    }
  }

  // Each label is laid out in its own base direction, whatever the diagram's: the same label
  // paints alike under both, except one of neutral characters only, which takes the diagram's.
  void labelsKeepTheirOwnDirection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("followsDiagram");
    QTest::newRow("Latin with a question mark") << u"Valid?"_s << false;
    QTest::newRow("Arabic with a question mark") << u"\u0646\u0639\u0645\u061F"_s << false;
    QTest::newRow("Latin first, Arabic after") << u"Valid? \u0646\u0639\u0645"_s << false;
    QTest::newRow("digits and punctuation only") << u"(1) ?!"_s << true;
  }
  void labelsKeepTheirOwnDirection() {
    QFETCH(QString, text);
    QFETCH(bool, followsDiagram);
    const auto drawn = [&](Qt::LayoutDirection direction) {
      DiagramTextOptions o;
      o.align = DiagramTextAlign::left;
      o.direction = direction;
      return paintText(DiagramText::layout(text, dejaVu(20), o), QPointF(4, 4), 200,
                       QSize(220, 40));
    };
    const QImage ltr = drawn(Qt::LeftToRight);
    const QImage rtl = drawn(Qt::RightToLeft);
    QCOMPARE(ltr == rtl, !followsDiagram);
  }

  void chipFontSizes_data() {
    QTest::addColumn<std::optional<double>>("styleSize");
    QTest::addColumn<double>("chipSize");
    QTest::newRow("unset") << std::optional<double>() << 11.0;
    QTest::newRow("10 stays at the floor") << std::optional<double>(10.0) << 10.0;
    QTest::newRow("12") << std::optional<double>(12.0) << 11.0;
    QTest::newRow("14.5") << std::optional<double>(14.5) << 13.5;
  }
  void chipFontSizes() {
    QFETCH(std::optional<double>, styleSize);
    QFETCH(double, chipSize);
    ChatMermaidLabelChip chip;
    chip.style = dejaVu(12, 600);
    chip.style.fontSize = styleSize;
    QCOMPARE(chip.chipStyle().fontSize.value(), chipSize);
    QCOMPARE(chip.chipStyle().weight, 600);
  }

  void chipWidths() {
    ChatMermaidLabelChip chip;
    chip.text = u"yes"_s;
    chip.style = dejaVu(12, 600);
    chip.horizontalPadding = 4;
    const double text = DiagramText::layout(u"yes"_s, chip.chipStyle()).width();
    const double line = DiagramText::layout(u"yes"_s, chip.chipStyle()).height();
    // Natural: the text inside the padding and the 1-wide border on each side.
    QCOMPARE(chip.size(), QSizeF(text + 10, line + 6));

    chip.minWidth = chip.maxWidth = 60.0;
    QCOMPARE(chip.size(), QSizeF(60, line + 6));
    chip.text = kLong;
    const QSizeF wrapped = chip.size();
    QCOMPARE(wrapped.width(), 60.0);
    QVERIFY(wrapped.height() > 3 * line);

    chip.minWidth.reset();
    chip.maxWidth = 80.0;
    chip.text = u"yes"_s;
    QCOMPARE(chip.size().width(), text + 10);
  }

  void dashesRunAlongTheWholePath() {
    // 8 on in 14 along (0,0) → (5,0) → (5,30): the first dash turns the corner.
    const QPainterPath path = dashPath(QPolygonF{{0, 0}, {5, 0}, {5, 30}}, 8, 14);
    QList<QPolygonF> dashes = path.toSubpathPolygons();
    QCOMPARE(dashes.size(), 3);
    QCOMPARE(dashes[0], QPolygonF({{0, 0}, {5, 0}, {5, 3}}));
    QCOMPARE(dashes[1], QPolygonF({{5, 9}, {5, 17}}));
    // The last one is cut at the end: it starts at 28 and the path is 35 long.
    QCOMPARE(dashes[2], QPolygonF({{5, 23}, {5, 30}}));

    QVERIFY(dashPath(QPolygonF{{0, 0}}, 8, 14).isEmpty());
    QVERIFY(dashPath(QPolygonF{{1, 1}, {1, 1}}, 8, 14).isEmpty());
    // A zero-length segment in the middle changes nothing.
    QCOMPARE(dashPath(QPolygonF{{0, 0}, {5, 0}, {5, 0}, {5, 30}}, 8, 14).toSubpathPolygons(),
             dashes);
  }

  void pillsClampTheirRadius() {
    const QPainterPath pill = pillPath(QRectF(0, 0, 100, 20));
    QCOMPARE(pill.boundingRect(), QRectF(0, 0, 100, 20));
    QVERIFY(pill.contains(QPointF(10, 10)));    // centre of the left half circle
    QVERIFY(!pill.contains(QPointF(1.5, 1.5))); // outside the rounded corner
    QVERIFY(pillPath(QRectF(0, 0, 100, 20), 4).contains(QPointF(1.5, 1.5)));
  }
};

YORB_TEST(DiagramTextTest)
#include "DiagramTextTest.moc"
