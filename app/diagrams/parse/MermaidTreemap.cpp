#include "diagrams/parse/MermaidTreemap.h"

#include "diagrams/parse/MermaidChartNumbers.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSpaceRuns.h"

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

constexpr bool isNumberChar(QChar c) {
  return isAsciiDigit(c) || c == u'.' || c == u',';
}

// "[\d.,]+$" from `from`: the whole rest is number characters, at least one.
bool numberToEnd(QStringView t, qsizetype from) {
  if (from >= t.size()) return false;
  for (qsizetype i = from; i < t.size(); ++i) {
    if (!isNumberChar(t[i])) return false;
  }
  return true;
}

// The text without a trailing "\s*:::\S+\s*$" class marker. The marker can only sit in the last
// non-space run: the first ":::" there that has a character after it starts the match.
QStringView withoutClassMarker(QStringView t) {
  qsizetype tokenStart = t.size();
  while (tokenStart > 0 && !isRegexSpace(t[tokenStart - 1].unicode()))
    --tokenStart;
  const qsizetype at = t.indexOf(u":::", tokenStart);
  if (at < 0 || at + 3 >= t.size()) return t;
  return t.first(at);
}

struct Entry {
  qsizetype indent;
  ChatMermaidTreemapNode node; // value holds the written value until finish()
};

// Sums bottom-up; depth is bounded by kMaxTreemapDepth.
void finish(ChatMermaidTreemapNode& node) {
  if (node.children.isEmpty()) {
    node.isLeaf = true;
    return;
  }
  node.isLeaf = false;
  node.value = 0;
  for (ChatMermaidTreemapNode& child : node.children) {
    finish(child);
    node.value += child.value;
  }
}

} // namespace

std::optional<double> MermaidParser::parseTreemapNumber(QStringView text) {
  QString digits = text.toString();
  digits.remove(u',');
  // The line patterns let only digits, points and commas through, so the chart reader applies.
  return MermaidChartNumbers::readNumber(digits);
}

std::optional<MermaidTreemapLine> MermaidParser::parseTreemapLine(QStringView line) {
  const QStringView t = text::trimmedView(withoutClassMarker(text::trimmedView(line)));
  if (t.isEmpty()) return std::nullopt;
  // ^"([^"]*)"\s*(?::\s*([\d.,]+))?$
  if (t.front() == u'"') {
    const qsizetype close = t.indexOf(u'"', 1);
    if (close > 0) {
      const MermaidSpaceRuns runs(t);
      qsizetype p = runs.skipSpaces(close + 1);
      bool matched = p == t.size();
      std::optional<double> value;
      if (!matched && t[p] == u':') {
        p = runs.skipSpaces(p + 1);
        if (numberToEnd(t, p)) {
          matched = true;
          value = parseTreemapNumber(t.sliced(p));
        }
      }
      if (matched) {
        const QString label = text::trimmed(t.sliced(1, close - 1));
        if (label.isEmpty()) return std::nullopt;
        return MermaidTreemapLine{label, value};
      }
    }
  }
  // ^(.+?)\s*:\s*([\d.,]+)$: the number holds no colon, so only the last colon can end the
  // label, which must not cross a line terminator.
  const qsizetype colon = t.lastIndexOf(u':');
  if (colon >= 1) {
    qsizetype p = colon + 1;
    while (p < t.size() && isRegexSpace(t[p].unicode()))
      ++p;
    // The blanks before the colon belong to "\s*", which may hold line terminators.
    qsizetype labelEnd = colon;
    while (labelEnd > 0 && isRegexSpace(t[labelEnd - 1].unicode()))
      --labelEnd;
    const QStringView label = t.first(labelEnd);
    if (!hasRegexLineTerminator(label) && numberToEnd(t, p))
      return MermaidTreemapLine{text::trimmed(label), parseTreemapNumber(t.sliced(p))};
  }
  return MermaidTreemapLine{t.toString(), std::nullopt};
}

ChatMermaidParseResult MermaidParser::parseTreemap(const QStringList& lines) {
  QList<ChatMermaidTreemapNode> roots;
  struct Open {
    qsizetype indent;
    ChatMermaidTreemapNode* node;
  };
  // Only the top's child list (or the roots, with no node open) grows, so the pointers to the
  // open nodes below it stay valid.
  QList<Open> open;
  bool any = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView t = text::trimmedView(lines[i]);
    if (t.isEmpty() || isComment(t)) continue;
    auto read = parseTreemapLine(t);
    if (!read) continue;
    any = true;
    const qsizetype indent = text::leadingSpaceCount(lines[i]);
    while (!open.isEmpty() && open.last().indent >= indent)
      open.removeLast();
    if (open.size() >= kMaxTreemapDepth) {
      log(u"Treemap: nested deeper than "_s + QString::number(kMaxTreemapDepth) + u" levels"_s);
      return ChatMermaidParseResult::failure(u"treemap nested too deeply"_s);
    }
    QList<ChatMermaidTreemapNode>& siblings = open.isEmpty() ? roots : open.last().node->children;
    siblings.append({read->label, read->value.value_or(0), true, {}});
    open.append({indent, &siblings.last()});
  }
  if (!any) return ChatMermaidParseResult::failure(u"treemap has no nodes"_s);
  double total = 0;
  for (ChatMermaidTreemapNode& root : roots) {
    finish(root);
    total += root.value;
  }
  if (!(total > 0)) return ChatMermaidParseResult::failure(u"treemap has no positive values"_s);
  // Sums of huge written values can overflow; a painter cannot share out an infinite area.
  if (!std::isfinite(total)) return ChatMermaidParseResult::failure(u"treemap values too large"_s);
  auto map = std::make_shared<ChatMermaidTreemap>();
  map->roots = std::move(roots);
  return ChatMermaidParseResult::success(std::move(map));
}

} // namespace yorb::diagrams
