/*
 * Typesets TeX sources through the shared renderer and checks the outcome by geometry: where
 * glyphs and rules lie relative to the baseline, rather than by comparing pictures. Coordinates
 * have y growing downwards from the baseline at 0, so anything above it is negative. Most bounds
 * are written as a fraction times 20, the default font size of the helpers. Further cases cover
 * the rewriting of display environments, the sources that must be rejected, and the reuse of
 * finished layouts.
 */
#include "TestRegistry.h"

#include "richtext/LatexEnvironments.h"
#include "richtext/TexFonts.h"
#include "richtext/TexRenderer.h"

#include <QtTest/QtTest>

#include <algorithm>

using namespace yorb::richtext;
using namespace Qt::StringLiterals;

namespace {

// Sets only size and colour, the two style values that the cache case varies; the other fields
// keep their defaults.
ChatMarkdownTextStyle styleOf(qreal size, QColor color = QColor(0x22, 0x22, 0x22)) {
  ChatMarkdownTextStyle s;
  s.size = size;
  s.color = color;
  return s;
}

// Goes through the shared renderer, so a source already laid out in an earlier case may come from
// its cache. A case that counts typesetting has to clear the cache first.
TexLayout display(const QString& tex, qreal size = 20) {
  return TexRenderer::shared().layout(tex, TexMathStyle::display, styleOf(size));
}

TexLayout inlined(const QString& tex, qreal size = 20) {
  return TexRenderer::shared().layout(tex, TexMathStyle::text, styleOf(size));
}

// The baseline positions of the glyphs of `c` in the main font, left to right.
QList<QPointF> glyphsOf(const TexFormula& formula, char32_t c) {
  // Glyph numbers are local to a font, so the loop compares the font as well; the same number in
  // another font is a different character.
  const quint32 glyph = TexFonts::shared().glyph(TexFont::main, c);
  QList<QPointF> at;
  for (const TexItem& item : formula.box().items)
    if (item.kind == TexItem::Kind::glyph && item.font == TexFont::main && item.glyph == glyph)
      at.append(item.at);
  // Items come in layout order, not reading order. Callers rely on front() and back() being the
  // leftmost and rightmost glyph.
  std::sort(at.begin(), at.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
  return at;
}

} // namespace

class TexRendererTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test skips the remaining functions when this one fails, so missing fonts show up as one
  // failure instead of many misleading ones.
  void initTestCase() { QVERIFY(TexFonts::shared().available()); }

  void normalizesDisplaySources_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("markers and inner blanks") << u"$$ x $$"_s << u"x"_s;
    QTest::newRow("blanks around the markers") << u"  \n$$a+b$$\t "_s << u"a+b"_s;
    // An opening and a closing marker need four dollars between them. Two or three cannot form
    // both and stay as text, while exactly four enclose an empty formula.
    QTest::newRow("two dollars stay") << u"$$"_s << u"$$"_s;
    QTest::newRow("three dollars stay") << u"$$$"_s << u"$$$"_s;
    QTest::newRow("four dollars: empty") << u"$$$$"_s << QString();
    // The display environments here all map to aligned, in \\begin and \\end alike, and a star is
    // dropped with the old name.
    QTest::newRow("align") << u"\\begin{align}a&=b\\\\c&=d\\end{align}"_s
                           << u"\\begin{aligned}a&=b\\\\c&=d\\end{aligned}"_s;
    QTest::newRow("gather*") << u"\\begin{gather*}a\\end{gather*}"_s
                             << u"\\begin{aligned}a\\end{aligned}"_s;
    QTest::newRow("multline") << u"\\begin{multline}a\\end{multline}"_s
                              << u"\\begin{aligned}a\\end{aligned}"_s;
    QTest::newRow("capital letter unchanged")
        << u"\\begin{Align}a\\end{Align}"_s << u"\\begin{Align}a\\end{Align}"_s;
    // Only the environment name changes; the column count {2} remains as text after it.
    QTest::newRow("alignat keeps its count")
        << u"\\begin{alignat}{2}a&b\\end{alignat}"_s << u"\\begin{aligned}{2}a&b\\end{aligned}"_s;
    // The name must match as a whole: replacing just the prefix "align" would turn "aligned" into
    // "aligneded".
    QTest::newRow("aligned itself unchanged")
        << u"\\begin{aligned}a\\end{aligned}"_s << u"\\begin{aligned}a\\end{aligned}"_s;
  }
  void normalizesDisplaySources() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(normalizeLatexEnvironments(text), expected);
  }

  // What agents write lays out; what TeX itself would reject fails, so the source is shown.
  void acceptsAgentTexAndRejectsBrokenTex_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<bool>("typeset");
    QTest::newRow("fraction") << u"\\frac{a+b}{2}"_s << true;
    QTest::newRow("sum with limits") << u"\\sum_{i=1}^{n} i^2 = \\frac{n(n+1)(2n+1)}{6}"_s << true;
    QTest::newRow("matrix") << u"A = \\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}"_s << true;
    QTest::newRow("aligned") << u"\\begin{aligned} f(x) &= x^2 \\\\ &= x \\cdot x \\end{aligned}"_s
                             << true;
    QTest::newRow("cases") << u"|x| = \\begin{cases} x & x \\ge 0 \\\\ -x & \\text{otherwise} "
                              u"\\end{cases}"_s
                           << true;
    QTest::newRow("roots and delimiters")
        << u"\\left( \\sqrt[3]{\\frac{x}{y}} \\right)^{2} + \\sqrt{\\alpha^2+\\beta^2}"_s << true;
    QTest::newRow("integral, limit, accents")
        << u"\\lim_{n\\to\\infty} \\int_0^1 \\hat{x}\\,\\vec{v}\\,dx \\approx \\bar{y}"_s << true;
    QTest::newRow("fonts and binomial")
        << u"\\mathbb{R}^n, \\mathcal{O}(n\\log n), \\binom{n}{k}"_s << true;
    QTest::newRow("chinese text") << u"\\text{速度} = \\frac{\\Delta s}{\\Delta t}"_s << true;
    QTest::newRow("colours and arrows")
        << u"\\color{red} x \\xrightarrow[n]{f} \\textcolor{#00ff00}{y} \\overrightarrow{AB}"_s
        << true;
    QTest::newRow("unknown colour") << u"\\color{notacolour} x"_s << false;
    QTest::newRow("unclosed fraction") << u"\\frac{1}{"_s << false;
    QTest::newRow("missing argument") << u"\\frac{1}"_s << false;
    QTest::newRow("unknown command") << u"\\foo{x}"_s << false;
    QTest::newRow("stray brace") << u"a}"_s << false;
    QTest::newRow("left without right") << u"\\left( x"_s << false;
    QTest::newRow("environment never ends") << u"\\begin{matrix} a & b"_s << false;
    QTest::newRow("mismatched end") << u"\\begin{matrix} a \\end{pmatrix}"_s << false;
    QTest::newRow("unknown environment") << u"\\begin{tikzpicture}\\end{tikzpicture}"_s << false;
    QTest::newRow("double superscript") << u"x^1^2"_s << false;
    QTest::newRow("alignment tab outside an array") << u"a & b"_s << false;
    // The braces balance, so this can fail only by its depth. The next row is likewise plain valid
    // input and fails only by its length.
    QTest::newRow("deep nesting") << QString(500, u'{') + QString(500, u'}') << false;
    QTest::newRow("hostile length") << QString(20000, u'x') << false;
    // Each \\not waits for the symbol after it, so the chain nests without a single brace and a
    // count of open braces would not notice it.
    QTest::newRow("negations without end") << u"\\not"_s.repeated(3000) + u"="_s << false;
    // Puts each root into the index of the next: \\sqrt[{x}]{y}, then \\sqrt[{\\sqrt[{x}]{y}}]{y}.
    // The inner braces are needed, because otherwise the first "]" would close the outer index.
    QString roots = u"x"_s;
    for (int i = 0; i < 300; ++i)
      roots = u"\\sqrt[{"_s + roots + u"}]{y}"_s;
    QTest::newRow("root indices nested deep") << roots << false;
  }
  void acceptsAgentTexAndRejectsBrokenTex() {
    QFETCH(QString, tex);
    QFETCH(bool, typeset);
    const TexLayout layout = display(tex);
    // A layout converts to true only when it holds a formula, which the branch below then
    // dereferences. A failed one must carry an error text instead.
    QCOMPARE(bool(layout), typeset);
    if (typeset) {
      QVERIFY(layout.formula->width() > 0);
      QVERIFY(!layout.formula->box().items.empty());
    } else {
      QVERIFY(!layout.error.isEmpty());
    }
  }

  // A letter stands on the baseline; a fraction puts its numerator above it and its denominator
  // below, with the bar on the maths axis.
  void boxesSitOnTheBaseline() {
    const TexLayout x = inlined(u"x"_s, 20);
    QVERIFY(x);
    // At size 20 the letter must rise between 6 and 12 units above the baseline and reach less
    // than 1 below it.
    QVERIFY(x.formula->ascent() > 0.3 * 20 && x.formula->ascent() < 0.6 * 20);
    QVERIFY(x.formula->descent() < 0.05 * 20);

    const TexLayout frac = display(u"\\frac{1}{2}"_s, 20);
    QVERIFY(frac);
    const QList<QPointF> one = glyphsOf(*frac.formula, '1');
    const QList<QPointF> two = glyphsOf(*frac.formula, '2');
    QCOMPARE(one.size(), 1);
    QCOMPARE(two.size(), 1);
    QVERIFY(one.front().y() < -0.5 * 20);
    QVERIFY(two.front().y() > 0.5 * 20);
    // The two digits are equally wide, so centring both over the same bar gives them the same left
    // edge.
    QCOMPARE(one.front().x(), two.front().x());
    const auto rule =
        std::find_if(frac.formula->box().items.begin(), frac.formula->box().items.end(),
                     [](const TexItem& item) { return item.kind == TexItem::Kind::rule; });
    QVERIFY(rule != frac.formula->box().items.end());
    // The rule's position is its top edge, so half its height leads to its middle. That must lie 5
    // units above the baseline, at y = -5, give or take 0.5.
    QVERIFY(std::abs(rule->at.y() + rule->extent.height() / 2 + 0.25 * 20) < 0.5);
  }

  // In display style a sum takes its limits above and below; inline they go beside it.
  void limitsStackOnlyInDisplayStyle() {
    const TexLayout shown = display(u"\\sum_{i=1}^{n} x"_s);
    const TexLayout inline_ = inlined(u"\\sum_{i=1}^{n} x"_s);
    QVERIFY(shown && inline_);
    // Stacked limits make the formula taller but narrower; beside the operator they add to its
    // width instead.
    QVERIFY(shown.formula->size().height() > 1.5 * inline_.formula->size().height());
    QVERIFY(shown.formula->width() < inline_.formula->width());
    // The digit 1 occurs only in the lower limit, so its position tells where that limit went.
    const QList<QPointF> one = glyphsOf(*shown.formula, '1');
    QCOMPARE(one.size(), 1);
    QVERIFY(one.front().y() > 0.8 * 20); // below the operator
  }

  // A brace under or over its formula, drawn from the brace font's corners and bars as wide as
  // the formula, with the script that follows it under or over the brace, inline as in display.
  void bracesStandUnderAndOverTheirFormula_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<bool>("over");
    QTest::addColumn<bool>("inline_");
    // The formulas use the digit 1 only under or over the brace and 2 only in the script, so
    // glyphsOf can tell the two apart.
    QTest::newRow("underbrace") << u"\\underbrace{1+1+1+1}_{2}"_s << false << false;
    QTest::newRow("overbrace") << u"\\overbrace{1+1+1+1}^{2}"_s << true << false;
    QTest::newRow("underbrace inline") << u"x = \\underbrace{1+1+1+1}_{2}"_s << false << true;
    QTest::newRow("overbrace inline") << u"\\overbrace{1+1+1+1}^{2} + y"_s << true << true;
    // A single digit is about 10 units wide, while four corners of 9 units each need 36. The
    // corners must be squeezed through scaleX, and no room is left for bars.
    QTest::newRow("narrower than its corners") << u"\\underbrace{1}_{2}"_s << false << false;
  }
  void bracesStandUnderAndOverTheirFormula() {
    QFETCH(QString, tex);
    QFETCH(bool, over);
    QFETCH(bool, inline_);
    const TexLayout layout = inline_ ? inlined(tex) : display(tex);
    QVERIFY2(layout, qPrintable(layout.error));
    const QList<QPointF> base = glyphsOf(*layout.formula, '1');
    const QList<QPointF> script = glyphsOf(*layout.formula, '2');
    QVERIFY(!base.isEmpty());
    QCOMPARE(script.size(), 1);
    // The brace: its four corners and, when the formula is wide enough, two bars.
    QRectF brace;
    int corners = 0;
    for (const TexItem& item : layout.formula->box().items) {
      QRectF mark;
      // In these formulas only the brace corners use this font, and only the brace bars are rules,
      // so the two kinds together outline the whole brace.
      if (item.kind == TexItem::Kind::glyph && item.font == TexFont::size4) {
        ++corners;
        // A glyph item stores its baseline point, not a box, so an approximate one is built around
        // it: 4 units high, starting 2 above the point, and 9 wide before scaling.
        mark = QRectF(item.at - QPointF(0, 0.1 * 20), QSizeF(0.45 * 20 * item.scaleX, 0.2 * 20));
      } else if (item.kind == TexItem::Kind::rule) {
        mark = QRectF(item.at, item.extent);
      } else {
        continue;
      }
      brace = brace.isNull() ? mark : brace.united(mark);
    }
    QCOMPARE(corners, 4);
    // Positions are left edges, so the right end of the formula is the last 1 plus its width of 10
    // units. A leading "x =" or trailing "+ y" is left out, as the brace must not cover it.
    const qreal left = base.front().x(), right = base.back().x() + 0.5 * 20;
    QVERIFY2(
        std::abs(brace.left() - left) < 0.1 * 20 && std::abs(brace.right() - right) < 0.2 * 20,
        qPrintable(
            u"%1..%2 under %3..%4"_s.arg(brace.left()).arg(brace.right()).arg(left).arg(right)));
    const qreal baseline = base.front().y();
    // Over the formula the order from top to bottom is script, brace, digits; under it the order
    // is reversed. The brace must also clear the digits, hence 12 units above the baseline.
    if (over) {
      QVERIFY(brace.bottom() < baseline - 0.6 * 20);
      QVERIFY(script.front().y() < brace.top());
    } else {
      QVERIFY(brace.top() > baseline);
      QVERIFY(script.front().y() > brace.bottom());
    }
    // Centred on the formula, not beside it.
    QVERIFY(std::abs(script.front().x() + 0.25 * 20 - (left + right) / 2) < 0.3 * 20);
  }

  // The rows of an aligned block line up at their relation signs.
  void alignedRowsLineUpAtTheirRelations() {
    // The parts left and right of the signs differ in width between the rows, so equal x positions
    // can only come from the alignment. Differing y positions show that there really are two rows.
    const TexLayout layout =
        display(u"\\begin{aligned} f(x) &= a \\\\ g &= bcd + 1 \\end{aligned}"_s);
    QVERIFY(layout);
    const QList<QPointF> equals = glyphsOf(*layout.formula, '=');
    QCOMPARE(equals.size(), 2);
    QCOMPARE(equals[0].x(), equals[1].x());
    QVERIFY(equals[0].y() != equals[1].y());
  }

  // Laid-out formulas are kept by source, style, size and colour: asking again typesets nothing.
  void keepsLayoutsBySourceStyleSizeAndColour() {
    TexRenderer& renderer = TexRenderer::shared();
    // Other cases share this renderer, so the cache is emptied first. The counter is read only
    // afterwards and compared as a difference, since it is not assumed to start at zero.
    renderer.clearCache();
    const qint64 before = renderer.typesetCount();
    const TexLayout first = display(u"e^{i\\pi} + 1 = 0"_s);
    const TexLayout again = display(u"e^{i\\pi} + 1 = 0"_s);
    // Compares the pointers: the second request must return the very same formula object, not an
    // equal copy.
    QCOMPARE(first.formula.get(), again.formula.get());
    QCOMPARE(renderer.typesetCount(), before + 1);
    display(u"\\frac{1}{"_s);
    display(u"\\frac{1}{"_s);
    QCOMPARE(renderer.typesetCount(), before + 2); // failures too
    // Each of these three requests differs from the first in one part of the key: style, then
    // size, then colour. Each must be typeset anew, which takes the count from 2 to 5.
    inlined(u"e^{i\\pi} + 1 = 0"_s);
    display(u"e^{i\\pi} + 1 = 0"_s, 24);
    renderer.layout(u"e^{i\\pi} + 1 = 0"_s, TexMathStyle::display, styleOf(20, Qt::red));
    QCOMPARE(renderer.typesetCount(), before + 5);
  }
};

YORB_TEST(TexRendererTest)
#include "TexRendererTest.moc"
