// Fractions, radicals, accents and the delimiters that grow to what they enclose.

#include "richtext/TexTypesetting.h"

namespace yorb::richtext::tex {

// Returns one of three outcomes: a character, 0 for the dot that stands for an empty delimiter, or
// nullopt after fail() has been called. Callers must test the optional itself, since 0 is a valid
// answer.
std::optional<char32_t> Typesetter::delimiterName() {
  skipSpace();
  if (atEnd()) return fail(QStringLiteral("missing delimiter")), std::nullopt;
  if (peek() == u'\\') {
    ++pos_;
    const QString name = readCommandName();
    if (name == u"{" || name == u"lbrace") return char32_t('{');
    if (name == u"}" || name == u"rbrace") return char32_t('}');
    // Bars, the backslash and the up and down arrows are accepted by code, because the symbol
    // table files them as ordinary symbols or relations rather than as opening or closing.
    if (const TexSymbol* symbol = texSymbol(name))
      if (symbol->cls == C::open || symbol->cls == C::close || symbol->code == '|' ||
          symbol->code == 0x2225 || symbol->code == '\\' || symbol->code == 0x2191 ||
          symbol->code == 0x2193 || symbol->code == 0x21D1 || symbol->code == 0x21D3)
        return symbol->code;
    return fail(QStringLiteral("not a delimiter")), std::nullopt;
  }
  const char32_t c = readCodePoint();
  switch (c) {
  case '.':
    return char32_t(0);
  case '(':
  case ')':
  case '[':
  case ']':
  case '|':
  case '/':
    return c;
  case '<':
    return char32_t(0x27E8);
  case '>':
    return char32_t(0x27E9);
  default:
    break;
  }
  return fail(QStringLiteral("not a delimiter")), std::nullopt;
}

// With fixedSize 0 the delimiter grows until it covers `total`. Otherwise `total` is ignored and
// the search starts at that index of `sizes`, taking the first font that has the glyph. Centring
// comes last because stretching changes the height and depth it works from.
TexBox Typesetter::delimiter(char32_t c, qreal total, Style st, int fixedSize) {
  const qreal e = em(st);
  // An empty delimiter draws nothing but still takes up width.
  if (c == 0) {
    TexBox none;
    none.width = kNullDelimiter * e;
    return none;
  }
  static constexpr TexFont sizes[] = {TexFont::main, TexFont::size1, TexFont::size2, TexFont::size3,
                                      TexFont::size4};
  TexBox chosen;
  bool found = false;
  for (int i = fixedSize; i < 5; ++i) {
    const auto g = findGlyph(c, {sizes[i]});
    if (!g) continue;
    chosen = glyphBox(g->first, g->second, st);
    found = true;
    // The fonts run from small to large, so the first tall enough is the smallest that fits; if
    // none is, `chosen` is left holding the last one found.
    if (fixedSize || chosen.height + chosen.depth >= total) break;
  }
  if (!found) chosen = charBox(c, st, FontMode::rm);
  const qreal have = chosen.height + chosen.depth;
  // A glyph of 30 px for a total of 45 gets scaleY 1.5. The box extents must be scaled too, as the
  // item's factor affects only the painting.
  if (!fixedSize && have > 0 && have < total) {
    const qreal scale = total / have;
    for (TexItem& item : chosen.items)
      item.scaleY = scale;
    chosen.height *= scale;
    chosen.depth *= scale;
  }
  return centredOnAxis(chosen, e);
}

// Here u is how far the numerator's baseline is raised and v how far the denominator's is lowered.
// Both start from the style's defaults and only ever grow, until the clearance phi is met.
TexBox Typesetter::fraction(const TexBox& num, const TexBox& den, Style st, bool bar) {
  const qreal e = em(st);
  const qreal axis = kAxis * e;
  const qreal theta = bar ? rule(st) : 0;
  qreal u = (st.display() ? kNum1 : bar ? kNum2 : kNum3) * e;
  qreal v = (st.display() ? kDenom1 : kDenom2) * e;
  if (bar) {
    const qreal phi = st.display() ? 3 * kRule * e : kRule * e;
    // Space between the numerator's lower edge and the bar's upper edge. With u 10, depth 3, axis
    // 4 and theta 1 it is 7 - 4.5 = 2.5; a phi of 3 then raises u by 0.5.
    const qreal above = (u - num.depth) - (axis + theta / 2);
    if (above < phi) u += phi - above;
    const qreal below = (axis - theta / 2) - (den.height - v);
    if (below < phi) v += phi - below;
  } else {
    const qreal phi = (st.display() ? 7 : 3) * kRule * e;
    // Without a bar the parts are measured against each other, and a shortfall is shared: 4 px
    // missing moves each by 2.
    const qreal gap = (u - num.depth) - (den.height - v);
    if (gap < phi) {
      u += (phi - gap) / 2;
      v += (phi - gap) / 2;
    }
  }
  const qreal w = std::max(num.width, den.width);
  // The padding keeps the bar off its neighbours; a stack without a bar gets none.
  const qreal pad = bar ? kNullDelimiter * e : 0;
  TexBox box;
  box.width = w + 2 * pad;
  box.place(num, pad + (w - num.width) / 2, -u);
  box.place(den, pad + (w - den.width) / 2, v);
  if (bar) addRule(box, pad, -(axis + theta / 2), w, theta);
  box.height = std::max(u + num.height, axis + theta / 2);
  box.depth = std::max(v + den.depth, 0.0);
  return box;
}

// Takes the first root sign that covers the body, the clearance psi and the bar, stretches the
// last one found if all are too short, then hangs it from the bar's top edge.
TexBox Typesetter::radical(const TexBox& body, const std::optional<TexBox>& index, Style st) {
  const qreal e = em(st);
  const qreal theta = rule(st);
  const qreal phi = st.display() ? kXHeight * e : kRule * e;
  const qreal psi = theta + phi / 4;
  const qreal need = body.height + body.depth + psi + theta;
  static constexpr TexFont sizes[] = {TexFont::main, TexFont::size1, TexFont::size2, TexFont::size3,
                                      TexFont::size4};
  TexBox sign;
  TexFonts::Metrics metrics;
  for (TexFont font : sizes) {
    const quint32 g = fonts_.glyph(font, 0x221A);
    if (!g) continue;
    sign = glyphBox(font, g, st);
    metrics = fonts_.metrics(font, g);
    if (sign.height + sign.depth >= need) break;
  }
  qreal have = sign.height + sign.depth;
  if (have > 0 && have < need) {
    const qreal scale = need / have;
    for (TexItem& item : sign.items)
      item.scaleY = scale;
    sign.height *= scale;
    sign.depth *= scale;
    have = need;
  }
  // The sign's top stroke meets the bar over the body.
  const qreal top = body.height + psi + theta;
  // With top 20 and a sign height of 15 the baseline lands at -5, which puts the sign's upper edge
  // at -20, level with the bar.
  const qreal signBaseline = -top + sign.height;
  const qreal signRight = std::max(metrics.inkRight * e, sign.width * 0.9);
  TexBox box;
  qreal x = 0;
  if (index) {
    // TeX raises the index by six tenths of the sign's height and depth.
    const qreal mu = e / 18;
    const qreal signDepth = std::max(body.depth, signBaseline + sign.depth);
    // With top 20 and signDepth 5 the index is raised by 0.6 * 25 - 5 = 10.
    const qreal raise = 0.6 * (top + signDepth) - signDepth;
    const qreal indexX = 5 * mu;
    box.place(*index, indexX, -raise);
    box.height = raise + index->height;
    // The sign moves back 10 mu under the index, but not left of 0. At mu 1, an index 8 wide ends
    // at 13 and the sign starts at 3.
    x = std::max(0.0, indexX + index->width - 10 * mu);
  }
  box.place(sign, x, signBaseline);
  // The bar starts half its thickness early so that it overlaps the sign and leaves no seam.
  addRule(box, x + signRight - theta * 0.5, -top, body.width + theta * 0.5 + 0.05 * e, theta);
  box.place(body, x + signRight, 0);
  box.width = x + signRight + body.width + 0.05 * e;
  box.height = std::max(box.height, top + theta * 0.5);
  box.depth = std::max(body.depth, signBaseline + sign.depth);
  return box;
}

// Centres the mark's ink, not its advance, over the base, shifted by half the italic overhang. The
// width stays that of the base, so an accent does not change the spacing around it.
TexBox Typesetter::accent(const TexBox& base, char32_t mark, bool wide, Style st) {
  const qreal e = em(st);
  const auto g = findGlyph(mark, {TexFont::main});
  TexBox glyph = g ? glyphBox(g->first, g->second, st) : charBox(mark, st, FontMode::rm);
  const TexFonts::Metrics m = g ? fonts_.metrics(g->first, g->second) : TexFonts::Metrics{};
  qreal inkLeft = m.inkLeft * e, inkRight = m.inkRight * e;
  // Over a base 40 wide, a mark with 10 of ink is stretched to 36, so scaleX is 3.6. The ink edges
  // are scaled with it, or the centring below would be off.
  if (wide && base.width > (inkRight - inkLeft) * 1.5) {
    const qreal scale = base.width * 0.9 / std::max<qreal>(inkRight - inkLeft, 0.01);
    for (TexItem& item : glyph.items)
      item.scaleX = scale;
    inkLeft *= scale;
    inkRight *= scale;
  }
  // The mark already clears a base of x-height, so only the height beyond that raises it.
  const qreal raise = std::max<qreal>(0, base.height - kXHeight * e);
  const qreal centre = base.width / 2 + base.italic / 2;
  TexBox box;
  box.place(base, 0, 0);
  box.place(glyph, centre - (inkLeft + inkRight) / 2, -raise);
  box.width = base.width;
  box.height = std::max(base.height, raise + glyph.height);
  box.depth = base.depth;
  box.italic = base.italic;
  return box;
}

// Returns nullopt when the name is not handled here, false once an atom has been added, and true
// when parsing has to stop.
std::optional<bool> Typesetter::fractionCommand(const QString& name, Atoms& atoms, Style st) {
  // Fractions, binomials, roots.
  if (name == u"frac" || name == u"dfrac" || name == u"tfrac" || name == u"cfrac" ||
      name == u"binom" || name == u"dbinom" || name == u"tbinom") {
    Style fst = st;
    if (name.startsWith(u'd') || name == u"cfrac") fst = Style{0, st.cramped};
    if (name.startsWith(u't')) fst = Style{1, st.cramped};
    const bool binom = name.endsWith(u"binom");
    std::optional<TexBox> num = argument(fst.num());
    if (!num) return true;
    std::optional<TexBox> den = argument(fst.den());
    if (!den) return true;
    TexBox box = fraction(*num, *den, fst, !binom);
    if (binom) {
      // The parentheses of a binomial depend on the style, not on the contents: at 16 px per em,
      // 38.24 px in display style and 16.16 px otherwise.
      const qreal total = (fst.display() ? 2.39 : 1.01) * em(fst);
      TexBox open = delimiter('(', total, fst);
      TexBox close = delimiter(')', total, fst);
      box = concat({&open, &box, &close});
    }
    atoms.push_back(boxAtom(std::move(box), C::inner, fst));
    return false;
  }
  if (name == u"sqrt") {
    const std::optional<QString> index = readOptional();
    // No index and a failed read both give nullopt, so failed_ tells them apart.
    if (failed_) return true;
    std::optional<TexBox> body = argument(st.crampedStyle());
    if (!body) return true;
    std::optional<TexBox> indexBox;
    if (index) {
      // The index is a string of its own, so a nested typesetter lays it out, sized from px_
      // rather than from the current style; its error is handed on to this one.
      Typesetter inner(*index, px_ * Style{3, false}.scale(), textFont_, depth_ + 1);
      indexBox = inner.run(false);
      if (!indexBox) return fail(inner.error()), true;
    }
    atoms.push_back(boxAtom(radical(*body, indexBox, st), C::ord, st));
    return false;
  }
  return std::nullopt;
}

} // namespace yorb::richtext::tex
