#pragma once

// The typesetter behind typesetTex, shared by the files that hold its parts: reading and the
// command table (TexTypesetter.cpp), atoms and lists of them (TexAtoms.cpp), fractions, radicals,
// accents and delimiters (TexFractions.cpp), scripts and limits (TexScripts.cpp), and arrays and
// alignment (TexArrays.cpp). Private to them.

#include "richtext/TexBox.h"
#include "richtext/TexBraces.h"
#include "richtext/TexFonts.h"
#include "richtext/TexSymbols.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

namespace yorb::richtext::tex {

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
inline constexpr int kSpacing[8][8] = {
    {0, 1, -2, -3, 0, 0, 0, -1},     {1, 1, 0, -3, 0, 0, 0, -1},     {-2, -2, 0, 0, -2, 0, 0, -2},
    {-3, -3, 0, 0, -3, 0, 0, -3},    {0, 0, 0, 0, 0, 0, 0, 0},       {0, 1, -2, -3, 0, 0, 0, -1},
    {-1, -1, 0, -1, -1, -1, -1, -1}, {-1, 1, -2, -3, -1, 0, -1, -1},
};

// `glyph` moved up or down so that its middle sits on the maths axis (`e` is the style's em):
// how delimiters and large operators stand.
inline TexBox centredOnAxis(const TexBox& glyph, qreal e) {
  const qreal shift = (glyph.height - glyph.depth) / 2 - kAxis * e;
  TexBox box;
  box.place(glyph, 0, shift);
  box.width = glyph.width;
  box.height = glyph.height - shift;
  box.depth = glyph.depth + shift;
  return box;
}

inline bool isLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool isLowerGreek(char32_t c) {
  return (c >= 0x03B1 && c <= 0x03C9) || c == 0x03D1 || c == 0x03D5 || c == 0x03D6 || c == 0x03F1 ||
         c == 0x03F5;
}

inline bool isUpperGreek(char32_t c) {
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

inline Variants variantsOf(char32_t c) {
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

  std::optional<TexBox> run(bool display);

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

  void skipSpace();

  char32_t readCodePoint();

  // After a backslash: a run of letters, or one other character.
  QString readCommandName();

  // A braced group's text as written, braces balanced.
  std::optional<QString> readRawGroup();

  // An optional [ … ] argument as written.
  std::optional<QString> readOptional();

  Dimension readDimension(const QString& text, Style st) const;

  // --- boxes of characters ----------------------------------------------------------------

  TexBox glyphBox(TexFont font, quint32 glyph, Style st);

  // A run of characters no formula font has, in the interface font.
  TexBox textRunBox(const QString& text, Style st);

  std::optional<std::pair<TexFont, quint32>> findGlyph(char32_t c,
                                                       std::initializer_list<TexFont> fonts);

  TexFont fontFor(char32_t c, FontMode mode) const;

  TexBox charBox(char32_t c, Style st, FontMode mode);

  Atom charAtom(char32_t c, Style st, FontMode mode, C cls);

  // Text as in \text: its characters in a text font, spaces kept, the interface font for
  // what the formula fonts lack.
  std::optional<TexBox> textBox(const QString& raw, Style st, TexFont font);

  void appendTextChar(TexBox& box, char32_t code, Style st, TexFont font, QString& missing);

  void addRule(TexBox& box, qreal x, qreal top, qreal w, qreal h) const;

  // --- lists ------------------------------------------------------------------------------

  qreal spaceBetween(C left, C right, Style st) const;

  TexBox finalize(const Atom& a);

  TexBox limitsBox(const Atom& a);

  TexBox hbox(Atoms& atoms);

  Atom boxAtom(TexBox box, C cls, Style st);

  Atom spaceAtom(qreal width, Style st);

  // One argument: a braced group or a single token, laid out in `st`.
  std::optional<TexBox> argument(Style st, FontMode mode = FontMode::normal);

  // --- the parser -------------------------------------------------------------------------

  Atoms parseList(Style& st, FontMode& mode, Stop& stop, unsigned context);

  Atom& lastForScript(Atoms& atoms, Style st);

  // Reads one token into `atoms`; true when it ends the list (and `stop` says how).
  bool parseToken(Atoms& atoms, Style& st, FontMode& mode, unsigned context, Stop* stop);

  bool command(const QString& name, Atoms& atoms, Style& st, FontMode& mode, unsigned context,
               Stop* stop);

  // The commands of operators written as words, limits and moduli (TexScripts.cpp), and of
  // fractions, binomials and roots (TexFractions.cpp): nothing for a name that is none of theirs,
  // else what command() returns.
  std::optional<bool> operatorCommand(const QString& name, Atoms& atoms, Style st);
  std::optional<bool> fractionCommand(const QString& name, Atoms& atoms, Style st);

  TexBox concat(std::initializer_list<const TexBox*> boxes);

  // The delimiter after \left, \right, \middle or \big: a character, a symbol or "." for none.
  std::optional<char32_t> delimiterName();

  // A delimiter of at least `total` height and depth, centred on the axis; the largest size
  // stretched when none is tall enough. `fixedSize` 1 to 4 picks that size outright.
  TexBox delimiter(char32_t c, qreal total, Style st, int fixedSize = 0);

  TexBox fraction(const TexBox& num, const TexBox& den, Style st, bool bar);

  TexBox radical(const TexBox& body, const std::optional<TexBox>& index, Style st);

  TexBox accent(const TexBox& base, char32_t mark, bool wide, Style st);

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

  bool environment(Atoms& atoms, Style st);

  // Rows of cells, each row as tall as its tallest cell and at least a strut, the whole centred
  // on the axis.
  TexBox stackRows(const std::vector<std::vector<TexBox>>& grid, const QVector<char>& columns,
                   Style st, qreal columnGapEm, bool outerPadding, qreal stretch, bool jot,
                   bool alignedPairs = false);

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

} // namespace yorb::richtext::tex
