// The formula renderer on 1 000 formulas of the kinds agents write in their replies (fractions,
// sums and integrals with limits, roots, matrices, aligned derivations, cases, Greek and text),
// laid out and painted cold (an empty cache each round) and from the cache, against the baseline
// of painting the same sources as plain text with the interface font, so a ratio can be read.
#include "richtext/TexRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

using namespace yorb::richtext;

namespace {

const QStringList& formulas() {
  static const QStringList all = [] {
    const QStringList shapes = {
        QStringLiteral("x_{1,2} = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}"),
        QStringLiteral("\\sum_{i=1}^{n} i^{%1} = \\frac{n(n+1)}{2}"),
        QStringLiteral("\\int_0^{%1} e^{-x^2}\\,dx \\approx \\frac{\\sqrt{\\pi}}{2}"),
        QStringLiteral("\\lim_{n \\to \\infty} \\left(1 + \\frac{1}{n}\\right)^{n} = e"),
        QStringLiteral("A = \\begin{pmatrix} %1 & 2 \\\\ 3 & 4 \\end{pmatrix}"),
        QStringLiteral("\\begin{aligned} f(x) &= (x+%1)^2 \\\\ &= x^2 + 2x + 1 \\end{aligned}"),
        QStringLiteral("|x| = \\begin{cases} x & x \\ge %1 \\\\ -x & \\text{otherwise} "
                       "\\end{cases}"),
        QStringLiteral("P(A \\mid B) = \\frac{P(B \\mid A)\\,P(A)}{P(B)}"),
        QStringLiteral("\\mathbb{E}[X] = \\sum_{k=0}^{%1} k\\,p_k"),
        QStringLiteral("O(n \\log n) \\subseteq O(n^{%1})"),
        QStringLiteral("\\nabla \\cdot \\vec{E} = \\frac{\\rho}{\\varepsilon_0}"),
        QStringLiteral("\\sigma = \\sqrt{\\frac{1}{N} \\sum_{i=1}^{N} (x_i - \\mu)^2}"),
        QStringLiteral("\\binom{n}{k} = \\frac{n!}{k!\\,(n-k)!}, \\quad n = %1"),
        QStringLiteral("\\det \\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix} = ad - bc"),
        QStringLiteral("e^{i\\theta} = \\cos\\theta + i \\sin\\theta"),
        QStringLiteral("\\hat{y} = \\arg\\max_{c} P(c \\mid x_{%1})"),
        QStringLiteral("\\frac{\\partial L}{\\partial w_{%1}} = -\\frac{2}{N} \\sum_i x_i (y_i - "
                       "\\hat{y}_i)"),
        QStringLiteral("a^2 + b^2 = c^{%1}"),
        QStringLiteral("\\text{accuracy} = \\frac{TP + TN}{TP + TN + FP + FN}"),
        QStringLiteral("\\left\\| x \\right\\|_2 = \\sqrt{x_1^2 + \\cdots + x_{%1}^2}"),
    };
    QStringList out;
    for (int i = 0; out.size() < 1000; ++i)
      out.append(shapes[i % shapes.size()].arg(i / shapes.size() + 1));
    return out;
  }();
  return all;
}

ChatMarkdownTextStyle style() {
  ChatMarkdownTextStyle s;
  s.size = 16;
  s.color = QColor(0x22, 0x22, 0x22);
  return s;
}

void layOutAndPaint(benchmark::State& state, bool cold) {
  TexRenderer& renderer = TexRenderer::shared();
  const ChatMarkdownTextStyle s = style();
  QImage image(1200, 200, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    if (cold) renderer.clearCache();
    QPainter p(&image);
    for (const QString& tex : formulas()) {
      const TexLayout layout = renderer.layout(tex, TexMathStyle::display, s);
      if (layout) layout.formula->paint(p, QPointF(0, 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * formulas().size());
}

void BM_FormulasCold(benchmark::State& state) {
  layOutAndPaint(state, true);
}

void BM_FormulasFromCache(benchmark::State& state) {
  layOutAndPaint(state, false);
}

// One long formula of `range(0)` characters (a row of many short terms, as a pasted derivation
// is), laid out cold: the time per character stays flat while the layout is linear, and the
// complexity fit reads N, not N squared.
QString longFormula(int length) {
  QString tex;
  for (int i = 0; tex.size() < length; ++i)
    tex += QStringLiteral("x_{%1}^{2} + ").arg(i % 10);
  tex.truncate(length);
  while (tex.endsWith(u' ') || tex.endsWith(u'+') || tex.endsWith(u'_') || tex.endsWith(u'^') ||
         tex.endsWith(u'{') || tex.count(u'{') != tex.count(u'}'))
    tex.chop(1);
  return tex;
}

void BM_LongFormula(benchmark::State& state) {
  TexRenderer& renderer = TexRenderer::shared();
  const ChatMarkdownTextStyle s = style();
  const QString tex = longFormula(int(state.range(0)));
  for (auto _ : state) {
    renderer.clearCache();
    benchmark::DoNotOptimize(renderer.layout(tex, TexMathStyle::display, s));
  }
  state.SetItemsProcessed(state.iterations() * tex.size());
  state.SetComplexityN(tex.size());
}

// The baseline of the long formulas: their source painted as plain text.
void BM_Baseline_LongFormulaText(benchmark::State& state) {
  QImage image(1200, 200, QImage::Format_ARGB32_Premultiplied);
  const QFont font = style().font();
  const QString tex = longFormula(int(state.range(0)));
  for (auto _ : state) {
    QPainter p(&image);
    p.setFont(font);
    p.drawText(QPointF(0, 20), tex);
  }
  state.SetItemsProcessed(state.iterations() * tex.size());
}

void BM_Baseline_PlainText(benchmark::State& state) {
  QImage image(1200, 200, QImage::Format_ARGB32_Premultiplied);
  const QFont font = style().font();
  for (auto _ : state) {
    QPainter p(&image);
    p.setFont(font);
    for (const QString& tex : formulas())
      p.drawText(QPointF(0, 20), tex);
  }
  state.SetItemsProcessed(state.iterations() * formulas().size());
}

BENCHMARK(BM_FormulasCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongFormula)
    ->RangeMultiplier(2)
    ->Range(500, 8000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_LongFormulaText)->RangeMultiplier(2)->Range(500, 8000);
BENCHMARK(BM_FormulasFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlainText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The renderer keeps 1 024 formulas: the 1 000 of a round fit.
  int failed = 0;
  for (const QString& tex : formulas())
    failed += !TexRenderer::shared().layout(tex, TexMathStyle::display, style());
  if (failed) fprintf(stderr, "%d formulas fell back to their source\n", failed);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
