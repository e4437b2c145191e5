/*
 * Turns the lines of a block diagram into a model of nested grids and edges. parseBlock passes
 * each line that is not the header, blank or a comment to a BlockBuilder, which takes it as a
 * group end, a column count, an ignored statement, an edge or a row of blocks. Open groups sit on
 * a stack, so a group can run over many lines. Statements that do not read are dropped; an
 * exceeded limit or a diagram without blocks is an error. finish() must come last, because it
 * closes the open groups and hands the model over.
 */
#include "diagrams/parse/MermaidBlockDiagram.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSpaceRuns.h"

#include <algorithm>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

// The empty test matters because all_of accepts an empty range: `space:` would otherwise pass as
// having a count.
bool allDigits(QStringView s) {
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), isAsciiDigit);
}

// A span or column count as written: none when it does not read, capped one above `limit` so
// that a huge number stays recognisably too large.
std::optional<int> readCount(QStringView digits, int limit) {
  bool ok = false;
  const qlonglong v = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return int(qMin<qlonglong>(v, limit + 1LL));
}

int readSpan(QStringView digits) {
  // A written 0 becomes 1, while 300 comes back as 257, which blockLine then rejects.
  return qMax(1, readCount(digits, MermaidParser::kMaxBlockSpan).value_or(1));
}

// A group, or the top level, while its lines are read.
struct Container {
  ChatMermaidBlock* group = nullptr; // null for the top level
  std::optional<int> explicitColumns;
  int autoColumns = 0;
  // A written count wins over the counted one, and the floor of 1 covers a container in which no
  // row was counted.
  int columns() const { return explicitColumns.value_or(qMax(1, autoColumns)); }
};

// Keeps the parse state from line to line. A group is stored in its parent's list as soon as it
// opens and is then filled in place through the pointer on the stack.
class BlockBuilder {
public:
  // The error text of a line that makes the diagram too big to draw, or none.
  std::optional<QString> line(QStringView t);
  ChatMermaidParseResult finish();

private:
  QList<ChatMermaidBlock>& blocksOf(const Container& c) {
    return c.group ? c.group->children : diagram_->blocks;
  }
  std::optional<QString> close();
  std::optional<QString> blockLine(QStringView t);

  std::shared_ptr<ChatMermaidBlockDiagram> diagram_ = std::make_shared<ChatMermaidBlockDiagram>();
  Container top_;
  // The open groups, innermost last. Only the innermost container's list grows, so the pointers
  // to the groups around it stay valid.
  QList<Container> open_;
  // Counts tokens over the whole diagram and is never reset, which keeps the ids of spaces
  // distinct: `a space` followed by a line `space` gives _space_1 and _space_2.
  qsizetype tokens_ = 0;
};

std::optional<QString> tooManyColumns() {
  MermaidParser::log(u"Block: more than "_s + QString::number(MermaidParser::kMaxBlockColumns) +
                     u" columns"_s);
  return u"block has too many columns"_s;
}

// Needs an open group; both callers check for one. The column count is written only here, since
// any line before the end of the group can still change it.
std::optional<QString> BlockBuilder::close() {
  Container c = open_.takeLast();
  if (c.columns() > MermaidParser::kMaxBlockColumns) return tooManyColumns();
  c.group->columns = c.columns();
  return std::nullopt;
}

std::optional<QString> BlockBuilder::line(QStringView t) {
  // An `end` with no group open is ignored.
  if (t == u"end") return open_.isEmpty() ? std::nullopt : close();
  if (t.startsWith(u"columns ")) {
    bool ok = false;
    const qlonglong n = text::trimmedView(t.sliced(8)).toLongLong(&ok);
    // A count that does not read, or is below 1, leaves the earlier count in force. A count above
    // the limit is stored as 257 so that close() or finish() rejects it.
    if (ok && n >= 1) {
      (open_.isEmpty() ? top_ : open_.last()).explicitColumns =
          int(qMin<qlonglong>(n, MermaidParser::kMaxBlockColumns + 1LL));
    }
    return std::nullopt;
  }
  // Nine characters are enough for the longest keyword, `classdef ` with its blank. This runs
  // before the arrow test so that dashes inside a style or click statement do not make it an edge.
  const QString head = t.first(qMin<qsizetype>(t.size(), 9)).toString().toLower();
  for (QStringView ignored : {u"style ", u"classdef ", u"class ", u"click "}) {
    if (head.startsWith(ignored)) return std::nullopt;
  }
  if (t.contains(u"-->") || t.contains(u"---")) {
    // The line ends here even when it does not parse as an edge, so the ids on it never become
    // blocks.
    if (auto edge = MermaidParser::parseBlockEdge(t)) diagram_->edges.append(std::move(*edge));
    return std::nullopt;
  }
  return blockLine(t);
}

std::optional<QString> BlockBuilder::blockLine(QStringView t) {
  const qsizetype start = open_.size(); // the line's own container: open_[start - 1] or the top
  int items = 0;
  for (const QString& token : MermaidParser::splitBlockTokens(t)) {
    const qsizetype order = tokens_++;
    // Taken before the token is handled, so a group counts in the container it opens from. In `a
    // block:g b` the outer row counts 2, and b goes into g uncounted.
    const bool inStart = open_.size() == start;
    Container& current = open_.isEmpty() ? top_ : open_.last();
    if (token.startsWith(u"block:")) {
      if (open_.size() >= MermaidParser::kMaxBlockDepth) {
        MermaidParser::log(u"Block: groups nested deeper than "_s +
                           QString::number(MermaidParser::kMaxBlockDepth));
        return u"block groups nested too deeply"_s;
      }
      // ^([^:\s]+)(?::(\d+))?$ on the rest of the token
      const QStringView rest = QStringView(token).sliced(6);
      qsizetype idEnd = 0;
      while (idEnd < rest.size() && rest[idEnd] != u':' && !isRegexSpace(rest[idEnd].unicode()))
        ++idEnd;
      // The whole rest is the id unless a proper count follows: `g:3` gives id g with 3 columns,
      // `g:x` stays the id `g:x`.
      QString id = rest.toString();
      std::optional<int> columns;
      if (idEnd > 0 && idEnd == rest.size()) {
        id = rest.toString();
      } else if (idEnd > 0 && rest[idEnd] == u':' && allDigits(rest.sliced(idEnd + 1))) {
        id = rest.first(idEnd).toString();
        columns = readCount(rest.sliced(idEnd + 1), MermaidParser::kMaxBlockColumns);
        // `block:g:0` keeps the id g and falls back to the counted columns.
        if (columns && *columns < 1) columns.reset();
      }
      ChatMermaidBlock group;
      group.id = id;
      group.label = id;
      group.isGroup = true;
      QList<ChatMermaidBlock>& list = blocksOf(current);
      list.append(std::move(group));
      // The stack must point at the stored element, not at the local that was moved from, or the
      // children would be lost.
      open_.append({&list.last(), columns, 0});
    } else if (auto block = MermaidParser::parseBlockToken(token, order)) {
      if (block->span > MermaidParser::kMaxBlockSpan) {
        MermaidParser::log(u"Block: a span above "_s +
                           QString::number(MermaidParser::kMaxBlockSpan));
        return u"block span too large"_s;
      }
      blocksOf(current).append(std::move(*block));
    } else {
      continue;
    }
    // Counts blocks, not spans: `a:2 b` adds 2.
    if (inStart) ++items;
  }
  // Looked up after the loop because opening a group can move the stack's storage. The index still
  // holds, as a block line opens groups but never closes one.
  Container& own = start == 0 ? top_ : open_[start - 1];
  // The first row that yields a block sets the width; later rows leave it alone.
  if (own.autoColumns == 0) own.autoColumns = items;
  return std::nullopt;
}

ChatMermaidParseResult BlockBuilder::finish() {
  // Groups left open at the end of the text are closed as if `end` had been written, innermost
  // first.
  while (!open_.isEmpty()) {
    if (auto error = close()) return ChatMermaidParseResult::failure(*error);
  }
  // Edges alone do not make a diagram.
  if (diagram_->blocks.isEmpty()) return ChatMermaidParseResult::failure(u"block has no blocks"_s);
  if (top_.columns() > MermaidParser::kMaxBlockColumns)
    return ChatMermaidParseResult::failure(*tooManyColumns());
  diagram_->columns = top_.columns();
  return ChatMermaidParseResult::success(std::move(diagram_));
}

} // namespace

ChatMermaidParseResult MermaidParser::parseBlock(const QStringList& lines) {
  BlockBuilder builder;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView t = text::trimmedView(lines[i]);
    if (t.isEmpty() || isComment(t)) continue;
    if (auto error = builder.line(t)) return ChatMermaidParseResult::failure(*error);
  }
  return builder.finish();
}

QStringList MermaidParser::splitBlockTokens(QStringView line) {
  QStringList tokens;
  QString token;
  bool inQuotes = false;
  int square = 0, brace = 0, paren = 0;
  auto flush = [&] {
    const QStringView t = text::trimmedView(token);
    if (!t.isEmpty()) tokens.append(t.toString());
    token.clear();
  };
  for (QChar c : line) {
    // Brackets inside quotes are not counted, and an unclosed quote takes the rest of the line
    // into one token. `a["x ] y"] b:2` gives `a["x ] y"]` and `b:2`.
    if (inQuotes) {
      token += c;
      if (c == u'"') inQuotes = false;
      continue;
    }
    switch (c.unicode()) {
    case u'"':
      inQuotes = true;
      break;
    case u'[':
      ++square;
      break;
    case u'{':
      ++brace;
      break;
    case u'(':
      ++paren;
      break;
    case u']':
      // A stray closing bracket must not take the depth below zero, or the test for depth 0 would
      // fail and later blanks would stop splitting.
      square = qMax(0, square - 1);
      break;
    case u'}':
      brace = qMax(0, brace - 1);
      break;
    case u')':
      paren = qMax(0, paren - 1);
      break;
    case u' ':
    case u'\t':
      if (square == 0 && brace == 0 && paren == 0) {
        flush();
        continue;
      }
      break;
    default:
      break;
    }
    token += c;
  }
  flush();
  return tokens;
}

std::optional<ChatMermaidBlock> MermaidParser::parseBlockToken(QStringView token, qsizetype order) {
  QStringView t = text::trimmedView(token);
  if (t.isEmpty()) return std::nullopt;
  ChatMermaidBlock block;
  if (t == u"space" || (t.startsWith(u"space:") && allDigits(t.sliced(6)))) {
    block.id = u"_space_"_s + QString::number(order);
    block.isSpace = true;
    block.span = t.size() > 5 ? readSpan(t.sliced(6)) : 1;
    return block;
  }
  // :(\d+)$
  qsizetype digits = t.size();
  while (digits > 0 && isAsciiDigit(t[digits - 1]))
    --digits;
  // Trailing digits are a span only after a colon: `a:3` is block a with span 3, while `b2` keeps
  // its digit as part of the id.
  if (digits < t.size() && digits > 0 && t[digits - 1] == u':') {
    block.span = readSpan(t.sliced(digits));
    t = text::trimmedView(t.first(digits - 1));
  }
  MermaidTextCursor cursor(t.toString());
  const auto ref = parseNodeRef(cursor);
  // The reference must use up the whole token; otherwise the text as it stands serves as both id
  // and label, in the default shape.
  if (ref && cursor.atEnd()) {
    block.id = ref->id;
    block.label = ref->label.value_or(ref->id);
    block.shape = ref->shape.value_or(ChatMermaidNodeShape::rectangle);
  } else {
    block.id = t.toString();
    block.label = block.id;
  }
  return block;
}

// Matches two patterns by hand, the labelled arrow first and then the plain one. Both try the end
// of the first group from its longest extent downwards, as a greedy regex would.
std::optional<ChatMermaidBlockEdge> MermaidParser::parseBlockEdge(QStringView line) {
  const QStringView t = text::trimmedView(line);
  const qsizetype n = t.size();
  if (n == 0) return std::nullopt;
  const MermaidSpaceRuns runs(t);
  const qsizetype firstRunEnd = runs.skipNonSpaces(0);
  // "\s*(\S+)$" from h: where the last group starts, or -1.
  auto tail = [&](qsizetype h) -> qsizetype {
    if (h > n) return -1;
    const qsizetype k = runs.skipSpaces(h);
    // The target must be one unbroken run up to the end of the line, so `a --> b c` is no edge.
    return k < n && runs.skipNonSpaces(k) == n ? k : -1;
  };
  auto at = [&](qsizetype i, QStringView s) {
    // The cap at n lets a position past the end simply fail to match instead of slicing out of
    // range.
    return i >= 0 && t.sliced(qMin(i, n)).startsWith(s);
  };
  // The "\s*" before the arrow takes the whole run after the first group, or nothing when the
  // group ends inside its run; the group is greedy, so the longest one that works wins.
  auto arrowAt = [&](qsizetype e) { return e < firstRunEnd ? e : runs.skipSpaces(firstRunEnd); };

  // ^(\S+)\s*--\s*"?([^"<>]*?)"?\s*-->\s*(\S+)$
  QList<qsizetype> special(n + 1, n); // the next '"', '<' or '>' at or after each position
  // Filled from the right; the extra last entry holds n, so a label starting at the very end finds
  // no closing character.
  for (qsizetype i = n - 1; i >= 0; --i) {
    const QChar c = t[i];
    special[i] = (c == u'"' || c == u'<' || c == u'>') ? i : special[i + 1];
  }
  struct Labelled {
    QString label;
    qsizetype to;
  };
  // The lazy label from s: it runs up to the first '"', '<' or '>', which must close it as the
  // optional quote or as the '>' of "-->".
  auto labelFrom = [&](qsizetype s) -> std::optional<Labelled> {
    const qsizetype z = special[s];
    if (z >= n) return std::nullopt;
    if (t[z] == u'>') {
      const qsizetype m = z - 2;
      // The closing arrow may not reuse the opening dashes. In `a --> b` the label would start at
      // 4 but the arrow at 2, so this pattern fails and the plain one takes the line.
      if (m < s || !at(m, u"-->")) return std::nullopt;
      const qsizetype k = tail(m + 3);
      if (k < 0) return std::nullopt;
      return Labelled{text::trimmed(t.sliced(s, m - s)), k};
    }
    if (t[z] == u'"') {
      const qsizetype m = runs.skipSpaces(z + 1);
      if (!at(m, u"-->")) return std::nullopt;
      const qsizetype k = tail(m + 3);
      if (k < 0) return std::nullopt;
      return Labelled{text::trimmed(t.sliced(s, z - s)), k};
    }
    return std::nullopt;
  };
  for (qsizetype e = firstRunEnd; e >= 1; --e) {
    const qsizetype f = arrowAt(e);
    // For `a -- yes --> b`, e is 1, the dashes start at 2 and the label at 5; the '>' at 11 puts
    // the arrow at 9, which leaves "yes" after trimming.
    if (!at(f, u"--")) continue;
    const qsizetype g = runs.skipSpaces(f + 2);
    std::optional<Labelled> found;
    // Both quotes are optional, so this one is tried as the opening quote first and then as the
    // closing quote of an empty label.
    if (g < n && t[g] == u'"') found = labelFrom(g + 1);
    if (!found) found = labelFrom(g);
    if (!found) continue;
    ChatMermaidBlockEdge edge{t.first(e).toString(), t.sliced(found->to).toString(), {}};
    // An empty label, as in `a ----> b`, is left unset.
    if (!found->label.isEmpty()) edge.label = found->label;
    return edge;
  }
  // ^(\S+)\s*(?:-->|---)\s*(\S+)$
  for (qsizetype e = firstRunEnd; e >= 1; --e) {
    // In `a---b` the first group begins as the whole text and shrinks to e = 1, where the arrow
    // follows it.
    const qsizetype f = arrowAt(e);
    if (!at(f, u"-->") && !at(f, u"---")) continue;
    const qsizetype k = tail(f + 3);
    if (k >= 0) return ChatMermaidBlockEdge{t.first(e).toString(), t.sliced(k).toString(), {}};
  }
  return std::nullopt;
}

} // namespace yorb::diagrams
