#include "diagrams/parse/MermaidMindmap.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

ChatMermaidMindmapNode MermaidParser::parseMindmapNodeText(QStringView text) {
  using S = ChatMermaidNodeShape;
  const QStringView whole = text::trimmedView(text);
  QStringView t = whole;
  if (t.startsWith(u"root")) t = text::trimmedView(t.sliced(4));
  auto inner = [&](qsizetype cut) { return text::trimmed(t.sliced(cut, t.size() - 2 * cut)); };
  if (t.size() >= 4 && t.startsWith(u"((") && t.endsWith(u"))")) return {inner(2), S::circle, {}};
  if (t.size() >= 2 && t.startsWith(u'(') && t.endsWith(u')') && !t.startsWith(u"(("))
    return {inner(1), S::rounded, {}};
  if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) return {inner(1), S::rectangle, {}};
  if (t.size() >= 4 && t.startsWith(u"{{") && t.endsWith(u"}}")) return {inner(2), S::hexagon, {}};
  return {whole.toString(), S::rounded, {}};
}

std::optional<ChatMermaidMindmapNode>
MermaidParser::buildMindmapNode(const QList<MermaidMindmapEntry>& entries, qsizetype index) {
  // One pass with a stack of the open nodes instead of a scan of each node's range: the child
  // level of an open node is the indentation its direct children must have, and an entry is a
  // child of the innermost open node whose range still holds it exactly when its indentation is
  // that level. Pointers stay valid: only the top's child list ever grows.
  struct Open {
    ChatMermaidMindmapNode* node;
    qsizetype indent;
    qsizetype childLevel;
  };
  auto childLevelAfter = [&](qsizetype i) {
    const qsizetype own = entries[i].indent;
    return i + 1 < entries.size() && entries[i + 1].indent > own ? entries[i + 1].indent : own + 2;
  };
  ChatMermaidMindmapNode root = parseMindmapNodeText(entries[index].text);
  QList<Open> open{{&root, entries[index].indent, childLevelAfter(index)}};
  for (qsizetype i = index + 1; i < entries.size(); ++i) {
    const MermaidMindmapEntry& e = entries[i];
    while (!open.isEmpty() && open.last().indent >= e.indent)
      open.removeLast();
    if (open.isEmpty()) break; // the root's range has ended
    if (e.indent != open.last().childLevel) continue;
    if (open.size() >= kMaxMindmapDepth) return std::nullopt;
    QList<ChatMermaidMindmapNode>& siblings = open.last().node->children;
    siblings.append(parseMindmapNodeText(e.text));
    open.append({&siblings.last(), e.indent, childLevelAfter(i)});
  }
  return root;
}

ChatMermaidParseResult MermaidParser::parseMindmap(const QString& source) {
  QString text = source;
  text.replace(u"\r\n"_s, u"\n"_s);
  const QList<QStringView> lines = QStringView(text).split(u'\n');
  if (text::trimmedView(lines.first()) != u"mindmap")
    return ChatMermaidParseResult::failure(u"not a mindmap"_s);
  QList<MermaidMindmapEntry> entries;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView t = text::trimmedView(lines[i]);
    if (t.isEmpty() || isComment(t)) continue;
    entries.append({text::leadingSpaceCount(lines[i]), t.toString()});
  }
  if (entries.isEmpty()) return ChatMermaidParseResult::failure(u"mindmap has no nodes"_s);
  auto root = buildMindmapNode(entries, 0);
  if (!root) {
    log(u"Mindmap: nested deeper than "_s + QString::number(kMaxMindmapDepth) + u" levels"_s);
    return ChatMermaidParseResult::failure(u"mindmap nested too deeply"_s);
  }
  auto map = std::make_shared<ChatMermaidMindmap>();
  map->root = std::move(*root);
  return ChatMermaidParseResult::success(std::move(map));
}

} // namespace yorb::diagrams
