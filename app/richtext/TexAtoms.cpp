// Atoms: characters in the formula fonts or the interface font, text, rules, and the lists that
// space and join them.

#include "richtext/TexTypesetting.h"

namespace yorb::richtext::tex {

// Turns characters, text and parsed atoms into boxes measured from a baseline, and joins them into
// rows. A character is looked up in the formula fonts, starting from the face its mode prefers,
// and falls back to the interface font when no glyph is found. hbox settles the atom classes
// before it spaces and places the boxes, while argument feeds it from the parser, moving the
// shared read position and nesting depth. Formula font metrics are scaled by the em size of the
// style, and items take the typesetter's current color when they are made.
TexBox Typesetter::glyphBox(TexFont font, quint32 glyph, Style st) {
  const TexFonts::Metrics m = fonts_.metrics(font, glyph);
  const qreal e = em(st);
  TexBox box;
  box.width = m.advance * e;
  box.height = std::max<qreal>(0, m.height * e);
  box.depth = std::max<qreal>(0, m.depth * e);
  // Ink reaching past the advance: 0.62 against 0.57 at an em of 20 gives 1. Ink that stays inside
  // gives 0, not a negative correction.
  box.italic = std::max<qreal>(0, (m.inkRight - m.advance) * e);
  TexItem item;
  item.font = font;
  item.glyph = glyph;
  item.size = e;
  item.color = color_;
  box.items.push_back(item);
  return box;
}

TexBox Typesetter::textRunBox(const QString& text, Style st) {
  QFont font = textFont_;
  // Qt needs a positive whole pixel size. The item below stores this rounded size, not the em, so
  // it matches the font the width was measured with.
  font.setPixelSize(std::max(1, int(std::lround(em(st)))));
  const QFontMetricsF metrics(font);
  TexBox box;
  box.width = metrics.horizontalAdvance(text);
  // Uses the font's overall ascent and descent rather than the ink, so runs of one size share the
  // same height whatever their letters.
  box.height = metrics.ascent() * 0.8;
  box.depth = metrics.descent() * 0.8;
  TexItem item;
  item.kind = TexItem::Kind::text;
  item.text = text;
  item.size = font.pixelSize();
  item.color = color_;
  box.items.push_back(item);
  return box;
}

// Font order outranks variant order: every variant of the character is tried in one font before
// the next font is considered. Glyph 0 counts as absent.
std::optional<std::pair<TexFont, quint32>>
Typesetter::findGlyph(char32_t c, std::initializer_list<TexFont> fonts) {
  for (TexFont font : fonts)
    for (char32_t v : variantsOf(c))
      if (const quint32 g = fonts_.glyph(font, v)) return std::make_pair(font, g);
  return std::nullopt;
}

// Names only the preferred face; charBox copes when the glyph is not there. Characters outside a
// mode's alphabet mostly drop to the main face, so a comma in fraktur stays upright.
TexFont Typesetter::fontFor(char32_t c, FontMode mode) const {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const bool upper = c >= 'A' && c <= 'Z';
  const bool digit = c >= '0' && c <= '9';
  switch (mode) {
  case FontMode::rm:
    return TexFont::main;
  case FontMode::it:
    return TexFont::mainItalic;
  case FontMode::bf:
    return TexFont::mainBold;
  case FontMode::bb:
    return upper || c == 'k' ? TexFont::ams : letter ? TexFont::mathItalic : TexFont::main;
  case FontMode::cal:
    return upper || digit ? TexFont::caligraphic : letter ? TexFont::mathItalic : TexFont::main;
  case FontMode::frak:
    return letter || digit ? TexFont::fraktur : TexFont::main;
  case FontMode::scr:
    return upper ? TexFont::script : letter ? TexFont::mathItalic : TexFont::main;
  case FontMode::sf:
    return letter || digit ? TexFont::sansSerif : TexFont::main;
  case FontMode::tt:
    return letter || digit ? TexFont::typewriter : TexFont::main;
  case FontMode::boldsymbol:
    return letter || isLowerGreek(c) ? TexFont::mathBoldItalic : TexFont::mainBold;
  case FontMode::normal:
    break;
  }
  if (letter || isLowerGreek(c)) return TexFont::mathItalic;
  return TexFont::main;
}

TexBox Typesetter::charBox(char32_t c, Style st, FontMode mode) {
  const TexFont first = fontFor(c, mode);
  if (auto found =
          findGlyph(c, {first, TexFont::main, TexFont::ams, TexFont::mathItalic, TexFont::size1}))
    return glyphBox(found->first, found->second, st);
  return textRunBox(QString::fromUcs4(&c, 1), st);
}

Atom Typesetter::charAtom(char32_t c, Style st, FontMode mode, C cls) {
  Atom a;
  a.cls = cls;
  a.style = st;
  a.box = charBox(c, st, mode);
  // Lets hbox tell a bare character from a composed box when it decides whether to keep the italic
  // correction.
  a.isChar = true;
  return a;
}

// Handles text arguments with a small command set of its own. Braces are dropped, so \textbf and
// its kin keep their text but do not change the font. Dollar signs and unknown commands fail the
// whole text.
std::optional<TexBox> Typesetter::textBox(const QString& raw, Style st, TexFont font) {
  TexBox box;
  QString missing;
  const qreal e = em(st);
  // The box width doubles as the pen position, so the run is placed before the width grows.
  const auto flush = [&] {
    if (missing.isEmpty()) return;
    const TexBox run = textRunBox(missing, st);
    box.place(run, box.width, 0);
    box.width += run.width;
    box.height = std::max(box.height, run.height);
    box.depth = std::max(box.depth, run.depth);
    missing.clear();
  };
  // Pending fallback characters must go out first, or they would land after the gap instead of
  // before it.
  const auto space = [&](qreal w) {
    flush();
    box.width += w;
  };
  for (qsizetype i = 0; i < raw.size();) {
    QChar c = raw[i];
    if (c == u'{' || c == u'}') {
      ++i;
      continue;
    }
    if (c == u'$') return fail(QStringLiteral("math inside text")), std::nullopt;
    if (c == u'\\') {
      if (i + 1 >= raw.size()) return fail(QStringLiteral("lone backslash")), std::nullopt;
      const QChar next = raw[i + 1];
      if (!isLetter(next)) {
        i += 2;
        if (next == u' ')
          space(0.25 * e);
        else if (next == u',')
          space(3 * e / 18);
        else if (next == u';')
          space(5 * e / 18);
        else if (QStringLiteral("$%&#_{}").contains(next))
          appendTextChar(box, next.unicode(), st, font, missing);
        else
          return fail(QStringLiteral("unknown text command")), std::nullopt;
        continue;
      }
      qsizetype j = i + 1;
      while (j < raw.size() && isLetter(raw[j]))
        ++j;
      const QString name = raw.mid(i + 1, j - i - 1);
      // Spaces after a command name are swallowed, so "\quad x" advances 1 em, not 1.25.
      while (j < raw.size() && raw[j] == u' ')
        ++j;
      i = j;
      if (name == u"quad")
        space(e);
      else if (name == u"qquad")
        space(2 * e);
      else if (name == u"textbf" || name == u"textit" || name == u"textrm" || name == u"text")
        continue; // the argument's braces are dropped above; the text stays
      else
        return fail(QStringLiteral("unknown text command")), std::nullopt;
      continue;
    }
    if (c.isSpace() || c == u'~') {
      space(0.25 * e);
      ++i;
      continue;
    }
    char32_t code = c.unicode();
    // A character stored as a surrogate pair is joined into one code point; the extra step here
    // plus the one below skips both halves.
    if (c.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, raw[i + 1]);
      ++i;
    }
    ++i;
    appendTextChar(box, code, st, font, missing);
  }
  // Text that ends in fallback characters still has them waiting here.
  flush();
  return box;
}

// Once a character is missing from the font, those after it join the same fallback run until a
// space or the end flushes it, even if the font has them. This keeps the order: in "aЖb" with no Ж
// in the font, "Жb" becomes one run.
void Typesetter::appendTextChar(TexBox& box, char32_t code, Style st, TexFont font,
                                QString& missing) {
  const quint32 g = missing.isEmpty() ? fonts_.glyph(font, code) : 0;
  if (!g) {
    missing.append(QString::fromUcs4(&code, 1));
    return;
  }
  const TexBox glyph = glyphBox(font, g, st);
  box.place(glyph, box.width, 0);
  box.width += glyph.width;
  box.height = std::max(box.height, glyph.height);
  box.depth = std::max(box.depth, glyph.depth);
}

void Typesetter::addRule(TexBox& box, qreal x, qreal top, qreal w, qreal h) const {
  box.addRule(x, top, w, h);
  // Relies on the box having just appended the rule as its last item.
  box.items.back().color = color_;
}

// The table is read as left class, then right class. The size of an entry selects 3, 4 or 5 mu at
// 18 mu to the em; a negative entry gives no space in script styles. An entry of -2 at an em of 18
// is 4 in text and 0 in a script.
qreal Typesetter::spaceBetween(C left, C right, Style st) const {
  const int kind = kSpacing[int(left)][int(right)];
  if (kind == 0 || (kind < 0 && st.script())) return 0;
  const int mu = std::abs(kind) == 1 ? 3 : std::abs(kind) == 2 ? 4 : 5;
  return mu * em(st) / 18;
}

// Works in two passes and rewrites classes in the caller's atoms. The first pass must finish
// before spacing starts, because a later atom can still change the class of an earlier one.
TexBox Typesetter::hbox(Atoms& atoms) {
  int prev = -1;
  for (int i = 0; i < int(atoms.size()); ++i) {
    Atom& a = atoms[std::size_t(i)];
    // Explicit spaces are invisible to the class rules: the atoms on either side count as
    // neighbours.
    if (a.space) continue;
    if (a.cls == C::bin) {
      // The start of the list counts as an operator, so the minus in "-x" becomes ordinary and
      // gets no binary spacing.
      const C p = prev < 0 ? C::op : atoms[std::size_t(prev)].cls;
      if (p == C::bin || p == C::op || p == C::rel || p == C::open || p == C::punct) a.cls = C::ord;
    }
    // An operator also needs a right operand: in "(a+)" the plus turns ordinary once the closing
    // bracket is seen. The check after the loop does the same for one at the very end.
    if ((a.cls == C::rel || a.cls == C::close || a.cls == C::punct) && prev >= 0 &&
        atoms[std::size_t(prev)].cls == C::bin)
      atoms[std::size_t(prev)].cls = C::ord;
    prev = i;
  }
  if (prev >= 0 && atoms[std::size_t(prev)].cls == C::bin) atoms[std::size_t(prev)].cls = C::ord;

  TexBox out;
  qreal x = 0;
  prev = -1;
  for (int i = 0; i < int(atoms.size()); ++i) {
    const Atom& a = atoms[std::size_t(i)];
    const TexBox box = finalize(a);
    if (!a.space && prev >= 0) x += spaceBetween(atoms[std::size_t(prev)].cls, a.cls, a.style);
    out.place(box, x, 0);
    x += box.width;
    out.height = std::max(out.height, box.height);
    out.depth = std::max(out.depth, box.depth);
    // Overwritten on each turn, so the row ends with the last atom's value: zero for a bare
    // character, the box's own correction for anything else.
    out.italic = a.isChar && !a.sup && !a.sub ? 0 : box.italic;
    if (!a.space) prev = i;
  }
  out.width = x;
  return out;
}

Atom Typesetter::boxAtom(TexBox box, C cls, Style st) {
  Atom a;
  a.cls = cls;
  a.style = st;
  a.box = std::move(box);
  return a;
}

// The ordinary class is only a filler, since hbox skips space atoms in both the class and spacing
// rules.
Atom Typesetter::spaceAtom(qreal width, Style st) {
  Atom a = boxAtom(TexBox{}, C::ord, st);
  a.box.width = width;
  a.space = true;
  return a;
}

// Takes either a braced group or a single token, so after \frac the input "12" supplies two
// arguments. A closing brace, an ampersand or the end of input counts as a missing argument.
std::optional<TexBox> Typesetter::argument(Style st, FontMode mode) {
  skipSpace();
  if (atEnd() || peek() == u'}' || peek() == u'&')
    return fail(QStringLiteral("missing argument")), std::nullopt;
  if (++depth_ > kMaxDepth) return fail(QStringLiteral("nested too deeply")), std::nullopt;
  Atoms atoms;
  Style inner = st;
  if (peek() == u'{') {
    ++pos_;
    Stop stop = Stop::end;
    atoms = parseList(inner, mode, stop, inBrace);
  } else {
    parseToken(atoms, inner, mode, 0, nullptr);
  }
  // Comes before the failure check so the depth is restored when parsing the argument fails too.
  --depth_;
  if (failed_) return std::nullopt;
  return hbox(atoms);
}

// Sets boxes edge to edge on one baseline with no class spacing, unlike hbox. Pointers are
// followed unchecked, so none may be null.
TexBox Typesetter::concat(std::initializer_list<const TexBox*> boxes) {
  TexBox out;
  for (const TexBox* b : boxes) {
    out.place(*b, out.width, 0);
    out.width += b->width;
    out.height = std::max(out.height, b->height);
    out.depth = std::max(out.depth, b->depth);
  }
  return out;
}

} // namespace yorb::richtext::tex
