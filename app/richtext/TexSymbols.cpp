/*
 * Maps command names and directly typed characters to the class that governs their spacing, and
 * command names also to a code point and the flags of large operators. Names are looked up in a
 * table that the first call to texSymbol() builds from kRows and that does not change afterwards;
 * typed characters go through a separate switch. The two share no data, so a symbol that can be
 * written both ways needs matching entries in both, as "leq" and U+2264 have.
 */
#include "richtext/TexSymbols.h"

#include <QHash>
#include <QString>

namespace yorb::richtext {

namespace {

using C = TexClass;

// The plain form of an entry, simple enough for kRows to be a compile-time constant. texSymbol()
// copies its values into a TexSymbol, with the name as the key.
struct Row {
  // Written without the backslash, in Latin-1, and matched with case: "gamma" and "Gamma" are
  // different symbols. Several names may lead to the same code, as "le" and "leq" do.
  const char* name;
  // A Unicode code point, not a glyph index. The Greek variants need care: "phi" is U+03D5 and
  // "varphi" U+03C6, just as "epsilon" is U+03F5 and "varepsilon" U+03B5.
  char32_t code;
  // Belongs to the name rather than to the code: U+22A5 is ordinary as "bot" but a relation as
  // "perp". Typesetter::delimiterName() also relies on it, accepting a name classed as open or
  // close as a delimiter.
  C cls;
  // Left out for ordinary rows; the rows for sums, integrals and the other big operators set it.
  bool large = false;
  // Tells sums from integrals: "sum" has it set, while "int" is large without it. On an atom,
  // finalize() asks for both flags before it stacks scripts above and below.
  bool limits = false;
};

// Letters, symbols, relations, operators and delimiters as agents write them.
constexpr Row kRows[] = {
    // Greek
    {"alpha", 0x03B1, C::ord},
    {"beta", 0x03B2, C::ord},
    {"gamma", 0x03B3, C::ord},
    {"delta", 0x03B4, C::ord},
    {"epsilon", 0x03F5, C::ord},
    {"varepsilon", 0x03B5, C::ord},
    {"zeta", 0x03B6, C::ord},
    {"eta", 0x03B7, C::ord},
    {"theta", 0x03B8, C::ord},
    {"vartheta", 0x03D1, C::ord},
    {"iota", 0x03B9, C::ord},
    {"kappa", 0x03BA, C::ord},
    {"lambda", 0x03BB, C::ord},
    {"mu", 0x03BC, C::ord},
    {"nu", 0x03BD, C::ord},
    {"xi", 0x03BE, C::ord},
    {"omicron", 0x03BF, C::ord},
    {"pi", 0x03C0, C::ord},
    {"varpi", 0x03D6, C::ord},
    {"rho", 0x03C1, C::ord},
    {"varrho", 0x03F1, C::ord},
    {"sigma", 0x03C3, C::ord},
    {"varsigma", 0x03C2, C::ord},
    {"tau", 0x03C4, C::ord},
    {"upsilon", 0x03C5, C::ord},
    {"phi", 0x03D5, C::ord},
    {"varphi", 0x03C6, C::ord},
    {"chi", 0x03C7, C::ord},
    {"psi", 0x03C8, C::ord},
    {"omega", 0x03C9, C::ord},
    {"Gamma", 0x0393, C::ord},
    {"Delta", 0x0394, C::ord},
    {"Theta", 0x0398, C::ord},
    {"Lambda", 0x039B, C::ord},
    {"Xi", 0x039E, C::ord},
    {"Pi", 0x03A0, C::ord},
    {"Sigma", 0x03A3, C::ord},
    {"Upsilon", 0x03A5, C::ord},
    {"Phi", 0x03A6, C::ord},
    {"Psi", 0x03A8, C::ord},
    {"Omega", 0x03A9, C::ord},
    // Ordinary symbols
    {"infty", 0x221E, C::ord},
    {"partial", 0x2202, C::ord},
    {"nabla", 0x2207, C::ord},
    {"forall", 0x2200, C::ord},
    {"exists", 0x2203, C::ord},
    {"nexists", 0x2204, C::ord},
    {"emptyset", 0x2205, C::ord},
    {"varnothing", 0x2205, C::ord},
    {"neg", 0x00AC, C::ord},
    {"lnot", 0x00AC, C::ord},
    {"hbar", 0x210F, C::ord},
    {"ell", 0x2113, C::ord},
    {"Re", 0x211C, C::ord},
    {"Im", 0x2111, C::ord},
    {"wp", 0x2118, C::ord},
    {"aleph", 0x2135, C::ord},
    {"angle", 0x2220, C::ord},
    {"triangle", 0x25B3, C::ord},
    {"prime", 0x2032, C::ord},
    {"top", 0x22A4, C::ord},
    {"bot", 0x22A5, C::ord},
    {"surd", 0x221A, C::ord},
    {"vdots", 0x22EE, C::ord},
    {"ddots", 0x22F1, C::inner},
    {"degree", 0x00B0, C::ord},
    {"%", '%', C::ord},
    {"$", '$', C::ord},
    {"#", '#', C::ord},
    {"&", '&', C::ord},
    {"_", '_', C::ord},
    {"S", 0x00A7, C::ord},
    {"P", 0x00B6, C::ord},
    {"checkmark", 0x2713, C::ord},
    {"square", 0x25A1, C::ord},
    {"Box", 0x25A1, C::ord},
    {"blacksquare", 0x25A0, C::ord},
    {"therefore", 0x2234, C::rel},
    {"because", 0x2235, C::rel},
    {"dagger", 0x2020, C::bin},
    {"ddagger", 0x2021, C::bin},
    {"imath", 0x0131, C::ord},
    {"jmath", 0x0237, C::ord},
    {"star", 0x22C6, C::bin},
    {"clubsuit", 0x2663, C::ord},
    {"diamondsuit", 0x2662, C::ord},
    {"heartsuit", 0x2661, C::ord},
    {"spadesuit", 0x2660, C::ord},
    {"flat", 0x266D, C::ord},
    {"natural", 0x266E, C::ord},
    {"sharp", 0x266F, C::ord},
    // Binary operators
    {"pm", 0x00B1, C::bin},
    {"mp", 0x2213, C::bin},
    {"times", 0x00D7, C::bin},
    {"div", 0x00F7, C::bin},
    {"cdot", 0x22C5, C::bin},
    {"ast", 0x2217, C::bin},
    {"circ", 0x2218, C::bin},
    {"bullet", 0x2219, C::bin},
    {"cap", 0x2229, C::bin},
    {"cup", 0x222A, C::bin},
    {"wedge", 0x2227, C::bin},
    {"land", 0x2227, C::bin},
    {"vee", 0x2228, C::bin},
    {"lor", 0x2228, C::bin},
    {"setminus", 0x2216, C::bin},
    {"oplus", 0x2295, C::bin},
    {"ominus", 0x2296, C::bin},
    {"otimes", 0x2297, C::bin},
    {"oslash", 0x2298, C::bin},
    {"odot", 0x2299, C::bin},
    {"sqcup", 0x2294, C::bin},
    {"sqcap", 0x2293, C::bin},
    {"uplus", 0x228E, C::bin},
    {"amalg", 0x2A3F, C::bin},
    {"wr", 0x2240, C::bin},
    {"diamond", 0x22C4, C::bin},
    {"bigtriangleup", 0x25B3, C::bin},
    {"bigtriangledown", 0x25BD, C::bin},
    {"triangleleft", 0x25C3, C::bin},
    {"triangleright", 0x25B9, C::bin},
    {"lhd", 0x22B2, C::bin},
    {"rhd", 0x22B3, C::bin},
    // Relations
    {"leq", 0x2264, C::rel},
    {"le", 0x2264, C::rel},
    {"geq", 0x2265, C::rel},
    {"ge", 0x2265, C::rel},
    {"neq", 0x2260, C::rel},
    {"ne", 0x2260, C::rel},
    {"leqslant", 0x2A7D, C::rel},
    {"geqslant", 0x2A7E, C::rel},
    {"equiv", 0x2261, C::rel},
    {"approx", 0x2248, C::rel},
    {"sim", 0x223C, C::rel},
    {"simeq", 0x2243, C::rel},
    {"cong", 0x2245, C::rel},
    {"propto", 0x221D, C::rel},
    {"in", 0x2208, C::rel},
    {"notin", 0x2209, C::rel},
    {"ni", 0x220B, C::rel},
    {"subset", 0x2282, C::rel},
    {"supset", 0x2283, C::rel},
    {"subseteq", 0x2286, C::rel},
    {"supseteq", 0x2287, C::rel},
    {"subsetneq", 0x228A, C::rel},
    {"supsetneq", 0x228B, C::rel},
    {"sqsubseteq", 0x2291, C::rel},
    {"sqsupseteq", 0x2292, C::rel},
    {"to", 0x2192, C::rel},
    {"rightarrow", 0x2192, C::rel},
    {"leftarrow", 0x2190, C::rel},
    {"gets", 0x2190, C::rel},
    {"Rightarrow", 0x21D2, C::rel},
    {"Leftarrow", 0x21D0, C::rel},
    {"leftrightarrow", 0x2194, C::rel},
    {"Leftrightarrow", 0x21D4, C::rel},
    {"longrightarrow", 0x27F6, C::rel},
    {"longleftarrow", 0x27F5, C::rel},
    {"Longrightarrow", 0x27F9, C::rel},
    {"Longleftarrow", 0x27F8, C::rel},
    {"longleftrightarrow", 0x27F7, C::rel},
    {"Longleftrightarrow", 0x27FA, C::rel},
    {"implies", 0x27F9, C::rel},
    {"impliedby", 0x27F8, C::rel},
    {"iff", 0x27FA, C::rel},
    {"mapsto", 0x21A6, C::rel},
    {"longmapsto", 0x27FC, C::rel},
    {"uparrow", 0x2191, C::rel},
    {"downarrow", 0x2193, C::rel},
    {"updownarrow", 0x2195, C::rel},
    {"Uparrow", 0x21D1, C::rel},
    {"Downarrow", 0x21D3, C::rel},
    {"nearrow", 0x2197, C::rel},
    {"searrow", 0x2198, C::rel},
    {"swarrow", 0x2199, C::rel},
    {"nwarrow", 0x2196, C::rel},
    {"hookrightarrow", 0x21AA, C::rel},
    {"hookleftarrow", 0x21A9, C::rel},
    {"rightleftharpoons", 0x21CC, C::rel},
    {"leftrightarrows", 0x21C6, C::rel},
    {"perp", 0x22A5, C::rel},
    {"parallel", 0x2225, C::rel},
    {"mid", 0x2223, C::rel},
    {"nmid", 0x2224, C::rel},
    {"ll", 0x226A, C::rel},
    {"gg", 0x226B, C::rel},
    {"prec", 0x227A, C::rel},
    {"succ", 0x227B, C::rel},
    {"preceq", 0x2AAF, C::rel},
    {"succeq", 0x2AB0, C::rel},
    {"models", 0x22A8, C::rel},
    {"vdash", 0x22A2, C::rel},
    {"dashv", 0x22A3, C::rel},
    {"asymp", 0x224D, C::rel},
    {"doteq", 0x2250, C::rel},
    {"lesssim", 0x2272, C::rel},
    {"gtrsim", 0x2273, C::rel},
    {"approxeq", 0x224A, C::rel},
    {"coloneqq", 0x2254, C::rel},
    {"triangleq", 0x225C, C::rel},
    {"bowtie", 0x22C8, C::rel},
    {"smile", 0x2323, C::rel},
    {"frown", 0x2322, C::rel},
    {"vDash", 0x22A8, C::rel},
    {"leftharpoonup", 0x21BC, C::rel},
    {"rightharpoonup", 0x21C0, C::rel},
    {"nleq", 0x2270, C::rel},
    {"ngeq", 0x2271, C::rel},
    {"nsim", 0x2241, C::rel},
    {"ncong", 0x2247, C::rel},
    {"nsubseteq", 0x2288, C::rel},
    {"nsupseteq", 0x2289, C::rel},
    // Punctuation
    {"colon", ':', C::punct},
    {"ldotp", '.', C::punct},
    {"cdotp", 0x22C5, C::punct},
    // Delimiters
    {"lbrace", '{', C::open},
    {"rbrace", '}', C::close},
    {"{", '{', C::open},
    {"}", '}', C::close},
    {"langle", 0x27E8, C::open},
    {"rangle", 0x27E9, C::close},
    {"lfloor", 0x230A, C::open},
    {"rfloor", 0x230B, C::close},
    {"lceil", 0x2308, C::open},
    {"rceil", 0x2309, C::close},
    {"lvert", '|', C::open},
    {"rvert", '|', C::close},
    {"lVert", 0x2225, C::open},
    {"rVert", 0x2225, C::close},
    {"vert", '|', C::ord},
    {"Vert", 0x2225, C::ord},
    {"|", 0x2225, C::ord},
    {"backslash", '\\', C::ord},
    {"lbrack", '[', C::open},
    {"rbrack", ']', C::close},
    // Large operators
    {"sum", 0x2211, C::op, true, true},
    {"prod", 0x220F, C::op, true, true},
    {"coprod", 0x2210, C::op, true, true},
    {"int", 0x222B, C::op, true, false},
    {"iint", 0x222C, C::op, true, false},
    {"iiint", 0x222D, C::op, true, false},
    {"oint", 0x222E, C::op, true, false},
    {"bigcup", 0x22C3, C::op, true, true},
    {"bigcap", 0x22C2, C::op, true, true},
    {"bigvee", 0x22C1, C::op, true, true},
    {"bigwedge", 0x22C0, C::op, true, true},
    {"bigoplus", 0x2A01, C::op, true, true},
    {"bigotimes", 0x2A02, C::op, true, true},
    {"bigodot", 0x2A00, C::op, true, true},
    {"biguplus", 0x2A04, C::op, true, true},
    {"bigsqcup", 0x2A06, C::op, true, true},
};

} // namespace

// Expects the name without its backslash, so "langle" gives U+27E8 as an opening symbol. An
// unknown name gives nullptr, which callers must check for. The pointer leads into the static
// table, so it stays valid until the program's statics are destroyed and must not be deleted.
const TexSymbol* texSymbol(QStringView command) {
  // The language guarantees that this initialisation runs once, even when several threads make the
  // first call together. Later calls only read the table, so they need no lock.
  static const QHash<QString, TexSymbol> table = [] {
    QHash<QString, TexSymbol> t;
    // An insert replaces an entry with the same key, so if a name were listed twice the later row
    // would win.
    for (const Row& row : kRows)
      t.insert(QString::fromLatin1(row.name), TexSymbol{row.code, row.cls, row.large, row.limits});
    return t;
  }();
  // The table is keyed by QString, so the view is copied into one for the search.
  const auto it = table.constFind(command.toString());
  // The address is that of the entry inside the table; it stays put because nothing is inserted
  // once the table is built.
  return it == table.cend() ? nullptr : &*it;
}

// Looks at the character alone, not at its neighbours: a minus is binary here both in "a-b" and at
// the start of "-x", so telling a sign from an operator is not done at this point. Characters not
// listed, such as letters and digits, are ordinary.
TexClass texClassOfCharacter(char32_t c) {
  switch (c) {
  // The keyboard forms share a class with their mathematical counterparts: the hyphen with U+2212
  // and the asterisk with U+2217.
  case '+':
  case '-':
  case '*':
  case 0x2212:
  case 0x00B1:
  case 0x00D7:
  case 0x00F7:
  case 0x22C5:
  case 0x2217:
  case 0x2218:
  case 0x2229:
  case 0x222A:
  case 0x2227:
  case 0x2228:
  case 0x2295:
  case 0x2297:
    return C::bin;
  case '=':
  case '<':
  case '>':
  // A typed colon is a relation, as in a ratio, whereas the "colon" command is punctuation in the
  // table.
  case ':':
  case 0x2264:
  case 0x2265:
  case 0x2260:
  case 0x2261:
  case 0x2248:
  case 0x223C:
  case 0x2208:
  case 0x2209:
  case 0x2282:
  case 0x2283:
  case 0x2286:
  case 0x2287:
  case 0x2192:
  case 0x2190:
  case 0x21D2:
  case 0x21D4:
  case 0x2194:
  case 0x221D:
  case 0x2245:
  case 0x27F9:
  case 0x21A6:
    return C::rel;
  // The full stop is not listed, so "3.14" consists of ordinary characters only; the "ldotp"
  // command gives a dot classed as punctuation.
  case ',':
  case ';':
    return C::punct;
  case '(':
  case '[':
  // Agrees with "langle" in the table, as U+27E9 below does with "rangle".
  case 0x27E8:
    return C::open;
  case ')':
  case ']':
  // As in TeX, these two marks count as closing, so that a factorial sign belongs to what stands
  // before it.
  case '!':
  case '?':
  case 0x27E9:
    return C::close;
  // A typed bar ends up here too, since it may stand on either side; the "lvert" and "rvert"
  // commands state the side.
  default:
    return C::ord;
  }
}

} // namespace yorb::richtext
