/*
 * Turns the lines of a class diagram into a list of classes and the relations between them.
 * Outside a brace body, a trimmed line is tried as a declaration, then as a member, then as a
 * relation; the matchers hand back views into that line and the builder copies what it keeps. One
 * piece of state crosses lines: the name of the class whose body is open, and while it is set,
 * lines go to that class as members. Reading fails only when no class was found.
 */
#include "diagrams/parse/MermaidClassDiagram.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidLineScan.h"
#include "diagrams/parse/MermaidParser.h"

#include <QHash>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;
using RelationType = ChatMermaidClassRelationType;

namespace {

// "List~int~" as "List<int>".
QString withAngleGenerics(QStringView member) {
  static const text::EcmaRegex generic(u"~([^~]*)~");
  return generic.replace(member.toString(), u"<$1>");
}

// An optional group that took no part in the match has start -1, which sliced() must not be given.
// It comes back as an empty view, and setGeneric() then leaves the label alone.
QStringView group(QStringView line, const QRegularExpressionMatch& m, int n) {
  return m.capturedStart(n) < 0 ? QStringView()
                                : line.sliced(m.capturedStart(n), m.capturedLength(n));
}

// The patterns below stop where a "\s*...(.+)$" tail begins: MermaidLineScan reads the tails,
// which a backtracking matcher takes quadratically on a long hostile line.

// "^class\s+([A-Za-z0-9_]+)(?:~([^~]*)~)?\s*\{?\s*$"
struct Declaration {
  QStringView name;
  QStringView generic;
  bool opensBody = false;
};
std::optional<Declaration> matchDeclaration(QStringView line) {
  static const text::EcmaRegex head(u"^class\\s+([A-Za-z0-9_]+)(?:~([^~]*)~)?");
  if (!line.startsWith(u"class")) return std::nullopt;
  const auto m = head.match(line);
  if (!m.hasMatch()) return std::nullopt;
  const MermaidLineScan scan(line);
  qsizetype p = scan.skipSpaces(m.capturedEnd(0));
  const bool brace = p < scan.size() && line[p] == u'{';
  if (brace) p = scan.skipSpaces(p + 1);
  // Only blanks may be left, so "class Box~T" is refused: the head stops after "Box" and "~T"
  // remains.
  if (p != scan.size()) return std::nullopt;
  return Declaration{group(line, m, 1), group(line, m, 2), brace};
}

// "^([A-Za-z0-9_]+)(?:~([^~]*)~)?\s*:\s*(.+)$"
struct Member {
  QStringView name;
  QStringView generic;
  QStringView member;
};
std::optional<Member> matchMember(QStringView line) {
  static const text::EcmaRegex head(u"^([A-Za-z0-9_]+)(?:~([^~]*)~)?\\s*:");
  const auto m = head.match(line);
  if (!m.hasMatch()) return std::nullopt;
  const MermaidLineScan scan(line);
  const qsizetype s = scan.spacedRestPlus(m.capturedEnd(0));
  if (s < 0) return std::nullopt;
  return Member{group(line, m, 1), group(line, m, 2), scan.slice(s, scan.size())};
}

// "^([A-Za-z0-9_]+)\s+(<\|--|<\|\.\.|\*--|o--|-->|\.\.>|\.\.\|>|--)\s+([A-Za-z0-9_]+)
//  (?:\s*:\s*(.+))?$"
struct Relation {
  QStringView from;
  QStringView arrow;
  QStringView to;
};
std::optional<Relation> matchRelation(QStringView line) {
  static const text::EcmaRegex head(
      u"^([A-Za-z0-9_]+)\\s+(<\\|--|<\\|\\.\\.|\\*--|o--|-->|\\.\\.>|\\.\\.\\|>|--)\\s+"
      u"([A-Za-z0-9_]+)");
  const auto m = head.match(line);
  if (!m.hasMatch()) return std::nullopt;
  const MermaidLineScan scan(line);
  // The head is not anchored at its end, so the rest is checked here: "A --> B" ends at once,
  // while "A --> B-C" leaves "-C", which is no label, and is refused.
  const qsizetype end = m.capturedEnd(0);
  // The label after ":" is read past and not kept.
  if (end != scan.size() && scan.colonRestPlus(end) < 0) return std::nullopt;
  return Relation{group(line, m, 1), group(line, m, 2), group(line, m, 3)};
}

// Both realization arrows give the same type, and relate() stores the names as they stand left and
// right, so the side the arrow head was on is not kept.
RelationType relationType(QStringView arrow) {
  if (arrow == u"<|--") return RelationType::inheritance;
  if (arrow == u"<|.." || arrow == u"..|>") return RelationType::realization;
  if (arrow == u"*--") return RelationType::composition;
  if (arrow == u"o--") return RelationType::aggregation;
  if (arrow == u"..>") return RelationType::dependency;
  return RelationType::association; // "-->" and "--"
}

class ClassBuilder {
public:
  // The reference points into the class list, and a later call may append and move the elements,
  // so finish with it before calling ensure() again.
  ChatMermaidClass& ensure(QStringView name) {
    const QString key = name.toString();
    const auto found = index_.constFind(key);
    if (found != index_.cend()) return diagram_->classes[*found];
    // The size before the append is the position the new class will take.
    index_.insert(key, diagram_->classes.size());
    diagram_->classes.append({key, key, {}});
    return diagram_->classes.last();
  }
  static void setGeneric(ChatMermaidClass& c, QStringView generic) {
    // A later mention without a generic keeps the label: after "class Box~T~", the line "Box :
    // get()" still leaves "Box<T>".
    if (!generic.isEmpty()) c.label = c.name + u'<' + generic.toString() + u'>';
  }
  void relate(QStringView from, QStringView to, RelationType type) {
    diagram_->relations.append({from.toString(), to.toString(), type});
  }
  // Gives the diagram away, so it must be the last call on the builder.
  ChatMermaidParseResult finish() {
    if (diagram_->classes.isEmpty())
      return ChatMermaidParseResult::failure(u"class diagram has no classes"_s);
    return ChatMermaidParseResult::success(std::move(diagram_));
  }

private:
  std::shared_ptr<ChatMermaidClassDiagram> diagram_ = std::make_shared<ChatMermaidClassDiagram>();
  QHash<QString, qsizetype> index_;
};

} // namespace

ChatMermaidParseResult MermaidParser::parseClassDiagram(const QStringList& lines) {
  ClassBuilder builder;
  std::optional<QString> openBody;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (line.isEmpty() || isComment(line)) continue;
    if (line == u"}") {
      openBody.reset();
      continue;
    }
    // Comes after the "}" test, or a body could never close, and before the matchers, so that
    // "count : int" becomes a member of the open class and not of a class "count".
    if (openBody) {
      builder.ensure(*openBody).members.append(withAngleGenerics(line));
      continue;
    }
    if (const auto d = matchDeclaration(line)) {
      ChatMermaidClass& c = builder.ensure(d->name);
      ClassBuilder::setGeneric(c, d->generic);
      if (d->opensBody) openBody = c.name;
      continue;
    }
    if (const auto m = matchMember(line)) {
      ChatMermaidClass& c = builder.ensure(m->name);
      ClassBuilder::setGeneric(c, m->generic);
      c.members.append(withAngleGenerics(text::trimmedView(m->member)));
      continue;
    }
    if (const auto r = matchRelation(line)) {
      builder.ensure(r->from);
      builder.ensure(r->to);
      builder.relate(r->from, r->to, relationType(r->arrow));
    }
    // Anything else (annotations, notes, relations written without blanks) is left out.
  }
  return builder.finish();
}

} // namespace yorb::diagrams
