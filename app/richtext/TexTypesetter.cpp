/*
 * Parses a TeX formula in a single recursive descent and builds its layout as it reads, with no
 * separate syntax tree. typesetTex makes a Typesetter and calls run, which has parseList gather
 * atoms row by row; parseToken handles one token and hands backslash names to command, which may
 * start nested lists. A finished list becomes a box through hbox, and that box becomes an atom of
 * the list around it. Position, colour, nesting depth and the failed flag are shared by all
 * levels, so after a failure each level returns at once. Vertical offsets grow downwards from the
 * baseline, while box heights are positive above it.
 */
#include "richtext/TexTypesetter.h"

#include "richtext/TexTypesetting.h"

namespace yorb::richtext {

namespace tex {

// Style and font mode live outside the loop, so a switch such as \displaystyle in one row still
// holds in the next, while parseList puts the colour back after each row. The result is empty
// exactly when a failure was reported, and error() then has the message.
std::optional<TexBox> Typesetter::run(bool display) {
  if (!fonts_.available()) return fail(QStringLiteral("formula fonts are missing")), std::nullopt;
  // The length counts UTF-16 units, so a character outside the basic plane counts twice.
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
  // A single row is returned as it is, without going through stackRows.
  if (rows.size() == 1) return std::move(rows.front());
  std::vector<std::vector<TexBox>> grid;
  for (TexBox& row : rows)
    grid.push_back({std::move(row)});
  // Each row is a grid row of one cell, so the formula becomes a single centred column.
  return stackRows(grid, {'c'}, style, 0, false, 1.0, true);
}

// A comment runs from % up to the newline; the newline itself is then eaten as a space by the next
// turn of the loop. An escaped \% never gets here as a comment, because the backslash is read
// first and readCommandName takes the sign.
void Typesetter::skipSpace() {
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

// Must not be called at the end of the input, as it reads a unit without checking. A surrogate
// pair such as D835 DC00 is joined into U+1D400 and moves the position by two; a surrogate without
// its partner is returned as its own value.
char32_t Typesetter::readCodePoint() {
  const QChar c = s_[pos_++];
  if (c.isHighSurrogate() && !atEnd() && s_[pos_].isLowSurrogate())
    return QChar::surrogateToUcs4(c, s_[pos_++]);
  return c.unicode();
}

// The backslash has already been consumed. A name is either a run of letters or exactly one other
// character, so "\alpha2" gives "alpha" and "\,x" gives ",". The result is empty only at the end
// of the input.
QString Typesetter::readCommandName() {
  if (atEnd()) return {};
  const qsizetype start = pos_;
  if (isLetter(s_[pos_])) {
    while (!atEnd() && isLetter(s_[pos_]))
      ++pos_;
    // A star belongs to the name for these two commands only; after any other name it stays in the
    // input and is read as a character of the formula.
    if (!atEnd() && s_[pos_] == u'*') {
      const QString name = s_.mid(start, pos_ - start).toString();
      if (name == u"operatorname" || name == u"hspace") ++pos_;
    }
    const QString name = s_.mid(start, pos_ - start).toString();
    // Spaces after a letter name only end the name. After a one-character name they are left for
    // the next reader.
    skipSpace();
    return name;
  }
  ++pos_;
  return s_.mid(start, 1).toString();
}

// Returns the text between balanced braces unparsed, for commands whose argument is not a formula:
// labels, colours, dimensions and text. "{a{b}c}" gives "a{b}c", the depth going 1, 2, 1, 0.
std::optional<QString> Typesetter::readRawGroup() {
  skipSpace();
  if (peek() != u'{') return fail(QStringLiteral("expected {")), std::nullopt;
  ++pos_;
  const qsizetype start = pos_;
  int depth = 1;
  while (!atEnd()) {
    const QChar c = s_[pos_];
    // A backslash and the character after it are passed over together, so \{ and \} don't change
    // the depth. Both stay in the returned text.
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
  // A backslash as the last character makes the step of two overshoot the end, so the position is
  // set back to it.
  pos_ = s_.size();
  return fail(QStringLiteral("missing }")), std::nullopt;
}

// An empty result means either that there is no bracket or that the closing one is missing; a
// caller that must tell them apart looks at failed_. Leading spaces are consumed in both cases.
std::optional<QString> Typesetter::readOptional() {
  skipSpace();
  if (peek() != u'[') return std::nullopt;
  const qsizetype start = ++pos_;
  int depth = 0;
  while (!atEnd()) {
    const QChar c = s_[pos_];
    if (c == u'{') ++depth;
    if (c == u'}') --depth;
    // A ] inside braces doesn't close the argument: "[a{]}b]" gives "a{]}b".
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

// Converts a TeX length to the em of the given style, so the same text gives a smaller length in a
// script. "18mu" is 18/18 = 1 em and "2cm" is 2 * 2.845 = 5.69 em. Text that doesn't match gives a
// default Dimension, which callers detect through its ok member. The units px and bp count as pt.
Dimension Typesetter::readDimension(const QString& text, Style st) const {
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*(em|ex|pt|mu|px|mm|cm|in|bp)\\s*$"));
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
  // The limit keeps huge lengths from blowing up the layout: "30in" would be about 217 em and
  // becomes 50. Negative lengths are allowed down to -50 em.
  return {std::clamp(v * factor, -50 * e, 50 * e), true};
}

// Reads atoms until a token ends the list, and reports through stop which one it was. The context
// bits say which endings are legal here. The ending token is consumed, but what follows it is not:
// after \right the delimiter is still unread, and after \end the environment name. st and mode are
// references, so switches inside the list are seen by the caller afterwards.
Atoms Typesetter::parseList(Style& st, FontMode& mode, Stop& stop, unsigned context) {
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
    // Running out of input is normal only for a list that no brace, \left or array has opened; the
    // others name the ending they still wait for.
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
  // This runs after a failure as well, so the colour and the depth are restored however the loop
  // ended.
  color_ = outerColor;
  --depth_;
  return atoms;
}

// Returns true when the list is over, either because stop was set or because something failed, so
// callers check failed_ to tell which. False means the token was dealt with and reading goes on.
// stop is written only under a matching context bit, so it may be null when context is 0.
bool Typesetter::parseToken(Atoms& atoms, Style& st, FontMode& mode, unsigned context, Stop* stop) {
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
    // The group works on copies of style and mode, so a switch such as \bf or \displaystyle inside
    // the braces ends with them.
    Style inner = st;
    FontMode innerMode = mode;
    Stop innerStop = Stop::end;
    Atoms group = parseList(inner, innerMode, innerStop, inBrace);
    if (failed_) return true;
    // The whole group becomes one ordinary atom whatever it holds, so "a{+}b" loses the spacing of
    // a binary operator.
    atoms.push_back(boxAtom(hbox(group), C::ord, st));
    return false;
  }
  if (c == u'^' || c == u'_') {
    ++pos_;
    const bool up = c == u'^';
    // The script is parsed before its base is looked up, because the reference into atoms should
    // not be held while more input is read.
    std::optional<TexBox> script = argument(up ? st.sup() : st.sub());
    if (!script) return true;
    Atom& base = lastForScript(atoms, st);
    std::optional<TexBox>& slot = up ? base.sup : base.sub;
    // A slot can be filled once, so "x^a^b" is refused, while "x^a_b" fills two different slots.
    if (slot) return fail(QStringLiteral("double script")), true;
    slot = std::move(script);
    return false;
  }
  if (c == u'\'') {
    // A run of primes is gathered into one box and set as a single superscript: in f'' the second
    // prime is placed at the width of the first.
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
  // The keyboard hyphen and asterisk are drawn as the minus sign and the asterisk operator. The
  // class is looked up for the replacement, so texClassOfCharacter has to know U+2212 and U+2217.
  const char32_t drawn = code == '-' ? 0x2212 : code == '*' ? 0x2217 : code;
  atoms.push_back(charAtom(drawn, st, mode, texClassOfCharacter(drawn)));
  return false;
}

// Tries the groups of commands in turn and returns with the same meaning as parseToken. Arguments
// are read in the order in which they stand in the source, so the calls to argument, readRawGroup
// and delimiterName must not be swapped.
bool Typesetter::command(const QString& name, Atoms& atoms, Style& st, FontMode& mode,
                         unsigned context, Stop* stop) {
  const qreal e = em(st);
  // Ends of lists.
  if (name == u"\\" || name == u"cr" || name == u"newline") {
    if (context & (inArray | topLevel)) {
      // The optional extra space, as in \\[2pt], is read so that it isn't drawn, and its value is
      // dropped. A missing ] sets failed_, which the caller sees after the list ends.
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
  // The text is read and thrown away; only a missing or unclosed group ends the list.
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
  // The font holds for the argument alone, whereas the switches below change mode for the rest of
  // the list.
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
  // Both helpers return no value for a name that isn't theirs; otherwise the bool is the result to
  // pass on, true ending the list.
  if (const std::optional<bool> done = operatorCommand(name, atoms, st)) return *done;
  if (const std::optional<bool> done = fractionCommand(name, atoms, st)) return *done;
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
    // The base is set cramped, TeX's rule for material under an accent or a line.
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
      // The rule has a gap of three thicknesses below it and one thickness of space above. With t
      // = 1 and a base height of 10 it covers 13 to 14 above the baseline and the box is 15 high.
      // The underline mirrors this below the depth.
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
    // This atom is only a carrier for limitsBox, which stacks script and base; the list receives
    // the stacked result as a fresh atom, so a script written afterwards belongs to the whole
    // stack.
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
      // Inside a script, level 2 or 3 is raised to 1, so the framed formula is set at text size;
      // display style stays 0.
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
    // The four rules lie inside the measured box: the bottom one starts at depth - t and the right
    // one at width - t, so the frame never sticks out over its neighbours.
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
    // The base is measured but never placed, so nothing is drawn. \hphantom keeps the width only,
    // \vphantom the height and depth only.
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
    // A chain such as \not\not\not recurses through parseToken without passing parseList, so the
    // depth has to be counted here too.
    if (depth_ + 1 > kMaxDepth) return fail(QStringLiteral("nested too deeply")), true;
    ++depth_;
    // With context 0 no token may end a list, which makes the null stop valid: a } or & here is
    // reported as an error.
    const bool ended = atEnd() || parseToken(next, st, mode, 0, nullptr);
    --depth_;
    // A token can succeed without producing an atom, as \rm does, and that leaves nothing to
    // strike through. A message already set by the token is kept.
    if (ended || next.empty()) {
      if (!failed_) fail(QStringLiteral("\\not without a symbol"));
      return true;
    }
    Atom a = std::move(next.back());
    TexBox slash = charBox('/', st, FontMode::rm);
    // The slash is centred on the symbol: with widths 8 and 5 it starts at 1.5.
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
      // No restoring is needed here, since parseList puts the outer colour back when the current
      // list ends.
      color_ = color;
      return false;
    }
    const QColor outer = color_;
    color_ = color;
    std::optional<TexBox> box = argument(st, mode);
    // Restored before the result is checked, so a failed argument doesn't leave the colour
    // changed.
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
    // A base narrower than the arrowhead is centred under it: widths 6 and 10 give a box of 10
    // with the base at 2.
    const qreal w = std::max(base->width, head.width);
    const qreal headBaseline = -(base->height + gap + head.depth);
    TexBox box;
    box.width = w;
    box.place(*base, (w - base->width) / 2, 0);
    box.place(head, right ? w - head.width : 0, headBaseline);
    const qreal t = std::max(kRule * e, kMinRule * 0.8);
    const qreal middle = headBaseline - (head.height - head.depth) / 2;
    // The shaft runs at mid-height of the head and stops halfway into it, so no gap shows between
    // them. With a width of 30 and a head of 10, the right arrow's head covers 20 to 30 and its
    // shaft 0 to 25; the left arrow's shaft covers 5 to 30.
    addRule(box, right ? 0 : head.width * 0.5, middle - t / 2, w - head.width * 0.5, t);
    box.height = -headBaseline + head.height;
    box.depth = base->depth;
    atoms.push_back(boxAtom(std::move(box), C::ord, st));
    return false;
  }
  if (name == u"xrightarrow" || name == u"xleftarrow") {
    const std::optional<QString> under = readOptional();
    // An absent label is fine, but an unclosed one also comes back empty, so only the flag tells
    // them apart.
    if (failed_) return true;
    std::optional<TexBox> over = argument(st.sup());
    if (!over) return true;
    std::optional<TexBox> below;
    if (under) {
      // The label was taken as raw text, so a second Typesetter parses it at script size. It
      // starts from the current depth plus one, which keeps nested labels within the same depth
      // limit, and its error is passed on.
      Typesetter inner(*under, em(st.sup()), textFont_, depth_ + 1);
      below = inner.run(false);
      if (!below) return fail(inner.error()), true;
    }
    const bool right = name == u"xrightarrow";
    const TexBox head = charBox(right ? 0x2192 : 0x2190, st, FontMode::rm);
    const qreal pad = 0.3 * e;
    // Wide enough for the wider label with padding on both sides, and never less than 1.6 heads so
    // that some shaft remains. With e = 10, a label of 20 and a head of 10 this is max(26, 16) =
    // 26.
    const qreal w =
        std::max({over->width + 2 * pad, below ? below->width + 2 * pad : 0.0, head.width * 1.6});
    const qreal axis = kAxis * e;
    const qreal half = (head.height + head.depth) / 2;
    // This baseline puts the middle of the head on the math axis, so it reaches half above and
    // half below the axis, which the label positions rely on.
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
      // Three mu go between dots but not before the first, so the total is three dot widths plus
      // e/3.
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
    // There is always one more separator than there are segments: "\left( a \middle| b \right)"
    // gives two segments and three delimiters. The drawing loop below puts separators[i] before
    // parts[i] and the last one after the loop.
    std::vector<char32_t> separators{*open};
    for (;;) {
      // Each segment starts afresh from the outer style and font, so a switch before \middle
      // doesn't reach past it.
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
    // Delimiters are symmetric about the axis, so the larger reach above or below it decides.
    // Twice that would cover everything; the next line lets them fall short by a factor or by a
    // fixed amount, whichever leaves them taller. All segments are measured first, so every
    // delimiter gets the same size.
    const qreal delta = std::max(height - axis, depth + axis);
    const qreal total = std::max(2 * delta * kDelimiterFactor, 2 * delta - kDelimiterShortfall * e);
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
    // Indexed by the sizes 1 to 4 from the table, the first entry being a filler. \biggl has size
    // 3, so it is 2.4 em tall, and its final l makes it an opening atom.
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
      // Glyph 0 means the font lacks the character, and the whole formula then fails instead of
      // showing a gap.
      const quint32 g = fonts_.glyph(font, symbol->code);
      if (!g) return fail(QStringLiteral("missing operator glyph")), true;
      TexBox glyph = glyphBox(font, g, st);
      TexBox box = centredOnAxis(glyph, e);
      box.italic = glyph.italic;
      Atom a = boxAtom(std::move(box), C::op, st);
      a.largeOp = true;
      a.limits = symbol->limits;
      atoms.push_back(std::move(a));
      return false;
    }
    // Only Greek letters follow the current font mode; other symbols are always taken upright.
    Atom a =
        charAtom(symbol->code, st,
                 isLowerGreek(symbol->code) || isUpperGreek(symbol->code) ? mode : FontMode::rm,
                 symbol->cls);
    atoms.push_back(std::move(a));
    return false;
  }
  return fail(QStringLiteral("unknown command \\") + name), true;
}

} // namespace tex

// The result holds either the box or the error message. The Typesetter reads tex through a string
// view, so the string must outlive it, as it does here.
TexTypesetResult typesetTex(const QString& tex, bool display, qreal pixelSize,
                            const QFont& textFont) {
  tex::Typesetter typesetter(tex, pixelSize, textFont);
  std::optional<TexBox> box = typesetter.run(display);
  if (!box) return {std::nullopt, typesetter.error()};
  return {std::move(box), {}};
}

} // namespace yorb::richtext
