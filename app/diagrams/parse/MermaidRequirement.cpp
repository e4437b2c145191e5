/*
 * Reads a requirement diagram into requirements, elements and relations. parseRequirement feeds
 * the trimmed lines to RequirementBuilder, a small state machine: outside a block a line may be a
 * relation or open a block, and inside one it is an attribute until "}" closes it. Attributes wait
 * in pending fields until the block is flushed into the diagram. Lines that fit nothing are
 * ignored, and a text with relations but no requirement or element still fails.
 */
#include "diagrams/parse/MermaidRequirement.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSpaceRuns.h"

#include <array>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

using Kind = ChatMermaidRequirementKind;

qsizetype wordEnd(QStringView t, qsizetype i) {
  while (i < t.size() && isRegexWordChar(t[i]))
    ++i;
  return i;
}

// Compares exactly, so a type written with capitals is not a relation type.
bool isRelationType(QStringView type) {
  for (QStringView known :
       {u"contains", u"copies", u"derives", u"satisfies", u"verifies", u"refines", u"traces"}) {
    if (type == known) return true;
  }
  return false;
}

// The keyword must already be in lower case; matchBlockOpening sees to that.
std::optional<Kind> requirementKind(QStringView keyword) {
  static constexpr std::array<std::pair<const char16_t*, Kind>, 6> kKinds{{
      {u"requirement", Kind::requirement},
      {u"functionalrequirement", Kind::functionalRequirement},
      {u"interfacerequirement", Kind::interfaceRequirement},
      {u"performancerequirement", Kind::performanceRequirement},
      {u"physicalrequirement", Kind::physicalRequirement},
      {u"designconstraint", Kind::designConstraint},
  }};
  for (const auto& [name, kind] : kKinds) {
    if (keyword == QStringView(name)) return kind;
  }
  return std::nullopt;
}

// What the lazy first group of a relation or block pattern may cover: no line terminator.
qsizetype firstLineTerminator(QStringView t, qsizetype from = 0) {
  for (qsizetype i = from; i < t.size(); ++i) {
    if (isRegexLineTerminator(t[i].unicode())) return i;
  }
  return t.size();
}

struct RelationMatch {
  QStringView first;
  QStringView type;
  QStringView last;
};

// ^(.+?)\s*-\s*(\w+)\s*->\s*(.+)$ (forward) and ^(.+?)\s*<-\s*(\w+)\s*-\s*(.+)$ (backward).
// Past the lazy group everything depends only on where its "\s*" ends, so each such position is
// tried once, which keeps a line of long white-space runs linear.
std::optional<RelationMatch> matchRelation(QStringView t, bool forward) {
  const qsizetype n = t.size();
  const MermaidSpaceRuns runs(t);
  const qsizetype lastTerminator = lastRegexLineTerminator(t);
  // The index is clamped to the end, so a test past the last character is simply false.
  auto at = [&](qsizetype i, QStringView s) { return t.sliced(qMin(i, n)).startsWith(s); };
  const QStringView opener = forward ? u"-" : u"<-";
  const QStringView closer = forward ? u"->" : u"-";
  const qsizetype limit = firstLineTerminator(t);
  qsizetype tried = -1;
  // Trying the shortest first name first mirrors the lazy group. In "my-req - satisfies -> b" the
  // "-" at 2 fails because no "->" follows "req", so the search goes on to the "-" at 7 and the
  // first name is "my-req".
  for (qsizetype i = 1; i <= limit && i < n; ++i) {
    const qsizetype j = runs.skipSpaces(i);
    if (j == tried) continue;
    tried = j;
    if (!at(j, opener)) continue;
    const qsizetype k = runs.skipSpaces(j + opener.size());
    const qsizetype l = wordEnd(t, k);
    if (l == k) continue;
    const qsizetype m = runs.skipSpaces(l);
    if (!at(m, closer)) continue;
    const qsizetype r = runs.skipSpaces(m + closer.size());
    // The last name must not be empty and must not span a line terminator, so it has to start
    // after the last one.
    if (r >= n || r <= lastTerminator) continue;
    return RelationMatch{t.first(i), t.sliced(k, l - k), t.sliced(r)};
  }
  return std::nullopt;
}

// Every "\s*:::\S+" removed.
QString withoutClassMarkers(QStringView t) {
  const MermaidSpaceRuns runs(t);
  // A marker needs at least one character after ":::" that is not white space; a bare ":::" stays
  // in the text.
  auto markerAt = [&](qsizetype q) {
    return t.sliced(q).startsWith(u":::") && q + 3 < t.size() && !runs.isSpace(q + 3);
  };
  QString out;
  qsizetype i = 0;
  while (i < t.size()) {
    const qsizetype q = runs.skipSpaces(i);
    // Drops the blanks before the marker with it, up to the next white space: "a :::big b" becomes
    // "a b".
    if (q < t.size() && markerAt(q)) {
      i = runs.skipNonSpaces(q + 3);
      continue;
    }
    // Copies the whole run of blanks at once, so that it is not scanned again for each of its
    // characters.
    if (q > i) {
      out += t.sliced(i, q - i);
      i = q;
      continue;
    }
    out += t[i++];
  }
  return out;
}

struct BlockOpening {
  QString keyword; // lower case
  QString name;
};

// ^(\w+)\s+(.+?)\s*(?::::\S+)?\s*\{?\s*$
std::optional<BlockOpening> matchBlockOpening(QStringView t) {
  const qsizetype n = t.size();
  const qsizetype w = wordEnd(t, 0);
  if (w == 0 || w >= n || !isRegexSpace(t[w].unicode())) return std::nullopt;
  const MermaidSpaceRuns runs(t);
  const qsizetype s = runs.skipSpaces(w);
  if (s >= n) return std::nullopt;
  // "\s*\{?\s*$" from x
  auto braceToEnd = [&](qsizetype x) {
    qsizetype y = runs.skipSpaces(x);
    if (y < n && t[y] == u'{') y = runs.skipSpaces(y + 1);
    return y == n;
  };
  // Tries the class marker first and then the same position without it, as the optional group
  // does.
  auto restMatches = [&](qsizetype q) {
    if (q + 3 < n && t.sliced(q).startsWith(u":::") && !runs.isSpace(q + 3) &&
        braceToEnd(runs.skipNonSpaces(q + 3)))
      return true;
    return braceToEnd(q);
  };
  const qsizetype limit = firstLineTerminator(t, s);
  qsizetype tried = -1;
  // The name grows until the rest of the line fits. In "requirement r1 {" it ends at 14, since
  // only blanks and the brace follow. The brace is optional, so "element x" opens a block too.
  for (qsizetype p = s + 1; p <= limit; ++p) {
    const qsizetype q = runs.skipSpaces(p);
    if (q == tried) continue;
    tried = q;
    if (!restMatches(q)) continue;
    // The pattern leaves out a marker only at the end. One in the middle is still in the name and
    // is cut here: "a:::x b" becomes "a b".
    const QString name = text::trimmed(withoutClassMarkers(t.sliced(s, p - s)));
    return BlockOpening{t.first(w).toString().toLower(), MermaidParser::unquote(name)};
  }
  return std::nullopt;
}

std::optional<QString> presentUnlessEmpty(const QString& s) {
  return s.isEmpty() ? std::nullopt : std::optional(s);
}

// open_ tells which kind of block the pending fields belong to. line() expects trimmed text, and
// finish() comes last and once, because it moves the diagram out.
class RequirementBuilder {
public:
  void line(QStringView t);
  ChatMermaidParseResult finish();

private:
  enum class Open { none, requirement, element };

  // Finishes the open block with the pending attributes, then clears them.
  void flushRequirementBlock();
  void attribute(QStringView t);

  std::shared_ptr<ChatMermaidRequirementDiagram> diagram_ =
      std::make_shared<ChatMermaidRequirementDiagram>();
  Open open_ = Open::none;
  QString name_;
  Kind kind_ = Kind::requirement;
  // Shared by both kinds of block; a flush reads only those of the open kind but clears them all,
  // so nothing carries over into the next block.
  QString id_, text_, risk_, verifyMethod_, type_, docRef_;
};

void RequirementBuilder::flushRequirementBlock() {
  // With no block open nothing is appended, so a stray "}" or a finish() after a closed block adds
  // no entry.
  if (open_ == Open::requirement) {
    diagram_->requirements.append(
        {name_, kind_, id_, text_, presentUnlessEmpty(risk_), presentUnlessEmpty(verifyMethod_)});
  } else if (open_ == Open::element) {
    diagram_->elements.append({name_, presentUnlessEmpty(type_), presentUnlessEmpty(docRef_)});
  }
  open_ = Open::none;
  for (QString* a : {&id_, &text_, &risk_, &verifyMethod_, &type_, &docRef_})
    a->clear();
}

void RequirementBuilder::attribute(QStringView t) {
  // Splits at the first colon, so "text: a: b" keeps "a: b" as its value. A repeated key
  // overwrites the earlier value.
  const qsizetype colon = t.indexOf(u':');
  if (colon < 1) return;
  const QString key = text::trimmed(t.first(colon)).toLower();
  const QString value = MermaidParser::unquote(t.sliced(colon + 1));
  // line() calls this only while a block is open, so the branches after this one belong to an
  // element.
  if (open_ == Open::requirement) {
    if (key == u"id")
      id_ = value;
    else if (key == u"text")
      text_ = value;
    else if (key == u"risk")
      risk_ = value;
    else if (key == u"verifymethod")
      verifyMethod_ = value;
  } else if (key == u"type") {
    type_ = value;
  } else if (key == u"docref") {
    docRef_ = value;
  }
}

void RequirementBuilder::line(QStringView t) {
  // Only a "}" alone on its line closes a block. This test must come before the attribute branch,
  // which would swallow the brace.
  if (t == u"}") {
    flushRequirementBlock();
    return;
  }
  if (open_ != Open::none) {
    attribute(t);
    return;
  }
  // Ten characters are enough, as the longest prefix, "direction ", has ten. Lowering the case
  // lets "classDef" match as well.
  const QString head = t.first(qMin<qsizetype>(t.size(), 10)).toString().toLower();
  for (QStringView ignored : {u"direction ", u"style ", u"classdef ", u"class "}) {
    if (head.startsWith(ignored)) return;
  }
  // Must come before the block test: with its optional brace that pattern would read "element -
  // satisfies -> b" as an element named "- satisfies -> b".
  if (auto relation = MermaidParser::parseRequirementRelation(t)) {
    diagram_->relations.append(std::move(*relation));
    return;
  }
  const auto opening = matchBlockOpening(t);
  if (!opening) return;
  if (opening->keyword == u"element") {
    open_ = Open::element;
  } else if (const auto kind = requirementKind(opening->keyword)) {
    open_ = Open::requirement;
    kind_ = *kind;
  } else {
    return;
  }
  name_ = opening->name;
}

ChatMermaidParseResult RequirementBuilder::finish() {
  // Keeps a block that the text ends without closing.
  flushRequirementBlock();
  if (diagram_->requirements.isEmpty() && diagram_->elements.isEmpty())
    return ChatMermaidParseResult::failure(
        u"requirement diagram has no requirements or elements"_s);
  return ChatMermaidParseResult::success(std::move(diagram_));
}

} // namespace

std::optional<ChatMermaidRequirementRelation>
MermaidParser::parseRequirementRelation(QStringView line) {
  const QStringView t = text::trimmedView(line);
  // An unknown type in the forward form does not end the search; the backward form is tried next.
  // That one swaps the names, so "b <- satisfies - a" gives the same relation as "a - satisfies ->
  // b".
  if (const auto m = matchRelation(t, true); m && isRelationType(m->type))
    return ChatMermaidRequirementRelation{unquote(m->first), unquote(m->last), m->type.toString()};
  if (const auto m = matchRelation(t, false); m && isRelationType(m->type))
    return ChatMermaidRequirementRelation{unquote(m->last), unquote(m->first), m->type.toString()};
  return std::nullopt;
}

ChatMermaidParseResult MermaidParser::parseRequirement(const QStringList& lines) {
  RequirementBuilder builder;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView t = text::trimmedView(lines[i]);
    if (t.isEmpty() || isComment(t)) continue;
    builder.line(t);
  }
  return builder.finish();
}

} // namespace yorb::diagrams
