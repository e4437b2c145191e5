/*
 * Reads one node reference at the cursor: an identifier, then an optional bracketed label or
 * attribute block, then an optional class suffix. The opening characters choose the shape and one
 * of two scanners, one counting nested brackets and the other stopping at the first closing
 * sequence; both report where reading resumes. On failure the cursor is not put back, so a caller
 * that wants to try something else must save the position first.
 */
#include "diagrams/parse/MermaidNodeRef.h"

#include "core/text/EcmaRegex.h"
#include "diagrams/parse/MermaidParser.h"

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;
using text::EcmaRegex;

namespace {

// The content between the bracket at `open` and its matching `close`, counting nested pairs of
// the same kind only; the position after the closing bracket goes to `end`.
std::optional<QStringView> balanced(QStringView s, qsizetype open, QChar close, qsizetype& end) {
  // `open` must be the index of the opening bracket, as the character there is the one counted.
  // For "[a[0]]" the depth runs 1, 2, 1, 0, which gives "a[0]" and an `end` of 6.
  const QChar opener = s[open];
  int depth = 0;
  for (qsizetype i = open; i < s.size(); ++i) {
    if (s[i] == opener) {
      ++depth;
    } else if (s[i] == close && --depth == 0) {
      end = i + 1;
      return s.sliced(open + 1, i - open - 1);
    }
  }
  return std::nullopt;
}

// The content from `from` up to the first `closing`; `end` is after the closing sequence.
std::optional<QStringView> upTo(QStringView s, qsizetype from, QStringView closing,
                                qsizetype& end) {
  // No nesting is counted, and the content may be empty when the closing sequence stands right at
  // `from`.
  const qsizetype at = s.indexOf(closing, from);
  if (at < 0) return std::nullopt;
  end = at + closing.size();
  return s.sliced(from, at - from);
}

void readAttributes(QStringView block, ChatMermaidNodeRef& ref) {
  static const EcmaRegex shapeRe(u"shape\\s*:\\s*([A-Za-z0-9_-]+)");
  static const EcmaRegex quotedLabelRe(u"label[ \\t]*:[ \\t]*(?:\"([^\"]*)\"|'([^']*)')");
  static const EcmaRegex plainLabelRe(u"label\\s*:\\s*([^,}]+)");
  const auto shape = shapeRe.match(block);
  // The names in the shape table are lower-case and compared exactly, hence the lowering. A block
  // without a shape gets the same rectangle as an unknown name.
  ref.shape = shape.hasMatch() ? nodeShapeFromName(shape.capturedView(1).toString().toLower())
                               : ChatMermaidNodeShape::rectangle;
  // Without a label entry the id is shown, so "A@{shape: diam}" is a diamond labelled "A".
  QString label = ref.id;
  // The quoted form goes first because the plain one stops at a comma: it would cut "a, b" short
  // and keep the opening quote.
  if (const auto q = quotedLabelRe.match(block); q.hasMatch()) {
    // The start of a group that took no part is -1, which tells the two quote styles apart even
    // when the label is empty.
    label = (q.capturedStart(1) >= 0 ? q.capturedView(1) : q.capturedView(2)).toString();
  } else if (const auto p = plainLabelRe.match(block); p.hasMatch()) {
    label = text::trimmed(p.capturedView(1));
  }
  ref.label = cleanLabel(label);
  ref.bare = false;
}

} // namespace

QString readIdentifier(MermaidTextCursor& c) {
  const qsizetype start = c.pos;
  if (!isIdentifierChar(c.peek())) return {};
  while (!c.atEnd()) {
    const QChar ch = c.peek();
    if (isIdentifierChar(ch)) {
      // A "-" or "." belongs to the identifier only with an identifier character right after it,
      // so "a-b" is read whole while "A-->B" stops after "A".
      ++c.pos;
    } else if ((ch == u'-' || ch == u'.') && isIdentifierChar(c.peek(1))) {
      c.pos += 2;
    } else {
      break;
    }
  }
  return c.text().sliced(start, c.pos - start);
}

ChatMermaidNodeShape nodeShapeFromName(QStringView name) {
  using S = ChatMermaidNodeShape;
  struct Entry {
    const char16_t* name;
    S shape;
  };
  static constexpr Entry kNames[] = {
      {u"rounded", S::rounded},      {u"event", S::rounded},         {u"stadium", S::stadium},
      {u"pill", S::stadium},         {u"terminal", S::stadium},      {u"circle", S::circle},
      {u"circ", S::circle},          {u"sm-circ", S::circle},        {u"dbl-circ", S::circle},
      {u"fr-circ", S::circle},       {u"diam", S::diamond},          {u"diamond", S::diamond},
      {u"decision", S::diamond},     {u"question", S::diamond},      {u"hex", S::hexagon},
      {u"hexagon", S::hexagon},      {u"prepare", S::hexagon},       {u"cyl", S::cylindrical},
      {u"cylinder", S::cylindrical}, {u"db", S::cylindrical},        {u"database", S::cylindrical},
      {u"subproc", S::subroutine},   {u"subprocess", S::subroutine}, {u"subroutine", S::subroutine},
      {u"fr-rect", S::subroutine},
  };
  for (const Entry& e : kNames) {
    if (name == QStringView(e.name)) return e.shape;
  }
  return S::rectangle;
}

std::optional<ChatMermaidNodeRef> parseNodeRef(MermaidTextCursor& c) {
  using S = ChatMermaidNodeShape;
  c.skipBlanks();
  ChatMermaidNodeRef ref;
  ref.id = readIdentifier(c);
  if (ref.id.isEmpty()) return std::nullopt;
  c.skipBlanks();
  if (c.atEnd()) return ref;

  const QStringView s = c.text();
  const qsizetype p = c.pos;
  qsizetype end = p;
  std::optional<QStringView> label;
  // Sets label and shape only when the scanner found its closing bracket; the result goes to `ok`,
  // and an unclosed bracket fails the whole reference.
  auto shaped = [&](S shape, std::optional<QStringView> content) {
    if (!content) return false;
    label = content;
    ref.shape = shape;
    return true;
  };
  bool ok = true;
  bool bracketed = true;
  switch (c.peek().unicode()) {
  case u'[':
    if (c.peek(1) == u'[') {
      ok = shaped(S::subroutine, upTo(s, p + 2, u"]]", end));
    } else if (c.peek(1) == u'(') {
      ok = shaped(S::cylindrical, balanced(s, p + 1, u')', end));
      // The scan ends after ")", so the outer "]" is taken separately if it is there: in "A[(db)]"
      // `end` goes from 6 to 7.
      if (ok && end < s.size() && s[end] == u']') ++end;
    } else {
      ok = shaped(S::rectangle, balanced(s, p, u']', end));
    }
    break;
  case u'(':
    // The longest opening is tested first, since "(((" would also pass the "((" test and leave a
    // bracket in the label.
    if (c.startsWith(u"(((")) {
      ok = shaped(S::circle, upTo(s, p + 3, u")))", end));
    } else if (c.peek(1) == u'(') {
      ok = shaped(S::circle, upTo(s, p + 2, u"))", end));
    } else if (c.peek(1) == u'[') {
      ok = shaped(S::stadium, balanced(s, p + 1, u']', end));
      if (ok && end < s.size() && s[end] == u')') ++end;
    } else {
      ok = shaped(S::rounded, balanced(s, p, u')', end));
    }
    break;
  case u'{':
    if (c.peek(1) == u'{') {
      ok = shaped(S::hexagon, upTo(s, p + 2, u"}}", end));
    } else {
      ok = shaped(S::diamond, balanced(s, p, u'}', end));
    }
    break;
  case u'>':
    ok = shaped(S::rectangle, upTo(s, p + 1, u"]", end));
    if (ok) label = text::trimmedView(*label);
    break;
  case u'@':
    if (c.peek(1) != u'{') {
      // An "@" without "{" is not part of the node, so the cursor stays in front of it.
      bracketed = false;
      break;
    }
    if (const auto block = balanced(s, p + 1, u'}', end)) {
      // This fills shape, label and bare itself. `label` stays unset, so the step below only moves
      // the cursor and does not overwrite them.
      readAttributes(*block, ref);
    } else {
      ok = false;
    }
    break;
  default:
    bracketed = false;
  }
  if (!ok) return std::nullopt;
  if (bracketed) {
    c.pos = end;
    if (label) {
      ref.label = cleanLabel(*label);
      ref.bare = false;
    }
  }
  if (c.startsWith(u":::")) {
    // The three colons are consumed even when no identifier follows; className is then left as it
    // was.
    c.pos += 3;
    const QString name = readIdentifier(c);
    if (!name.isEmpty()) ref.className = name;
  }
  return ref;
}

} // namespace yorb::diagrams::MermaidParser
