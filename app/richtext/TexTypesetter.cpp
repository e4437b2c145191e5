#include "richtext/TexTypesetter.h"

#include "richtext/TexBraces.h"
#include "richtext/TexFonts.h"
#include "richtext/TexSymbols.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace yorb::richtext {

namespace {

using C = TexClass;

// Limits that keep a hostile formula from exhausting the stack or the interface thread.
constexpr qsizetype kMaxLength = 8000;
constexpr int kMaxDepth = 40;

// TeX's font parameters for the KaTeX fonts, in ems.
constexpr qreal kAxis = 0.25;
constexpr qreal kRule = 0.04;
constexpr qreal kXHeight = 0.431;
constexpr qreal kNum1 = 0.677, kNum2 = 0.394, kNum3 = 0.444;
constexpr qreal kDenom1 = 0.686, kDenom2 = 0.345;
constexpr qreal kSup1 = 0.413, kSup2 = 0.363, kSup3 = 0.289;
constexpr qreal kSub1 = 0.15, kSub2 = 0.247;
constexpr qreal kSupDrop = 0.386, kSubDrop = 0.05;
constexpr qreal kBigOp1 = 0.111, kBigOp2 = 0.166, kBigOp3 = 0.2, kBigOp4 = 0.6, kBigOp5 = 0.1;
constexpr qreal kNullDelimiter = 0.12, kScriptSpace = 0.05;
constexpr qreal kDelimiterShortfall = 0.5, kDelimiterFactor = 0.901;
constexpr qreal kBaselineSkip = 1.2, kJot = 0.3;
// Rules thinner than a pixel fade out on screen.
constexpr qreal kMinRule = 1.0;

// Display, text, script, scriptscript; cramped styles raise superscripts less.
struct Style {
  int level = 1;
  bool cramped = false;

  qreal scale() const { return level <= 1 ? 1.0 : level == 2 ? 0.7 : 0.5; }
  bool display() const { return level == 0; }
  bool script() const { return level >= 2; }
  Style sup() const { return {level <= 1 ? 2 : 3, cramped}; }
  Style sub() const { return {level <= 1 ? 2 : 3, true}; }
  Style num() const { return {level == 0 ? 1 : level == 1 ? 2 : 3, cramped}; }
  Style den() const { return {num().level, true}; }
  Style crampedStyle() const { return {level, true}; }
};

enum class FontMode { normal, rm, it, bf, bb, cal, frak, scr, sf, tt, boldsymbol };

struct Atom {
  C cls = C::ord;
  Style style;
  TexBox box;
  bool isChar = false;
  bool largeOp = false;
  bool limits = false;
  bool space = false; // explicit space: no class spacing around it
  std::optional<TexBox> sup;
  std::optional<TexBox> sub;
};

using Atoms = std::vector<Atom>;

enum class Stop { end, brace, right, middle, cell, row, endEnv };

enum Context : unsigned {
  inBrace = 1,
  inLeft = 2,
  inArray = 4,
  topLevel = 8,
};

// TeX's spaces between atoms by class (rows: left atom, columns: right atom): 0 none, 1 thin,
// 2 medium, 3 thick; negative: only outside script styles.
constexpr int kSpacing[8][8] = {
    {0, 1, -2, -3, 0, 0, 0, -1},     {1, 1, 0, -3, 0, 0, 0, -1},     {-2, -2, 0, 0, -2, 0, 0, -2},
    {-3, -3, 0, 0, -3, 0, 0, -3},    {0, 0, 0, 0, 0, 0, 0, 0},       {0, 1, -2, -3, 0, 0, 0, -1},
    {-1, -1, 0, -1, -1, -1, -1, -1}, {-1, 1, -2, -3, -1, 0, -1, -1},
};

bool isLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isLowerGreek(char32_t c) {
  return (c >= 0x03B1 && c <= 0x03C9) || c == 0x03D1 || c == 0x03D5 || c == 0x03D6 || c == 0x03F1 ||
         c == 0x03F5;
}

bool isUpperGreek(char32_t c) {
  return c >= 0x0391 && c <= 0x03A9;
}

// Characters the fonts hold under another code point: up to two candidates, the first the
// character itself.
struct Variants {
  char32_t codes[2] = {0, 0};
  int count = 1;
  const char32_t* begin() const { return codes; }
  const char32_t* end() const { return codes + count; }
};

Variants variantsOf(char32_t c) {
  Variants v;
  v.codes[0] = c;
  char32_t other = 0;
  switch (c) {
  case '|':
    other = 0x2223;
    break;
  case 0x2223:
    other = '|';
    break;
  case 0x2225:
    other = 0x2016;
    break;
  case 0x2212:
    other = '-';
    break;
  default:
    break;
  }
  if (other) {
    v.codes[1] = other;
    v.count = 2;
  }
  return v;
}

struct Dimension {
  qreal value = 0;
  bool ok = false;
};

class Typesetter {
public:
  // `depth`: the nesting already spent by the formula this one is part of (a root's index).
  Typesetter(QStringView source, qreal pixelSize, QFont textFont, int depth = 0)
      : s_(source), px_(pixelSize), textFont_(std::move(textFont)), fonts_(TexFonts::shared()),
        depth_(depth) {}

  std::optional<TexBox> run(bool display) {
    if (!fonts_.available()) return fail(QStringLiteral("formula fonts are missing")), std::nullopt;
    if (s_.size() > kMaxLength) return fail(QStringLiteral("formula too long")), std::nullopt;
    Style style{display ? 0 : 1, false};
    FontMode mode = FontMode::normal;
    std::vector<TexBox> rows;
    for (;;) {
      Stop stop = Stop::end;
      Atoms atoms = parseList(style, mode, stop, topLevel);
      if (failed_) return std::nullopt;
      rows.push_back(hbox(atoms));
      if (stop != Stop::row) break;
    }
    if (rows.size() > 1 && rows.back().items.empty() && rows.back().width == 0) rows.pop_back();
    if (rows.size() == 1) return std::move(rows.front());
    std::vector<std::vector<TexBox>> grid;
    for (TexBox& row : rows)
      grid.push_back({std::move(row)});
    return stackRows(grid, {'c'}, style, 0, false, 1.0, true);
  }

  const QString& error() const { return error_; }

private:
  bool fail(const QString& why) {
    if (!failed_) error_ = why + QStringLiteral(" at ") + QString::number(pos_);
    failed_ = true;
    return false;
  }

  qreal em(Style st) const { return px_ * st.scale(); }
  qreal rule(Style st) const { return std::max(kRule * em(st), kMinRule); }

  // --- reading ---------------------------------------------------------------------------

  bool atEnd() const { return pos_ >= s_.size(); }
  QChar peek() const { return atEnd() ? QChar() : s_[pos_]; }

  void skipSpace() {
    while (!atEnd()) {
      const QChar c = s_[pos_];
      if (c.isSpace()) {
        ++pos_;
      } else if (c == u'%') {
        while (!atEnd() && s_[pos_] != u'\n')
          ++pos_;
      } else {
        break;
      }
    }
  }

  char32_t readCodePoint() {
    const QChar c = s_[pos_++];
    if (c.isHighSurrogate() && !atEnd() && s_[pos_].isLowSurrogate())
      return QChar::surrogateToUcs4(c, s_[pos_++]);
    return c.unicode();
  }

  // After a backslash: a run of letters, or one other character.
  QString readCommandName() {
    if (atEnd()) return {};
    const qsizetype start = pos_;
    if (isLetter(s_[pos_])) {
      while (!atEnd() && isLetter(s_[pos_]))
        ++pos_;
      if (!atEnd() && s_[pos_] == u'*') {
        const QString name = s_.mid(start, pos_ - start).toString();
        if (name == u"operatorname" || name == u"hspace") ++pos_;
      }
      const QString name = s_.mid(start, pos_ - start).toString();
      skipSpace();
      return name;
    }
    ++pos_;
    return s_.mid(start, 1).toString();
  }

  // A braced group's text as written, braces balanced.
  std::optional<QString> readRawGroup() {
    skipSpace();
    if (peek() != u'{') return fail(QStringLiteral("expected {")), std::nullopt;
    ++pos_;
    const qsizetype start = pos_;
    int depth = 1;
    while (!atEnd()) {
      const QChar c = s_[pos_];
      if (c == u'\\') {
        pos_ += 2;
        continue;
      }
      if (c == u'{') ++depth;
      if (c == u'}' && --depth == 0) {
        const QString text = s_.mid(start, pos_ - start).toString();
        ++pos_;
        return text;
      }
      ++pos_;
    }
    pos_ = s_.size();
    return fail(QStringLiteral("missing }")), std::nullopt;
  }

  // An optional [ … ] argument as written.
  std::optional<QString> readOptional() {
    skipSpace();
    if (peek() != u'[') return std::nullopt;
    const qsizetype start = ++pos_;
    int depth = 0;
    while (!atEnd()) {
      const QChar c = s_[pos_];
      if (c == u'{') ++depth;
      if (c == u'}') --depth;
      if (c == u']' && depth == 0) {
        const QString text = s_.mid(start, pos_ - start).toString();
        ++pos_;
        return text;
      }
      ++pos_;
    }
    fail(QStringLiteral("missing ]"));
    return std::nullopt;
  }

  Dimension readDimension(const QString& text, Style st) const {
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*(em|ex|pt|mu|px|mm|cm|in|bp)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return {};
    const qreal v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    const qreal e = em(st);
    qreal factor = e / 10; // TeX's ten-point font: 1pt is a tenth of an em
    if (unit == u"em")
      factor = e;
    else if (unit == u"ex")
      factor = kXHeight * e;
    else if (unit == u"mu")
      factor = e / 18;
    else if (unit == u"mm")
      factor = e / 10 * 2.845;
    else if (unit == u"cm")
      factor = e / 10 * 28.45;
    else if (unit == u"in")
      factor = e / 10 * 72.27;
    return {std::clamp(v * factor, -50 * e, 50 * e), true};
  }

  // --- boxes of characters ----------------------------------------------------------------

  TexBox glyphBox(TexFont font, quint32 glyph, Style st) {
    const TexFonts::Metrics m = fonts_.metrics(font, glyph);
    const qreal e = em(st);
    TexBox box;
    box.width = m.advance * e;
    box.height = std::max<qreal>(0, m.height * e);
    box.depth = std::max<qreal>(0, m.depth * e);
    box.italic = std::max<qreal>(0, (m.inkRight - m.advance) * e);
    TexItem item;
    item.font = font;
    item.glyph = glyph;
    item.size = e;
    item.color = color_;
    box.items.push_back(item);
    return box;
  }

  // A run of characters no formula font has, in the interface font.
  TexBox textRunBox(const QString& text, Style st) {
    QFont font = textFont_;
    font.setPixelSize(std::max(1, int(std::lround(em(st)))));
    const QFontMetricsF metrics(font);
    TexBox box;
    box.width = metrics.horizontalAdvance(text);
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

  std::optional<std::pair<TexFont, quint32>> findGlyph(char32_t c,
                                                       std::initializer_list<TexFont> fonts) {
    for (TexFont font : fonts)
      for (char32_t v : variantsOf(c))
        if (const quint32 g = fonts_.glyph(font, v)) return std::make_pair(font, g);
    return std::nullopt;
  }

  TexFont fontFor(char32_t c, FontMode mode) const {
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

  TexBox charBox(char32_t c, Style st, FontMode mode) {
    const TexFont first = fontFor(c, mode);
    if (auto found =
            findGlyph(c, {first, TexFont::main, TexFont::ams, TexFont::mathItalic, TexFont::size1}))
      return glyphBox(found->first, found->second, st);
    return textRunBox(QString::fromUcs4(&c, 1), st);
  }

  Atom charAtom(char32_t c, Style st, FontMode mode, C cls) {
    Atom a;
    a.cls = cls;
    a.style = st;
    a.box = charBox(c, st, mode);
    a.isChar = true;
    return a;
  }

  // Text as in \text: its characters in a text font, spaces kept, the interface font for
  // what the formula fonts lack.
  std::optional<TexBox> textBox(const QString& raw, Style st, TexFont font) {
    TexBox box;
    QString missing;
    const qreal e = em(st);
    const auto flush = [&] {
      if (missing.isEmpty()) return;
      const TexBox run = textRunBox(missing, st);
      box.place(run, box.width, 0);
      box.width += run.width;
      box.height = std::max(box.height, run.height);
      box.depth = std::max(box.depth, run.depth);
      missing.clear();
    };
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
      if (c.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, raw[i + 1]);
        ++i;
      }
      ++i;
      appendTextChar(box, code, st, font, missing);
    }
    flush();
    return box;
  }

  void appendTextChar(TexBox& box, char32_t code, Style st, TexFont font, QString& missing) {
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

  void addRule(TexBox& box, qreal x, qreal top, qreal w, qreal h) const {
    box.addRule(x, top, w, h);
    box.items.back().color = color_;
  }

  // --- lists ------------------------------------------------------------------------------

  qreal spaceBetween(C left, C right, Style st) const {
    const int kind = kSpacing[int(left)][int(right)];
    if (kind == 0 || (kind < 0 && st.script())) return 0;
    const int mu = std::abs(kind) == 1 ? 3 : std::abs(kind) == 2 ? 4 : 5;
    return mu * em(st) / 18;
  }

  TexBox finalize(const Atom& a) {
    const Style st = a.style;
    const qreal e = em(st);
    if (!a.sup && !a.sub) {
      TexBox box = a.box;
      if (a.isChar) box.width += box.italic;
      return box;
    }
    if (a.largeOp && a.limits && st.display()) return limitsBox(a);
    const TexBox& base = a.box;
    const Style supStyle = st.sup();
    const Style subStyle = st.sub();
    qreal u = a.isChar ? 0 : base.height - kSupDrop * em(supStyle);
    qreal v = a.isChar ? 0 : base.depth + kSubDrop * em(subStyle);
    const qreal theta = kRule * e;
    if (a.sup) {
      const qreal p = (st.display() ? kSup1 : st.cramped ? kSup3 : kSup2) * e;
      u = std::max({u, p, a.sup->depth + 0.25 * kXHeight * e});
    }
    if (a.sub && !a.sup) v = std::max({v, kSub1 * e, a.sub->height - 0.8 * kXHeight * e});
    if (a.sub && a.sup) {
      v = std::max(v, kSub2 * e);
      const qreal gap = (u - a.sup->depth) - (a.sub->height - v);
      if (gap < 4 * theta) {
        v += 4 * theta - gap;
        const qreal psi = 0.8 * kXHeight * e - (u - a.sup->depth);
        if (psi > 0) {
          u += psi;
          v -= psi;
        }
      }
    }
    TexBox out;
    out.place(base, 0, 0);
    out.height = base.height;
    out.depth = base.depth;
    qreal right = base.width;
    if (a.sup) {
      const qreal x = base.width + base.italic;
      out.place(*a.sup, x, -u);
      out.height = std::max(out.height, u + a.sup->height);
      right = std::max(right, x + a.sup->width);
    }
    if (a.sub) {
      const qreal x = base.width - (a.largeOp ? base.italic * 0.5 : 0);
      out.place(*a.sub, x, v);
      out.depth = std::max(out.depth, v + a.sub->depth);
      right = std::max(right, x + a.sub->width);
    }
    out.width = right + kScriptSpace * e;
    return out;
  }

  TexBox limitsBox(const Atom& a) {
    const qreal e = em(a.style);
    const TexBox& base = a.box;
    qreal w = base.width;
    if (a.sup) w = std::max(w, a.sup->width);
    if (a.sub) w = std::max(w, a.sub->width);
    TexBox out;
    out.width = w;
    out.place(base, (w - base.width) / 2, 0);
    out.height = base.height;
    out.depth = base.depth;
    if (a.sup) {
      const qreal gap = std::max(kBigOp1 * e, kBigOp3 * e - a.sup->depth);
      const qreal y = -(base.height + gap + a.sup->depth);
      out.place(*a.sup, (w - a.sup->width) / 2 + base.italic / 2, y);
      out.height = -y + a.sup->height + kBigOp5 * e;
    }
    if (a.sub) {
      const qreal gap = std::max(kBigOp2 * e, kBigOp4 * e - a.sub->height);
      const qreal y = base.depth + gap + a.sub->height;
      out.place(*a.sub, (w - a.sub->width) / 2 - base.italic / 2, y);
      out.depth = y + a.sub->depth + kBigOp5 * e;
    }
    return out;
  }

  TexBox hbox(Atoms& atoms) {
    int prev = -1;
    for (int i = 0; i < int(atoms.size()); ++i) {
      Atom& a = atoms[std::size_t(i)];
      if (a.space) continue;
      if (a.cls == C::bin) {
        const C p = prev < 0 ? C::op : atoms[std::size_t(prev)].cls;
        if (p == C::bin || p == C::op || p == C::rel || p == C::open || p == C::punct)
          a.cls = C::ord;
      }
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
      out.italic = a.isChar && !a.sup && !a.sub ? 0 : box.italic;
      if (!a.space) prev = i;
    }
    out.width = x;
    return out;
  }

  Atom boxAtom(TexBox box, C cls, Style st) {
    Atom a;
    a.cls = cls;
    a.style = st;
    a.box = std::move(box);
    return a;
  }

  Atom spaceAtom(qreal width, Style st) {
    Atom a = boxAtom(TexBox{}, C::ord, st);
    a.box.width = width;
    a.space = true;
    return a;
  }

  // One argument: a braced group or a single token, laid out in `st`.
  std::optional<TexBox> argument(Style st, FontMode mode = FontMode::normal) {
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
    --depth_;
    if (failed_) return std::nullopt;
    return hbox(atoms);
  }

  // --- the parser -------------------------------------------------------------------------

  Atoms parseList(Style& st, FontMode& mode, Stop& stop, unsigned context) {
    Atoms atoms;
    if (++depth_ > kMaxDepth) {
      fail(QStringLiteral("nested too deeply"));
      return atoms;
    }
    stop = Stop::end;
    // A colour switch holds to the end of its list.
    const QColor outerColor = color_;
    while (!failed_) {
      skipSpace();
      if (atEnd()) {
        if (context & inBrace)
          fail(QStringLiteral("missing }"));
        else if (context & inLeft)
          fail(QStringLiteral("missing \\right"));
        else if (context & inArray)
          fail(QStringLiteral("missing \\end"));
        break;
      }
      if (parseToken(atoms, st, mode, context, &stop)) break;
    }
    color_ = outerColor;
    --depth_;
    return atoms;
  }

  Atom& lastForScript(Atoms& atoms, Style st) {
    if (atoms.empty() || atoms.back().space) atoms.push_back(boxAtom(TexBox{}, C::ord, st));
    return atoms.back();
  }

  // Reads one token into `atoms`; true when it ends the list (and `stop` says how).
  bool parseToken(Atoms& atoms, Style& st, FontMode& mode, unsigned context, Stop* stop) {
    const QChar c = peek();
    if (c == u'}') {
      if (context & inBrace) {
        ++pos_;
        *stop = Stop::brace;
        return true;
      }
      return fail(QStringLiteral("unbalanced }")), true;
    }
    if (c == u'{') {
      ++pos_;
      Style inner = st;
      FontMode innerMode = mode;
      Stop innerStop = Stop::end;
      Atoms group = parseList(inner, innerMode, innerStop, inBrace);
      if (failed_) return true;
      atoms.push_back(boxAtom(hbox(group), C::ord, st));
      return false;
    }
    if (c == u'^' || c == u'_') {
      ++pos_;
      const bool up = c == u'^';
      std::optional<TexBox> script = argument(up ? st.sup() : st.sub());
      if (!script) return true;
      Atom& base = lastForScript(atoms, st);
      std::optional<TexBox>& slot = up ? base.sup : base.sub;
      if (slot) return fail(QStringLiteral("double script")), true;
      slot = std::move(script);
      return false;
    }
    if (c == u'\'') {
      TexBox primes;
      while (peek() == u'\'') {
        ++pos_;
        const TexBox prime = charBox(0x2032, st.sup(), FontMode::normal);
        primes.place(prime, primes.width, 0);
        primes.width += prime.width;
        primes.height = std::max(primes.height, prime.height);
      }
      Atom& base = lastForScript(atoms, st);
      if (base.sup) return fail(QStringLiteral("double script")), true;
      base.sup = std::move(primes);
      return false;
    }
    if (c == u'&') {
      if (context & inArray) {
        ++pos_;
        *stop = Stop::cell;
        return true;
      }
      return fail(QStringLiteral("& outside an array")), true;
    }
    if (c == u'~') {
      ++pos_;
      atoms.push_back(spaceAtom(0.333 * em(st), st));
      return false;
    }
    if (c == u'$' || c == u'#') return fail(QStringLiteral("unexpected character")), true;
    if (c == u'\\') {
      ++pos_;
      const QString name = readCommandName();
      if (name.isEmpty()) return fail(QStringLiteral("lone backslash")), true;
      return command(name, atoms, st, mode, context, stop);
    }
    const char32_t code = readCodePoint();
    if (code == '\r' || code == '\n' || code == '\t') return false;
    const char32_t drawn = code == '-' ? 0x2212 : code == '*' ? 0x2217 : code;
    atoms.push_back(charAtom(drawn, st, mode, texClassOfCharacter(drawn)));
    return false;
  }

  bool command(const QString& name, Atoms& atoms, Style& st, FontMode& mode, unsigned context,
               Stop* stop) {
    const qreal e = em(st);
    // Ends of lists.
    if (name == u"\\" || name == u"cr" || name == u"newline") {
      if (context & (inArray | topLevel)) {
        if (name == u"\\") readOptional();
        *stop = Stop::row;
        return true;
      }
      return fail(QStringLiteral("line break here")), true;
    }
    if (name == u"right" || name == u"middle") {
      if (context & inLeft) {
        *stop = name == u"right" ? Stop::right : Stop::middle;
        return true;
      }
      return fail(QStringLiteral("\\right without \\left")), true;
    }
    if (name == u"end") {
      if (context & inArray) {
        *stop = Stop::endEnv;
        return true;
      }
      return fail(QStringLiteral("\\end without \\begin")), true;
    }
    // Spaces.
    static const QHash<QString, qreal> spaces{{QStringLiteral(","), 3 / 18.0},
                                              {QStringLiteral(":"), 4 / 18.0},
                                              {QStringLiteral(">"), 4 / 18.0},
                                              {QStringLiteral(";"), 5 / 18.0},
                                              {QStringLiteral("!"), -3 / 18.0},
                                              {QStringLiteral(" "), 0.333},
                                              {QStringLiteral("quad"), 1.0},
                                              {QStringLiteral("qquad"), 2.0},
                                              {QStringLiteral("enspace"), 0.5},
                                              {QStringLiteral("thinspace"), 3 / 18.0},
                                              {QStringLiteral("medspace"), 4 / 18.0},
                                              {QStringLiteral("thickspace"), 5 / 18.0},
                                              {QStringLiteral("negthinspace"), -3 / 18.0},
                                              {QStringLiteral("negmedspace"), -4 / 18.0},
                                              {QStringLiteral("negthickspace"), -5 / 18.0}};
    if (const auto it = spaces.constFind(name); it != spaces.cend()) {
      atoms.push_back(spaceAtom(*it * e, st));
      return false;
    }
    if (name == u"hspace" || name == u"hspace*" || name == u"mspace") {
      const std::optional<QString> raw = readRawGroup();
      if (!raw) return true;
      const Dimension d = readDimension(*raw, st);
      if (!d.ok) return fail(QStringLiteral("bad dimension")), true;
      atoms.push_back(spaceAtom(d.value, st));
      return false;
    }
    // Things that only label or number a formula.
    if (name == u"nonumber" || name == u"notag" || name == u"hline" || name == u"hdashline" ||
        name == u"strut" || name == u"mathstrut" || name == u"displaylimits" ||
        name == u"allowbreak" || name == u"nobreak")
      return false;
    if (name == u"label") return !readRawGroup();
    if (name == u"tag" || name == u"tag*") {
      const std::optional<QString> raw = readRawGroup();
      if (!raw) return true;
      const std::optional<TexBox> text =
          textBox(name == u"tag" ? u'(' + *raw + u')' : *raw, st, TexFont::main);
      if (!text) return true;
      atoms.push_back(spaceAtom(2 * e, st));
      atoms.push_back(boxAtom(*text, C::ord, st));
      return false;
    }
    // Styles and fonts.
    if (name == u"displaystyle") return st = Style{0, st.cramped}, false;
    if (name == u"textstyle") return st = Style{1, st.cramped}, false;
    if (name == u"scriptstyle") return st = Style{2, st.cramped}, false;
    if (name == u"scriptscriptstyle") return st = Style{3, st.cramped}, false;
    static const QHash<QString, FontMode> fontCommands{
        {QStringLiteral("mathrm"), FontMode::rm},
        {QStringLiteral("mathit"), FontMode::it},
        {QStringLiteral("mathbf"), FontMode::bf},
        {QStringLiteral("mathbb"), FontMode::bb},
        {QStringLiteral("mathcal"), FontMode::cal},
        {QStringLiteral("mathfrak"), FontMode::frak},
        {QStringLiteral("mathscr"), FontMode::scr},
        {QStringLiteral("mathsf"), FontMode::sf},
        {QStringLiteral("mathtt"), FontMode::tt},
        {QStringLiteral("boldsymbol"), FontMode::boldsymbol},
        {QStringLiteral("bm"), FontMode::boldsymbol},
        {QStringLiteral("mathnormal"), FontMode::normal},
        {QStringLiteral("Bbb"), FontMode::bb},
        {QStringLiteral("pmb"), FontMode::boldsymbol}};
    if (const auto it = fontCommands.constFind(name); it != fontCommands.cend()) {
      std::optional<TexBox> box = argument(st, *it);
      if (!box) return true;
      atoms.push_back(boxAtom(std::move(*box), C::ord, st));
      return false;
    }
    static const QHash<QString, FontMode> fontSwitches{
        {QStringLiteral("rm"), FontMode::rm}, {QStringLiteral("bf"), FontMode::bf},
        {QStringLiteral("it"), FontMode::it}, {QStringLiteral("cal"), FontMode::cal},
        {QStringLiteral("sf"), FontMode::sf}, {QStringLiteral("tt"), FontMode::tt}};
    if (const auto it = fontSwitches.constFind(name); it != fontSwitches.cend())
      return mode = *it, false;
    static const QHash<QString, TexFont> textCommands{
        {QStringLiteral("text"), TexFont::main},
        {QStringLiteral("textrm"), TexFont::main},
        {QStringLiteral("mbox"), TexFont::main},
        {QStringLiteral("textnormal"), TexFont::main},
        {QStringLiteral("textup"), TexFont::main},
        {QStringLiteral("textbf"), TexFont::mainBold},
        {QStringLiteral("textit"), TexFont::mainItalic},
        {QStringLiteral("emph"), TexFont::mainItalic},
        {QStringLiteral("textsf"), TexFont::sansSerif},
        {QStringLiteral("texttt"), TexFont::typewriter}};
    if (const auto it = textCommands.constFind(name); it != textCommands.cend()) {
      const std::optional<QString> raw = readRawGroup();
      if (!raw) return true;
      std::optional<TexBox> box = textBox(*raw, st, *it);
      if (!box) return true;
      atoms.push_back(boxAtom(std::move(*box), C::ord, st));
      return false;
    }
    // Operators written as words.
    static const QStringList plainOperators{
        QStringLiteral("arcsin"), QStringLiteral("arccos"), QStringLiteral("arctan"),
        QStringLiteral("arg"),    QStringLiteral("cos"),    QStringLiteral("cosh"),
        QStringLiteral("cot"),    QStringLiteral("coth"),   QStringLiteral("csc"),
        QStringLiteral("deg"),    QStringLiteral("dim"),    QStringLiteral("exp"),
        QStringLiteral("hom"),    QStringLiteral("ker"),    QStringLiteral("lg"),
        QStringLiteral("ln"),     QStringLiteral("log"),    QStringLiteral("sec"),
        QStringLiteral("sin"),    QStringLiteral("sinh"),   QStringLiteral("tan"),
        QStringLiteral("tanh"),   QStringLiteral("sgn"),    QStringLiteral("tr"),
        QStringLiteral("rank"),   QStringLiteral("span")};
    static const QStringList limitOperators{
        QStringLiteral("det"), QStringLiteral("gcd"),    QStringLiteral("inf"),
        QStringLiteral("lim"), QStringLiteral("liminf"), QStringLiteral("limsup"),
        QStringLiteral("max"), QStringLiteral("min"),    QStringLiteral("Pr"),
        QStringLiteral("sup"), QStringLiteral("argmax"), QStringLiteral("argmin")};
    const bool plainOp = plainOperators.contains(name);
    if (plainOp || limitOperators.contains(name) || name == u"operatorname" ||
        name == u"operatorname*") {
      QString word = name;
      if (name.startsWith(u"operatorname")) {
        const std::optional<QString> raw = readRawGroup();
        if (!raw) return true;
        word = *raw;
      } else if (name == u"liminf" || name == u"limsup") {
        word = name.left(3) + u' ' + name.mid(3);
      } else if (name == u"argmax" || name == u"argmin") {
        word = QStringLiteral("arg ") + name.mid(3);
      }
      std::optional<TexBox> box = textBox(word, st, TexFont::main);
      if (!box) return true;
      Atom a = boxAtom(std::move(*box), C::op, st);
      a.largeOp = !plainOp && name != u"operatorname";
      a.limits = a.largeOp;
      atoms.push_back(std::move(a));
      return false;
    }
    if (name == u"limits" || name == u"nolimits") {
      if (atoms.empty() || atoms.back().cls != C::op) return fail(QStringLiteral("limits")), true;
      atoms.back().largeOp = true;
      atoms.back().limits = name == u"limits";
      return false;
    }
    if (name == u"bmod" || name == u"mod") {
      std::optional<TexBox> box = textBox(QStringLiteral("mod"), st, TexFont::main);
      if (!box) return true;
      if (name == u"mod") atoms.push_back(spaceAtom(12 * e / 18, st));
      atoms.push_back(boxAtom(std::move(*box), name == u"mod" ? C::ord : C::bin, st));
      if (name == u"mod") atoms.push_back(spaceAtom(6 * e / 18, st));
      return false;
    }
    if (name == u"pmod") {
      std::optional<TexBox> arg = argument(st);
      std::optional<TexBox> open = textBox(QStringLiteral("(mod "), st, TexFont::main);
      std::optional<TexBox> close = textBox(QStringLiteral(")"), st, TexFont::main);
      if (!arg || !open || !close) return true;
      atoms.push_back(spaceAtom(e, st));
      TexBox all = concat({&*open, &*arg, &*close});
      atoms.push_back(boxAtom(std::move(all), C::ord, st));
      return false;
    }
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
      if (failed_) return true;
      std::optional<TexBox> body = argument(st.crampedStyle());
      if (!body) return true;
      std::optional<TexBox> indexBox;
      if (index) {
        Typesetter inner(*index, px_ * Style{3, false}.scale(), textFont_, depth_ + 1);
        indexBox = inner.run(false);
        if (!indexBox) return fail(inner.error()), true;
      }
      atoms.push_back(boxAtom(radical(*body, indexBox, st), C::ord, st));
      return false;
    }
    // Accents and lines over or under.
    static const QHash<QString, char32_t> accents{
        {QStringLiteral("hat"), 0x02C6},       {QStringLiteral("widehat"), 0x02C6},
        {QStringLiteral("check"), 0x02C7},     {QStringLiteral("tilde"), 0x02DC},
        {QStringLiteral("widetilde"), 0x02DC}, {QStringLiteral("acute"), 0x02CA},
        {QStringLiteral("grave"), 0x02CB},     {QStringLiteral("dot"), 0x02D9},
        {QStringLiteral("ddot"), 0x00A8},      {QStringLiteral("breve"), 0x02D8},
        {QStringLiteral("bar"), 0x02C9},       {QStringLiteral("vec"), 0x20D7},
        {QStringLiteral("mathring"), 0x02DA}};
    if (const auto it = accents.constFind(name); it != accents.cend()) {
      std::optional<TexBox> base = argument(st.crampedStyle(), mode);
      if (!base) return true;
      atoms.push_back(boxAtom(accent(*base, *it, name.startsWith(u"wide"), st), C::ord, st));
      return false;
    }
    if (name == u"overline" || name == u"underline") {
      std::optional<TexBox> base = argument(name == u"overline" ? st.crampedStyle() : st, mode);
      if (!base) return true;
      const qreal t = rule(st);
      TexBox box;
      box.place(*base, 0, 0);
      box.width = base->width;
      box.height = base->height;
      box.depth = base->depth;
      if (name == u"overline") {
        addRule(box, 0, -(base->height + 3 * t + t), base->width, t);
        box.height = base->height + 5 * t;
      } else {
        addRule(box, 0, base->depth + 3 * t, base->width, t);
        box.depth = base->depth + 5 * t;
      }
      atoms.push_back(boxAtom(std::move(box), C::ord, st));
      return false;
    }
    if (name == u"overset" || name == u"underset" || name == u"stackrel") {
      std::optional<TexBox> script = argument(st.sup());
      if (!script) return true;
      std::optional<TexBox> base = argument(st);
      if (!base) return true;
      Atom a = boxAtom(std::move(*base), name == u"stackrel" ? C::rel : C::ord, st);
      a.largeOp = true;
      a.limits = true;
      (name == u"underset" ? a.sub : a.sup) = std::move(*script);
      a.style = Style{0, st.cramped}; // always stacked
      TexBox stacked = limitsBox(a);
      atoms.push_back(boxAtom(std::move(stacked), a.cls, st));
      return false;
    }
    if (name == u"overbrace" || name == u"underbrace") {
      const bool over = name == u"overbrace";
      std::optional<TexBox> base = argument(over ? st.crampedStyle() : st, mode);
      if (!base) return true;
      const TexBox brace = texHorizontalBrace(fonts_, base->width, e, over, color_);
      // A script that follows stands over or under the brace, in every style.
      Atom a = boxAtom(texBracedBox(*base, brace, e, over), C::ord, Style{0, st.cramped});
      a.largeOp = true;
      a.limits = true;
      atoms.push_back(std::move(a));
      return false;
    }
    if (name == u"boxed" || name == u"fbox") {
      std::optional<TexBox> base;
      if (name == u"fbox") {
        const std::optional<QString> raw = readRawGroup();
        if (raw) base = textBox(*raw, st, TexFont::main);
      } else {
        base = argument(Style{std::min(st.level, 1), st.cramped});
      }
      if (!base) return true;
      const qreal pad = 0.3 * e;
      const qreal t = rule(st);
      TexBox box;
      box.width = base->width + 2 * pad;
      box.height = base->height + pad;
      box.depth = base->depth + pad;
      box.place(*base, pad, 0);
      addRule(box, 0, -box.height, box.width, t);
      addRule(box, 0, box.depth - t, box.width, t);
      addRule(box, 0, -box.height, t, box.height + box.depth);
      addRule(box, box.width - t, -box.height, t, box.height + box.depth);
      atoms.push_back(boxAtom(std::move(box), C::ord, st));
      return false;
    }
    if (name == u"phantom" || name == u"hphantom" || name == u"vphantom") {
      std::optional<TexBox> base = argument(st, mode);
      if (!base) return true;
      TexBox box;
      box.width = name == u"vphantom" ? 0 : base->width;
      box.height = name == u"hphantom" ? 0 : base->height;
      box.depth = name == u"hphantom" ? 0 : base->depth;
      atoms.push_back(boxAtom(std::move(box), C::ord, st));
      return false;
    }
    if (name == u"not") {
      skipSpace();
      Atoms next;
      if (depth_ + 1 > kMaxDepth) return fail(QStringLiteral("nested too deeply")), true;
      ++depth_;
      const bool ended = atEnd() || parseToken(next, st, mode, 0, nullptr);
      --depth_;
      if (ended || next.empty()) {
        if (!failed_) fail(QStringLiteral("\\not without a symbol"));
        return true;
      }
      Atom a = std::move(next.back());
      TexBox slash = charBox('/', st, FontMode::rm);
      a.box.place(slash, (a.box.width - slash.width) / 2, 0);
      atoms.push_back(std::move(a));
      return false;
    }
    // Colours, by name or as #rrggbb.
    if (name == u"color" || name == u"textcolor") {
      const std::optional<QString> raw = readRawGroup();
      if (!raw) return true;
      const QColor color = QColor::fromString(raw->trimmed());
      if (!color.isValid()) return fail(QStringLiteral("unknown colour")), true;
      if (name == u"color") {
        color_ = color;
        return false;
      }
      const QColor outer = color_;
      color_ = color;
      std::optional<TexBox> box = argument(st, mode);
      color_ = outer;
      if (!box) return true;
      atoms.push_back(boxAtom(std::move(*box), C::ord, st));
      return false;
    }
    // Arrows over a base, and arrows that stretch under and over their labels.
    if (name == u"overrightarrow" || name == u"overleftarrow") {
      std::optional<TexBox> base = argument(st.crampedStyle(), mode);
      if (!base) return true;
      const bool right = name == u"overrightarrow";
      const TexBox head = charBox(right ? 0x2192 : 0x2190, st, FontMode::rm);
      const qreal gap = 0.1 * e;
      const qreal w = std::max(base->width, head.width);
      const qreal headBaseline = -(base->height + gap + head.depth);
      TexBox box;
      box.width = w;
      box.place(*base, (w - base->width) / 2, 0);
      box.place(head, right ? w - head.width : 0, headBaseline);
      const qreal t = std::max(kRule * e, kMinRule * 0.8);
      const qreal middle = headBaseline - (head.height - head.depth) / 2;
      addRule(box, right ? 0 : head.width * 0.5, middle - t / 2, w - head.width * 0.5, t);
      box.height = -headBaseline + head.height;
      box.depth = base->depth;
      atoms.push_back(boxAtom(std::move(box), C::ord, st));
      return false;
    }
    if (name == u"xrightarrow" || name == u"xleftarrow") {
      const std::optional<QString> under = readOptional();
      if (failed_) return true;
      std::optional<TexBox> over = argument(st.sup());
      if (!over) return true;
      std::optional<TexBox> below;
      if (under) {
        Typesetter inner(*under, em(st.sup()), textFont_, depth_ + 1);
        below = inner.run(false);
        if (!below) return fail(inner.error()), true;
      }
      const bool right = name == u"xrightarrow";
      const TexBox head = charBox(right ? 0x2192 : 0x2190, st, FontMode::rm);
      const qreal pad = 0.3 * e;
      const qreal w =
          std::max({over->width + 2 * pad, below ? below->width + 2 * pad : 0.0, head.width * 1.6});
      const qreal axis = kAxis * e;
      const qreal half = (head.height + head.depth) / 2;
      const qreal headBaseline = -axis + (head.height - head.depth) / 2;
      TexBox box;
      box.width = w;
      box.place(head, right ? w - head.width : 0, headBaseline);
      const qreal t = std::max(kRule * e, kMinRule * 0.8);
      addRule(box, right ? 0 : head.width * 0.5, -axis - t / 2, w - head.width * 0.5, t);
      const qreal overBaseline = -(axis + half + 0.1 * e + over->depth);
      box.place(*over, (w - over->width) / 2, overBaseline);
      box.height = std::max(-overBaseline + over->height, axis + half);
      box.depth = std::max<qreal>(0, -axis + half);
      if (below) {
        const qreal belowBaseline = -axis + half + 0.1 * e + below->height;
        box.place(*below, (w - below->width) / 2, belowBaseline);
        box.depth = std::max(box.depth, belowBaseline + below->depth);
      }
      atoms.push_back(boxAtom(std::move(box), C::rel, st));
      return false;
    }
    // Dots.
    if (name == u"ldots" || name == u"dots" || name == u"cdots" || name == u"dotsc" ||
        name == u"dotsb" || name == u"dotso" || name == u"dotsm" || name == u"dotsi") {
      const char32_t dot =
          (name == u"cdots" || name == u"dotsb" || name == u"dotsm" || name == u"dotsi") ? 0x22C5
                                                                                         : '.';
      TexBox dots;
      for (int i = 0; i < 3; ++i) {
        const TexBox one = charBox(dot, st, FontMode::rm);
        if (i) dots.width += 3 * e / 18;
        dots.place(one, dots.width, 0);
        dots.width += one.width;
        dots.height = std::max(dots.height, one.height);
        dots.depth = std::max(dots.depth, one.depth);
      }
      atoms.push_back(boxAtom(std::move(dots), C::inner, st));
      return false;
    }
    // Delimiters.
    if (name == u"left") {
      const std::optional<char32_t> open = delimiterName();
      if (!open) return true;
      std::vector<Atoms> segments;
      std::vector<char32_t> separators{*open};
      for (;;) {
        Style inner = st;
        FontMode innerMode = mode;
        Stop innerStop = Stop::end;
        segments.push_back(parseList(inner, innerMode, innerStop, inLeft));
        if (failed_) return true;
        const std::optional<char32_t> d = delimiterName();
        if (!d) return true;
        separators.push_back(*d);
        if (innerStop == Stop::right) break;
      }
      std::vector<TexBox> parts;
      qreal height = 0, depth = 0;
      for (Atoms& segment : segments) {
        parts.push_back(hbox(segment));
        height = std::max(height, parts.back().height);
        depth = std::max(depth, parts.back().depth);
      }
      const qreal axis = kAxis * e;
      const qreal delta = std::max(height - axis, depth + axis);
      const qreal total =
          std::max(2 * delta * kDelimiterFactor, 2 * delta - kDelimiterShortfall * e);
      TexBox all;
      const auto append = [&all](const TexBox& b) {
        all.place(b, all.width, 0);
        all.width += b.width;
        all.height = std::max(all.height, b.height);
        all.depth = std::max(all.depth, b.depth);
      };
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const TexBox d = delimiter(separators[i], total, st);
        append(d);
        if (i > 0) all.width += 4 * e / 18; // a middle bar relates what it separates
        append(parts[i]);
        if (i + 1 < parts.size()) all.width += 4 * e / 18;
      }
      append(delimiter(separators.back(), total, st));
      atoms.push_back(boxAtom(std::move(all), C::inner, st));
      return false;
    }
    static const QHash<QString, int> bigs{
        {QStringLiteral("big"), 1},   {QStringLiteral("Big"), 2},   {QStringLiteral("bigg"), 3},
        {QStringLiteral("Bigg"), 4},  {QStringLiteral("bigl"), 1},  {QStringLiteral("Bigl"), 2},
        {QStringLiteral("biggl"), 3}, {QStringLiteral("Biggl"), 4}, {QStringLiteral("bigr"), 1},
        {QStringLiteral("Bigr"), 2},  {QStringLiteral("biggr"), 3}, {QStringLiteral("Biggr"), 4},
        {QStringLiteral("bigm"), 1},  {QStringLiteral("Bigm"), 2},  {QStringLiteral("biggm"), 3},
        {QStringLiteral("Biggm"), 4}};
    if (const auto it = bigs.constFind(name); it != bigs.cend()) {
      const std::optional<char32_t> d = delimiterName();
      if (!d) return true;
      const qreal totals[] = {0, 1.2, 1.8, 2.4, 3.0};
      const C cls = name.endsWith(u'l')   ? C::open
                    : name.endsWith(u'r') ? C::close
                    : name.endsWith(u'm') ? C::rel
                                          : C::ord;
      atoms.push_back(boxAtom(delimiter(*d, totals[*it] * e, st, *it), cls, st));
      return false;
    }
    // Environments.
    if (name == u"begin") return !environment(atoms, st);
    // Symbols.
    if (const TexSymbol* symbol = texSymbol(name)) {
      if (symbol->largeOperator) {
        const TexFont font = st.display() ? TexFont::size2 : TexFont::size1;
        const quint32 g = fonts_.glyph(font, symbol->code);
        if (!g) return fail(QStringLiteral("missing operator glyph")), true;
        TexBox glyph = glyphBox(font, g, st);
        const qreal shift = (glyph.height - glyph.depth) / 2 - kAxis * e;
        TexBox box;
        box.place(glyph, 0, shift);
        box.width = glyph.width;
        box.height = glyph.height - shift;
        box.depth = glyph.depth + shift;
        box.italic = glyph.italic;
        Atom a = boxAtom(std::move(box), C::op, st);
        a.largeOp = true;
        a.limits = symbol->limits;
        atoms.push_back(std::move(a));
        return false;
      }
      Atom a =
          charAtom(symbol->code, st,
                   isLowerGreek(symbol->code) || isUpperGreek(symbol->code) ? mode : FontMode::rm,
                   symbol->cls);
      atoms.push_back(std::move(a));
      return false;
    }
    return fail(QStringLiteral("unknown command \\") + name), true;
  }

  TexBox concat(std::initializer_list<const TexBox*> boxes) {
    TexBox out;
    for (const TexBox* b : boxes) {
      out.place(*b, out.width, 0);
      out.width += b->width;
      out.height = std::max(out.height, b->height);
      out.depth = std::max(out.depth, b->depth);
    }
    return out;
  }

  // The delimiter after \left, \right, \middle or \big: a character, a symbol or "." for none.
  std::optional<char32_t> delimiterName() {
    skipSpace();
    if (atEnd()) return fail(QStringLiteral("missing delimiter")), std::nullopt;
    if (peek() == u'\\') {
      ++pos_;
      const QString name = readCommandName();
      if (name == u"{" || name == u"lbrace") return char32_t('{');
      if (name == u"}" || name == u"rbrace") return char32_t('}');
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

  // A delimiter of at least `total` height and depth, centred on the axis; the largest size
  // stretched when none is tall enough. `fixedSize` 1 to 4 picks that size outright.
  TexBox delimiter(char32_t c, qreal total, Style st, int fixedSize = 0) {
    const qreal e = em(st);
    if (c == 0) {
      TexBox none;
      none.width = kNullDelimiter * e;
      return none;
    }
    static constexpr TexFont sizes[] = {TexFont::main, TexFont::size1, TexFont::size2,
                                        TexFont::size3, TexFont::size4};
    TexBox chosen;
    bool found = false;
    for (int i = fixedSize; i < 5; ++i) {
      const auto g = findGlyph(c, {sizes[i]});
      if (!g) continue;
      chosen = glyphBox(g->first, g->second, st);
      found = true;
      if (fixedSize || chosen.height + chosen.depth >= total) break;
    }
    if (!found) chosen = charBox(c, st, FontMode::rm);
    const qreal have = chosen.height + chosen.depth;
    if (!fixedSize && have > 0 && have < total) {
      const qreal scale = total / have;
      for (TexItem& item : chosen.items)
        item.scaleY = scale;
      chosen.height *= scale;
      chosen.depth *= scale;
    }
    const qreal shift = (chosen.height - chosen.depth) / 2 - kAxis * e;
    TexBox box;
    box.place(chosen, 0, shift);
    box.width = chosen.width;
    box.height = chosen.height - shift;
    box.depth = chosen.depth + shift;
    return box;
  }

  TexBox fraction(const TexBox& num, const TexBox& den, Style st, bool bar) {
    const qreal e = em(st);
    const qreal axis = kAxis * e;
    const qreal theta = bar ? rule(st) : 0;
    qreal u = (st.display() ? kNum1 : bar ? kNum2 : kNum3) * e;
    qreal v = (st.display() ? kDenom1 : kDenom2) * e;
    if (bar) {
      const qreal phi = st.display() ? 3 * kRule * e : kRule * e;
      const qreal above = (u - num.depth) - (axis + theta / 2);
      if (above < phi) u += phi - above;
      const qreal below = (axis - theta / 2) - (den.height - v);
      if (below < phi) v += phi - below;
    } else {
      const qreal phi = (st.display() ? 7 : 3) * kRule * e;
      const qreal gap = (u - num.depth) - (den.height - v);
      if (gap < phi) {
        u += (phi - gap) / 2;
        v += (phi - gap) / 2;
      }
    }
    const qreal w = std::max(num.width, den.width);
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

  TexBox radical(const TexBox& body, const std::optional<TexBox>& index, Style st) {
    const qreal e = em(st);
    const qreal theta = rule(st);
    const qreal phi = st.display() ? kXHeight * e : kRule * e;
    const qreal psi = theta + phi / 4;
    const qreal need = body.height + body.depth + psi + theta;
    static constexpr TexFont sizes[] = {TexFont::main, TexFont::size1, TexFont::size2,
                                        TexFont::size3, TexFont::size4};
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
    const qreal signBaseline = -top + sign.height;
    const qreal signRight = std::max(metrics.inkRight * e, sign.width * 0.9);
    TexBox box;
    qreal x = 0;
    if (index) {
      // TeX raises the index by six tenths of the sign's height and depth.
      const qreal mu = e / 18;
      const qreal signDepth = std::max(body.depth, signBaseline + sign.depth);
      const qreal raise = 0.6 * (top + signDepth) - signDepth;
      const qreal indexX = 5 * mu;
      box.place(*index, indexX, -raise);
      box.height = raise + index->height;
      x = std::max(0.0, indexX + index->width - 10 * mu);
    }
    box.place(sign, x, signBaseline);
    addRule(box, x + signRight - theta * 0.5, -top, body.width + theta * 0.5 + 0.05 * e, theta);
    box.place(body, x + signRight, 0);
    box.width = x + signRight + body.width + 0.05 * e;
    box.height = std::max(box.height, top + theta * 0.5);
    box.depth = std::max(body.depth, signBaseline + sign.depth);
    return box;
  }

  TexBox accent(const TexBox& base, char32_t mark, bool wide, Style st) {
    const qreal e = em(st);
    const auto g = findGlyph(mark, {TexFont::main});
    TexBox glyph = g ? glyphBox(g->first, g->second, st) : charBox(mark, st, FontMode::rm);
    const TexFonts::Metrics m = g ? fonts_.metrics(g->first, g->second) : TexFonts::Metrics{};
    qreal inkLeft = m.inkLeft * e, inkRight = m.inkRight * e;
    if (wide && base.width > (inkRight - inkLeft) * 1.5) {
      const qreal scale = base.width * 0.9 / std::max<qreal>(inkRight - inkLeft, 0.01);
      for (TexItem& item : glyph.items)
        item.scaleX = scale;
      inkLeft *= scale;
      inkRight *= scale;
    }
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

  // --- environments -----------------------------------------------------------------------

  struct ArrayShape {
    QVector<char> columns; // 'l', 'c', 'r'; the last one repeats
    Style cellStyle;
    qreal columnGap = 1.0; // ems
    bool outerPadding = false;
    qreal stretch = 1.0;
    bool alignedPairs = false;
    bool jot = false;
    char32_t open = 0, close = 0;
    bool delimited = false;
  };

  bool environment(Atoms& atoms, Style st) {
    const std::optional<QString> raw = readRawGroup();
    if (!raw) return false;
    const QString name = raw->trimmed();
    ArrayShape shape;
    shape.cellStyle = Style{1, st.cramped};
    const Style display{0, st.cramped};
    if (name == u"matrix" || name == u"pmatrix" || name == u"bmatrix" || name == u"Bmatrix" ||
        name == u"vmatrix" || name == u"Vmatrix" || name == u"smallmatrix") {
      shape.columns = {'c'};
      shape.delimited = name != u"matrix" && name != u"smallmatrix";
      const QChar kind = name[0];
      shape.open = kind == u'p'   ? '('
                   : kind == u'b' ? '['
                   : kind == u'B' ? '{'
                   : kind == u'v' ? '|'
                                  : 0x2225;
      shape.close = kind == u'p'   ? ')'
                    : kind == u'b' ? ']'
                    : kind == u'B' ? '}'
                    : kind == u'v' ? '|'
                                   : 0x2225;
      if (name == u"smallmatrix") {
        shape.cellStyle = Style{2, st.cramped};
        shape.stretch = 0.5;
        shape.columnGap = 0.333;
      }
    } else if (name == u"array" || name == u"subarray") {
      const std::optional<QString> spec = readRawGroup();
      if (!spec) return false;
      for (QChar c : *spec)
        if (c == u'l' || c == u'c' || c == u'r') shape.columns.append(char(c.unicode()));
      if (shape.columns.isEmpty()) return fail(QStringLiteral("array without columns"));
      shape.outerPadding = name == u"array";
      if (name == u"subarray") shape.cellStyle = Style{2, st.cramped};
    } else if (name == u"aligned" || name == u"align" || name == u"align*" || name == u"split" ||
               name == u"alignat" || name == u"alignat*" || name == u"alignedat" ||
               name == u"flalign" || name == u"flalign*") {
      shape.columns = {'r', 'l'};
      shape.cellStyle = display;
      shape.alignedPairs = true;
      shape.jot = true;
      shape.columnGap = 1.0;
      // The column count of an alignat that became aligned.
      skipSpace();
      if (peek() == u'{') {
        const qsizetype save = pos_;
        const std::optional<QString> count = readRawGroup();
        bool number = false;
        if (count) count->trimmed().toInt(&number);
        if (!number) {
          pos_ = save;
          failed_ = false;
          error_.clear();
        }
      }
    } else if (name == u"gathered" || name == u"gather" || name == u"gather*" ||
               name == u"multline" || name == u"multline*" || name == u"equation" ||
               name == u"equation*") {
      shape.columns = {'c'};
      shape.cellStyle = display;
      shape.jot = true;
    } else if (name == u"cases" || name == u"dcases" || name == u"rcases") {
      shape.columns = {'l', 'l'};
      shape.stretch = 1.2;
      shape.delimited = true;
      shape.open = name == u"rcases" ? 0 : '{';
      shape.close = name == u"rcases" ? '}' : 0;
      if (name == u"dcases") shape.cellStyle = display;
    } else {
      return fail(QStringLiteral("unknown environment ") + name);
    }
    std::vector<std::vector<TexBox>> grid(1);
    for (;;) {
      Style cell = shape.cellStyle;
      FontMode mode = FontMode::normal;
      Stop stop = Stop::end;
      Atoms items;
      const std::size_t column = grid.back().size();
      // The right half of an aligned pair starts as if after an empty atom, so "= b" keeps
      // the space before its relation.
      if (shape.alignedPairs && column % 2 == 1) items.push_back(boxAtom(TexBox{}, C::ord, cell));
      Atoms parsed = parseList(cell, mode, stop, inArray);
      if (failed_) return false;
      items.insert(items.end(), std::make_move_iterator(parsed.begin()),
                   std::make_move_iterator(parsed.end()));
      grid.back().push_back(hbox(items));
      if (stop == Stop::row) {
        grid.emplace_back();
        continue;
      }
      if (stop == Stop::endEnv) {
        const std::optional<QString> endName = readRawGroup();
        if (!endName) return false;
        if (endName->trimmed() != name) return fail(QStringLiteral("mismatched \\end"));
        break;
      }
      if (stop != Stop::cell) return fail(QStringLiteral("missing \\end"));
    }
    // A last line break leaves an empty row behind.
    if (grid.size() > 1 && grid.back().size() == 1 && grid.back().front().items.empty() &&
        grid.back().front().width == 0)
      grid.pop_back();
    TexBox box = stackRows(grid, shape.columns, shape.cellStyle, shape.columnGap,
                           shape.outerPadding, shape.stretch, shape.jot, shape.alignedPairs);
    if (shape.delimited) {
      const qreal e = em(st);
      const qreal axis = kAxis * e;
      const qreal delta = std::max(box.height - axis, box.depth + axis);
      const qreal total =
          std::max(2 * delta * kDelimiterFactor, 2 * delta - kDelimiterShortfall * e);
      TexBox open = shape.open ? delimiter(shape.open, total, st) : TexBox{};
      TexBox close = shape.close ? delimiter(shape.close, total, st) : TexBox{};
      TexBox gap;
      gap.width = shape.open == '{' || shape.close == '}' ? 0.15 * e : 0;
      box = concat({&open, &gap, &box, &gap, &close});
    }
    atoms.push_back(boxAtom(std::move(box), shape.delimited ? C::inner : C::ord, st));
    return true;
  }

  // Rows of cells, each row as tall as its tallest cell and at least a strut, the whole centred
  // on the axis.
  TexBox stackRows(const std::vector<std::vector<TexBox>>& grid, const QVector<char>& columns,
                   Style st, qreal columnGapEm, bool outerPadding, qreal stretch, bool jot,
                   bool alignedPairs = false) {
    const qreal e = em(st);
    const qreal skip = stretch * kBaselineSkip * e;
    std::size_t columnCount = 0;
    for (const auto& row : grid)
      columnCount = std::max(columnCount, row.size());
    std::vector<qreal> widths(columnCount, 0);
    std::vector<qreal> heights, depths;
    for (const auto& row : grid) {
      qreal h = 0.7 * skip, d = 0.3 * skip;
      for (std::size_t j = 0; j < row.size(); ++j) {
        widths[j] = std::max(widths[j], row[j].width);
        h = std::max(h, row[j].height);
        d = std::max(d, row[j].depth);
      }
      heights.push_back(h);
      depths.push_back(d + (jot ? kJot * e : 0));
    }
    if (jot && !depths.empty()) depths.back() -= kJot * e;
    std::vector<qreal> xs(columnCount, 0);
    qreal x = outerPadding ? columnGapEm * e / 2 : 0;
    for (std::size_t j = 0; j < columnCount; ++j) {
      if (j > 0 && (!alignedPairs || j % 2 == 0)) x += columnGapEm * e;
      xs[j] = x;
      x += widths[j];
    }
    if (outerPadding) x += columnGapEm * e / 2;
    qreal total = 0;
    for (std::size_t i = 0; i < heights.size(); ++i)
      total += heights[i] + depths[i];
    TexBox box;
    box.width = x;
    box.height = total / 2 + kAxis * e;
    box.depth = total / 2 - kAxis * e;
    qreal y = -box.height;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      y += heights[i];
      for (std::size_t j = 0; j < grid[i].size(); ++j) {
        const char align = columns[std::min<qsizetype>(qsizetype(j), columns.size() - 1)];
        const char a = alignedPairs ? (j % 2 == 0 ? 'r' : 'l') : align;
        const qreal free = widths[j] - grid[i][j].width;
        const qreal cx = xs[j] + (a == 'l' ? 0 : a == 'r' ? free : free / 2);
        box.place(grid[i][j], cx, y);
      }
      y += depths[i];
    }
    return box;
  }

  QStringView s_;
  qsizetype pos_ = 0;
  qreal px_;
  QFont textFont_;
  TexFonts& fonts_;
  int depth_ = 0;
  QColor color_; // invalid: the formula's colour
  bool failed_ = false;
  QString error_;
};

} // namespace

TexTypesetResult typesetTex(const QString& tex, bool display, qreal pixelSize,
                            const QFont& textFont) {
  Typesetter typesetter(tex, pixelSize, textFont);
  std::optional<TexBox> box = typesetter.run(display);
  if (!box) return {std::nullopt, typesetter.error()};
  return {std::move(box), {}};
}

} // namespace yorb::richtext
