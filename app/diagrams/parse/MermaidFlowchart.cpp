/*
 * Turns the statements of a flowchart into a ChatMermaidFlowchart. parseFlowchart checks the
 * header, then feeds the statements one by one, in order, to a FlowchartBuilder, which keeps the
 * open subgraphs on a stack and collects nodes, edges and styling as they come. The first
 * statement that yields an error text ends the parse. Colours are looked up only in finish(), so a
 * classDef may stand after the nodes that use it. finish() also hands the chart over, so a builder
 * serves one parse and finish() comes last.
 */
#include "diagrams/parse/MermaidFlowchart.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidFlowStyle.h"
#include "diagrams/parse/MermaidParser.h"

#include <QHash>
#include <QSet>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

// Beyond this, every node would be copied into ever more member lists: a few nested levels are
// all a readable diagram uses, and a hostile text must not blow the model up.
constexpr int kMaxSubgraphDepth = 64;
// "&" groups on both sides of an arrow make every pair an edge: a short line of such groups
// would otherwise ask for millions of edges, which no layout can place.
constexpr qint64 kMaxFlowEdges = 100'000;

QString quoted(const QString& s) {
  return u"\""_s + s + u"\""_s;
}

// One enclosing "[]", "{}" or "()" removed.
QStringView unbracket(QStringView s) {
  // The size test comes first because front() and back() need a non-empty view. Only the outer
  // pair goes: "[(x)]" gives "(x)".
  if (s.size() >= 2 &&
      ((s.front() == u'[' && s.back() == u']') || (s.front() == u'{' && s.back() == u'}') ||
       (s.front() == u'(' && s.back() == u')')))
    return s.sliced(1, s.size() - 2);
  return s;
}

// A header split into its parts, before statement() turns it into a stored subgraph.
struct SubgraphHeader {
  QString id; // empty: generated from the statement index
  QString title;
  bool emptyTitleShowsId = true; // all forms but the lone word
};

// "^(\S+)\s*\[(.+)\]\s*$" on a trimmed text, as a backtracking matcher would take it apart.
std::optional<std::pair<QStringView, QStringView>> matchIdAndBracketTitle(QStringView r) {
  // Four characters is the shortest match, "a[b]". "." does not match a line terminator, so the
  // title's "[" has to stand after the last one in the text.
  const qsizetype n = r.size();
  if (n < 4 || r.back() != u']') return std::nullopt;
  const qsizetype lastTerminator = lastRegexLineTerminator(r);
  qsizetype tokenEnd = 0;
  while (tokenEnd < n && !isRegexSpace(r[tokenEnd].unicode()))
    ++tokenEnd;
  // The upper bound leaves room for a title of one character and the closing "]": in "a[b]" n is 4
  // and the "[" at 1 just fits.
  auto fits = [&](qsizetype open) { return open > lastTerminator && open <= n - 3; };
  qsizetype open = tokenEnd;
  while (open < n && isRegexSpace(r[open].unicode()))
    ++open;
  // This is the case of a "[" right after the identifier and optional blanks, as in "a [b c]".
  // Otherwise the token itself may have swallowed the bracket: in "a[b c]" it reads as "a[b".
  if (!(open < n && r[open] == u'[' && fits(open))) {
    // The identifier gives back characters up to a "[" of its own.
    open = -1;
    // Searching from the right keeps the identifier as long as possible, as a greedy \S+ would:
    // "a[b][c]" gives the id "a[b]" and the title "c". Stopping at 1 leaves the identifier at
    // least one character.
    for (qsizetype j = tokenEnd - 1; j >= 1; --j) {
      if (r[j] == u'[' && fits(j)) {
        open = j;
        break;
      }
    }
    if (open < 0) return std::nullopt;
    return std::pair{r.first(open), r.sliced(open + 1, n - open - 2)};
  }
  return std::pair{r.first(tokenEnd), r.sliced(open + 1, n - open - 2)};
}

// "^(\S+)\s+(.+)$" on a trimmed text.
std::optional<std::pair<QStringView, QStringView>> matchIdAndTitle(QStringView r) {
  qsizetype tokenEnd = 0;
  while (tokenEnd < r.size() && !isRegexSpace(r[tokenEnd].unicode()))
    ++tokenEnd;
  qsizetype rest = tokenEnd;
  while (rest < r.size() && isRegexSpace(r[rest].unicode()))
    ++rest;
  // A lone word ends here, since nothing follows the token; parseSubgraphHeader then takes it as a
  // title.
  if (tokenEnd == 0 || rest == tokenEnd || rest == r.size()) return std::nullopt;
  if (hasRegexLineTerminator(r.sliced(rest))) return std::nullopt;
  return std::pair{r.first(tokenEnd), r.sliced(rest)};
}

// The order of the forms matters, because they overlap. "a [b c]" would also fit the id-and-title
// form, and a quoted "My title" would be split there into an id and a rest. The quoted form and
// the last one leave the id empty, so statement() generates one.
std::optional<SubgraphHeader> parseSubgraphHeader(const QString& statement) {
  if (!statement.startsWith(u"subgraph ")) return std::nullopt;
  const QStringView r = text::trimmedView(QStringView(statement).sliced(9));
  if (r.isEmpty()) return std::nullopt;
  SubgraphHeader h;
  if (const auto m = matchIdAndBracketTitle(r)) {
    h.id = m->first.toString();
    h.title = MermaidParser::cleanLabel(m->second);
  } else if (r.size() >= 2 && r.front() == r.back() && (r.front() == u'"' || r.front() == u'\'')) {
    h.title = MermaidParser::cleanLabel(unbracket(r));
  } else if (const auto m2 = matchIdAndTitle(r)) {
    h.id = m2->first.toString();
    h.title = MermaidParser::cleanLabel(unbracket(m2->second));
  } else {
    h.title = MermaidParser::cleanLabel(unbracket(r));
    h.emptyTitleShowsId = false;
  }
  return h;
}

// Blanks around the commas and empty parts are dropped: "a, b,,c" gives a, b and c.
QStringList splitIds(QStringView s) {
  QStringList ids;
  for (QStringView part : s.split(u',')) {
    const QStringView id = text::trimmedView(part);
    if (!id.isEmpty()) ids.append(id.toString());
  }
  return ids;
}

class FlowchartBuilder {
public:
  explicit FlowchartBuilder(ChatMermaidFlowDirection direction) { chart_->direction = direction; }

  // The error text of a failed statement, or none.
  std::optional<QString> statement(const QString& s);
  ChatMermaidParseResult finish();

private:
  // `members` holds the same ids as record.nodeIds, as a set for quick lookup while the list keeps
  // the order. Both have to be changed together, as addMember does.
  struct Subgraph {
    ChatMermaidSubgraph record;
    QSet<QString> members;
  };

  std::optional<QString> nodesAndEdges(const QString& s);
  void styling(const QString& s);
  QString resolve(const ChatMermaidNodeRef& ref);
  void addMember(const QString& id);
  std::optional<ChatMermaidFlowStyle> styleOf(const QString& id) const;

  std::shared_ptr<ChatMermaidFlowchart> chart_ = std::make_shared<ChatMermaidFlowchart>();
  // Positions in chart_->nodes rather than pointers, because the list may move its elements as it
  // grows.
  QHash<QString, qsizetype> nodeIndex_;
  // By id, and kept after "end", so that later edges can still name a closed subgraph.
  QHash<QString, Subgraph> subgraphs_;
  QHash<QString, ChatMermaidFlowStyle> classDefs_;
  QHash<QString, ChatMermaidFlowStyle> nodeStyles_;
  // Classes from "class" statements, kept apart from those written on a node reference so that
  // styleOf can rank the two whatever their order in the text.
  QHash<QString, QString> classOf_;
  QHash<QString, QString> shorthandClassOf_;
  int statementCounter_ = 0;
  // Ids of the subgraphs not yet ended, the innermost last.
  QStringList open_;
  // A subgraph replaced while open may miss members its inner ones have.
  bool membersMayDiffer_ = false;
};

std::optional<QString> FlowchartBuilder::statement(const QString& s) {
  // Counted for each statement handed in, also for ignored ones, so the index is unique and can
  // serve both as sort key and as part of a generated id.
  const int index = statementCounter_++;
  if (auto header = parseSubgraphHeader(s)) {
    // Tested before the new one is added: 64 levels pass and the 65th fails.
    if (open_.size() >= kMaxSubgraphDepth) {
      MermaidParser::log(u"Flowchart: subgraphs nested too deeply"_s);
      return u"flowchart subgraphs nested too deeply"_s;
    }
    Subgraph sub;
    sub.record.id = header->id.isEmpty() ? u"_subgraph_"_s + QString::number(index) : header->id;
    sub.record.title =
        header->title.isEmpty() && header->emptyTitleShowsId ? sub.record.id : header->title;
    sub.record.order = index;
    sub.record.depth = int(open_.size());
    // Opening an id again while it is open replaces its record by one without members. Say s and
    // an inner t both hold node a, and t opens another s: the record of s is now empty although t
    // still has a. addMember then must not take t's membership as proof for the levels around it.
    if (open_.contains(sub.record.id)) membersMayDiffer_ = true;
    open_.append(sub.record.id);
    subgraphs_.insert(sub.record.id, std::move(sub));
    return std::nullopt;
  }
  if (s == u"end") {
    if (open_.isEmpty()) {
      MermaidParser::log(u"Flowchart: \"end\" without active subgraph"_s);
      return u"flowchart end without active subgraph"_s;
    }
    open_.removeLast();
    return std::nullopt;
  }
  const QString lower = text::trimStartView(s).toString().toLower();
  // The blank, colon or brace at the end of these prefixes is part of the test, so a node called
  // "clicker" or "directions" still reaches nodesAndEdges.
  for (QStringView ignored :
       {u"linkstyle ", u"direction ", u"acctitle:", u"accdescr:", u"accdescr {", u"click "}) {
    if (lower.startsWith(ignored)) return std::nullopt;
  }
  if (lower.startsWith(u"classdef ") || lower.startsWith(u"style ") ||
      lower.startsWith(u"class ")) {
    styling(s);
    return std::nullopt;
  }
  return nodesAndEdges(s);
}

// Handles "classDef", "style" and "class" by filling the lookup tables that finish() reads. A line
// without a blank between its two parts, or without a usable colour, changes nothing and is no
// error. A later entry for the same name or id replaces the earlier one.
void FlowchartBuilder::styling(const QString& s) {
  const QString lower = s.left(9).toLower();
  if (lower.startsWith(u"classdef ")) {
    const QStringView t = text::trimmedView(QStringView(s).sliced(9));
    const qsizetype space = t.indexOf(u' ');
    if (space <= 0) return;
    if (auto style = MermaidParser::parseFlowStyle(text::trimmedView(t.sliced(space + 1))))
      classDefs_.insert(t.first(space).toString(), *style);
  } else if (lower.startsWith(u"style ")) {
    const QStringView t = text::trimmedView(QStringView(s).sliced(6));
    // The first blank ends the ids here, since the properties after it may hold blanks of their
    // own.
    const qsizetype space = t.indexOf(u' ');
    if (space <= 0) return;
    if (auto style = MermaidParser::parseFlowStyle(text::trimmedView(t.sliced(space + 1)))) {
      for (const QString& id : splitIds(t.first(space)))
        nodeStyles_.insert(id, *style);
    }
  } else {
    const QStringView t = text::trimmedView(QStringView(s).sliced(6));
    // Here the last blank is the divider, because the class name is the last word: "class a, b
    // hot" gives the ids a and b and the name hot.
    const qsizetype space = t.lastIndexOf(u' ');
    if (space <= 0) return;
    const QString name = text::trimmed(t.sliced(space + 1));
    for (const QString& id : splitIds(t.first(space)))
      classOf_.insert(id, name);
  }
}

// Reads a whole chain from left to right, each target group becoming the sources of the next
// arrow. "a & b --> c --> d" gives a to c, b to c and then c to d. A single group without an arrow
// is valid and just mentions its nodes.
std::optional<QString> FlowchartBuilder::nodesAndEdges(const QString& s) {
  MermaidTextCursor c(s);
  MermaidEdgeReader arrows;
  // Reads a node reference and any "&"-joined ones after it.
  auto readGroup = [&](QStringList& ids, const QString& missingFirst, const QString& firstLog,
                       const QString& missingAfterAmp,
                       const QString& ampLog) -> std::optional<QString> {
    QList<ChatMermaidNodeRef> refs;
    auto first = MermaidParser::parseNodeRef(c);
    if (!first) {
      MermaidParser::log(firstLog + quoted(s));
      return missingFirst + s;
    }
    refs.append(std::move(*first));
    for (;;) {
      c.skipBlanks();
      if (c.peek() != u'&') break;
      ++c.pos;
      auto next = MermaidParser::parseNodeRef(c);
      if (!next) {
        MermaidParser::log(ampLog + quoted(s));
        return missingAfterAmp + s;
      }
      refs.append(std::move(*next));
    }
    // Nodes are created only after the whole group has been read, so a group with a bad member
    // adds none. Groups before it stay in the chart, which parseFlowchart gives up on an error.
    ids.clear();
    for (const ChatMermaidNodeRef& ref : refs)
      ids.append(resolve(ref));
    return std::nullopt;
  };

  QStringList sources;
  if (auto error = readGroup(
          sources, u"invalid mermaid node statement: "_s, u"Flowchart: invalid node statement: "_s,
          u"invalid mermaid node after &: "_s, u"Flowchart: invalid node after &: "_s))
    return error;
  for (;;) {
    c.skipBlanks();
    if (c.atEnd()) return std::nullopt;
    const auto kind = arrows.read(c);
    if (!kind) {
      MermaidParser::log(u"Flowchart: invalid edge in statement: "_s + quoted(s));
      return u"invalid mermaid edge statement: "_s + s;
    }
    QStringList targets;
    if (auto error = readGroup(targets, u"invalid mermaid target node: "_s,
                               u"Flowchart: invalid target node in statement: "_s,
                               u"invalid mermaid target node after &: "_s,
                               u"Flowchart: invalid target node after &: "_s))
      return error;
    // Checked before the pairs are added, and in 64 bits so the product cannot overflow. 300
    // sources and 300 targets make 90,000 edges and pass on an empty chart, which leaves room for
    // 10,000 more.
    if (qint64(sources.size()) * targets.size() > kMaxFlowEdges - chart_->edges.size()) {
      MermaidParser::log(u"Flowchart: more than "_s + QString::number(kMaxFlowEdges) + u" edges"_s);
      return u"flowchart has too many edges"_s;
    }
    for (const QString& from : sources) {
      for (const QString& to : targets)
        chart_->edges.append({from, to, kind->label, kind->style});
    }
    sources = std::move(targets);
  }
}

// Gives the id an edge should use and creates or updates the node behind it. A later mention may
// change label and shape, while position and order stay those of the first.
QString FlowchartBuilder::resolve(const ChatMermaidNodeRef& ref) {
  // A bare name of a subgraph opened earlier means that subgraph, and no node is made. If a node
  // of that name exists already, the node wins.
  if (ref.bare && subgraphs_.contains(ref.id) && !nodeIndex_.contains(ref.id)) return ref.id;
  if (ref.className) shorthandClassOf_.insert(ref.id, *ref.className);
  const auto found = nodeIndex_.constFind(ref.id);
  if (found == nodeIndex_.cend()) {
    ChatMermaidFlowNode node;
    node.id = ref.id;
    node.label = ref.label.value_or(ref.id);
    node.shape = ref.shape.value_or(ChatMermaidNodeShape::rectangle);
    node.order = int(chart_->nodes.size());
    // The size before the append is the index the new node will get.
    nodeIndex_.insert(ref.id, chart_->nodes.size());
    chart_->nodes.append(std::move(node));
  } else {
    ChatMermaidFlowNode& node = chart_->nodes[*found];
    if (ref.label) node.label = *ref.label;
    if (ref.shape) node.shape = *ref.shape;
  }
  // Done on every mention, not just the first, so a node first named outside joins a subgraph that
  // mentions it later.
  addMember(ref.id);
  return ref.id;
}

void FlowchartBuilder::addMember(const QString& id) {
  // A member of an open subgraph is already a member of every subgraph around it, so the walk
  // outwards stops at the first one that has it.
  for (qsizetype i = open_.size() - 1; i >= 0; --i) {
    Subgraph& sub = subgraphs_[open_[i]];
    if (sub.members.contains(id)) {
      if (!membersMayDiffer_) return;
      continue;
    }
    sub.members.insert(id);
    sub.record.nodeIds.append(id);
  }
}

// The sources rank as "style", then "class", then the class on the node reference, then the
// classDef named "default". The first one that knows the id decides alone: styles are not merged,
// and a class without a definition gives no style rather than the default.
std::optional<ChatMermaidFlowStyle> FlowchartBuilder::styleOf(const QString& id) const {
  if (const auto it = nodeStyles_.constFind(id); it != nodeStyles_.cend()) return *it;
  auto defined = [&](const QString& name) -> std::optional<ChatMermaidFlowStyle> {
    const auto def = classDefs_.constFind(name);
    return def == classDefs_.cend() ? std::nullopt : std::optional(*def);
  };
  if (const auto it = classOf_.constFind(id); it != classOf_.cend()) return defined(*it);
  if (const auto it = shorthandClassOf_.constFind(id); it != shorthandClassOf_.cend())
    return defined(*it);
  return defined(u"default"_s);
}

ChatMermaidParseResult FlowchartBuilder::finish() {
  if (chart_->nodes.isEmpty()) {
    MermaidParser::log(u"Flowchart: no nodes found in diagram"_s);
    return ChatMermaidParseResult::failure(u"mermaid flowchart has no nodes"_s);
  }
  if (!open_.isEmpty()) {
    MermaidParser::log(u"Flowchart: subgraph not closed, active: "_s + open_.join(u", "_s));
    return ChatMermaidParseResult::failure(u"flowchart subgraph not closed"_s);
  }
  for (ChatMermaidFlowNode& node : chart_->nodes) {
    if (const auto style = styleOf(node.id)) {
      node.fillColor = style->fill;
      node.strokeColor = style->stroke;
      node.textColor = style->color;
    }
  }
  // QHash iterates in no fixed order, so the records are sorted by statement index afterwards.
  for (const Subgraph& sub : std::as_const(subgraphs_))
    chart_->subgraphs.append(sub.record);
  std::sort(
      chart_->subgraphs.begin(), chart_->subgraphs.end(),
      [](const ChatMermaidSubgraph& a, const ChatMermaidSubgraph& b) { return a.order < b.order; });
  return ChatMermaidParseResult::success(std::move(chart_));
}

} // namespace

bool MermaidParser::isFlowchartHeader(QStringView statement, ChatMermaidFlowDirection* direction) {
  // Static, so the pattern is built once and not for each statement parseFlowchart tests.
  static const text::EcmaRegex header(u"^(flowchart|graph)\\s+(TD|TB|BT|LR|RL)\\s*$",
                                      text::EcmaRegex::ignoreCase);
  const auto m = header.match(statement);
  if (!m.hasMatch()) return false;
  if (direction) {
    // Upper case first, since the pattern ignores case. TD and TB both end in the last branch,
    // topDown.
    const QString d = m.captured(2).toUpper();
    *direction = d == u"BT"   ? ChatMermaidFlowDirection::bottomTop
                 : d == u"LR" ? ChatMermaidFlowDirection::leftRight
                 : d == u"RL" ? ChatMermaidFlowDirection::rightLeft
                              : ChatMermaidFlowDirection::topDown;
  }
  return true;
}

ChatMermaidParseResult MermaidParser::parseFlowchart(const QStringList& statements) {
  if (statements.isEmpty()) {
    log(u"Flowchart: statements is empty"_s);
    return ChatMermaidParseResult::failure(u"empty mermaid"_s);
  }
  // Set by isFlowchartHeader only when it returns true, so it may be read only after that test.
  ChatMermaidFlowDirection direction;
  if (!isFlowchartHeader(statements.first(), &direction)) {
    log(u"Flowchart: unsupported header: "_s + quoted(statements.first()));
    return ChatMermaidParseResult::failure(u"unsupported mermaid header: "_s + statements.first());
  }
  FlowchartBuilder builder(direction);
  for (qsizetype i = 1; i < statements.size(); ++i) {
    const QString& s = statements[i];
    // Skipped before the builder sees them, which keeps comments out of the statement index.
    if (isComment(s)) continue;
    // A second header ends the diagram without an error. What was read so far still goes through
    // finish(), so a subgraph left open there fails.
    if (isFlowchartHeader(s)) break;
    if (auto error = builder.statement(s)) return ChatMermaidParseResult::failure(*error);
  }
  return builder.finish();
}

} // namespace yorb::diagrams
