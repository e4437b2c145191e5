// The formula renderer on display and inline formulas, after the display sources' environment
// rewrite: none may crash, trip a sanitizer or take too long, and a formula that lays out has
// finite extents with its height and depth never negative.
#include "FuzzSupport.h"

#include "richtext/LatexEnvironments.h"
#include "richtext/TexRenderer.h"

#include <QGuiApplication>
#include <QString>

#include <cmath>

namespace yorb::fuzz {

namespace {

using namespace yorb::richtext;

// Glyph metrics need the font machinery of a GUI application; one for the whole run.
void ensureApplication() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_tex_formulas";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

void check(const TexLayout& layout, const QString& tex) {
  if (!layout) {
    if (layout.error.isEmpty()) fail("a rejected formula says why", tex);
    return;
  }
  const TexFormula& f = *layout.formula;
  if (!std::isfinite(f.width()) || !std::isfinite(f.ascent()) || !std::isfinite(f.descent()))
    fail("finite extents", tex);
  if (f.ascent() < 0 || f.descent() < 0) fail("height and depth not negative", tex);
}

} // namespace

void texFormulas(const std::uint8_t* data, std::size_t size) {
  ensureApplication();
  const QString text = inputText(data, size);
  TexRenderer& renderer = TexRenderer::shared();
  // Every input typesets afresh rather than meeting an earlier one in the cache.
  renderer.clearCache();
  ChatMarkdownTextStyle style;
  style.size = 16;
  check(renderer.layout(normalizeLatexEnvironments(text), TexMathStyle::display, style), text);
  check(renderer.layout(text, TexMathStyle::text, style), text);
}

} // namespace yorb::fuzz
