// Superscripts and subscripts, and the limits above and below large operators.

#include "richtext/TexTypesetting.h"

namespace yorb::richtext::tex {

// Joins an atom and its scripts into one box. Scripts become stacked limits only for a large
// operator with limits set in display style; otherwise they go to the right, the superscript
// raised by u and the subscript lowered by v.
TexBox Typesetter::finalize(const Atom& a) {
  const Style st = a.style;
  const qreal e = em(st);
  if (!a.sup && !a.sub) {
    TexBox box = a.box;
    // A slanted character with no script gets its overhang added to the width, so that the next
    // atom does not touch it.
    if (a.isChar) box.width += box.italic;
    return box;
  }
  if (a.largeOp && a.limits && st.display()) return limitsBox(a);
  const TexBox& base = a.box;
  const Style supStyle = st.sup();
  const Style subStyle = st.sub();
  // Beside a single character the shifts start at 0 and the minimums below decide; beside a larger
  // box they start from its top and bottom edges.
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
    // The scripts must stay four rule thicknesses apart. With theta 1 and a gap of 1, v grows by
    // 3. If the superscript's lower edge is then 2 short of 0.8 x-heights, both scripts move up by
    // 2, which keeps the gap at 4.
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
    // The superscript clears the slant while a large operator's subscript tucks in under it: with
    // width 10 and italic 4 they start at 14 and 8.
    const qreal x = base.width - (a.largeOp ? base.italic * 0.5 : 0);
    out.place(*a.sub, x, v);
    out.depth = std::max(out.depth, v + a.sub->depth);
    right = std::max(right, x + a.sub->width);
  }
  out.width = right + kScriptSpace * e;
  return out;
}

// Centres base and limits on the widest of them. Half the base's italic moves the upper limit
// right and the lower one left, following the slant of signs such as the integral.
TexBox Typesetter::limitsBox(const Atom& a) {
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
    // The deeper the limit, the smaller the gap, down to a floor of kBigOp1. If kBigOp3 * e is 4
    // and the depth is 1, the gap is 3, unless the floor is larger; over a base 10 high, y is then
    // -14.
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

// A script with nothing before it, or only a space, gets an empty atom as its base, so that it is
// still laid out.
Atom& Typesetter::lastForScript(Atoms& atoms, Style st) {
  if (atoms.empty() || atoms.back().space) atoms.push_back(boxAtom(TexBox{}, C::ord, st));
  return atoms.back();
}

// Follows the same convention as fractionCommand(): nullopt for a name not handled here, false
// when done, true to stop.
std::optional<bool> Typesetter::operatorCommand(const QString& name, Atoms& atoms, Style st) {
  const qreal e = em(st);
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
  // In display style the scripts of these words go below and above them, as in a limit with its
  // variable underneath.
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
      // The source name has no space but the printed word does: "liminf" becomes "lim inf", and
      // below "argmax" becomes "arg max".
      word = name.left(3) + u' ' + name.mid(3);
    } else if (name == u"argmax" || name == u"argmin") {
      word = QStringLiteral("arg ") + name.mid(3);
    }
    std::optional<TexBox> box = textBox(word, st, TexFont::main);
    if (!box) return true;
    Atom a = boxAtom(std::move(*box), C::op, st);
    // The starred operatorname takes limits and the plain one does not.
    a.largeOp = !plainOp && name != u"operatorname";
    a.limits = a.largeOp;
    atoms.push_back(std::move(a));
    return false;
  }
  if (name == u"limits" || name == u"nolimits") {
    // These commands change the atom before them, so they are an error unless that atom is an
    // operator.
    if (atoms.empty() || atoms.back().cls != C::op) return fail(QStringLiteral("limits")), true;
    // finalize() needs both flags to stack limits, so this one is set even for a plain word such
    // as "sin".
    atoms.back().largeOp = true;
    atoms.back().limits = name == u"limits";
    return false;
  }
  if (name == u"bmod" || name == u"mod") {
    std::optional<TexBox> box = textBox(QStringLiteral("mod"), st, TexFont::main);
    if (!box) return true;
    // At 18 px per em this puts 12 px before the word and 6 px after it. The bmod form adds no
    // space of its own and is classed as a binary operator instead.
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
    // Joining the pieces into one ordinary atom keeps the spacing between classes out of the
    // parentheses.
    TexBox all = concat({&*open, &*arg, &*close});
    atoms.push_back(boxAtom(std::move(all), C::ord, st));
    return false;
  }
  return std::nullopt;
}

} // namespace yorb::richtext::tex
