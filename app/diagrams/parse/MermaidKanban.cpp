/*
 * Builds a kanban board from indented lines: the first line that is neither blank nor a comment
 * fixes the column level, lines at that indentation or less open columns, and deeper lines become
 * cards of the latest column. A card text first loses its trailing metadata block; what is left
 * goes through the same item reader as a column text.
 */
#include "diagrams/parse/MermaidKanban.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSpaceRuns.h"

#include <algorithm>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> metadataValue(const QHash<QString, QString>& meta, const QString& key) {
  const auto it = meta.constFind(key);
  return it == meta.cend() ? std::nullopt : std::optional(*it);
}

} // namespace

std::optional<MermaidKanbanItem> MermaidParser::parseKanbanItem(QStringView text) {
  const QStringView t = text::trimmedView(text);
  if (t.isEmpty()) return std::nullopt;
  // ^([^\[\]]*?)\s*\[(.*)\]$: the first bracket of either kind opens the title, the text ends
  // with "]", and the title holds no line terminator.
  qsizetype open = 0;
  while (open < t.size() && t[open] != u'[' && t[open] != u']')
    ++open;
  // The bound is tested first: without a bracket `open` equals t.size(), and t[open] would read
  // past the end.
  if (open < t.size() - 1 && t[open] == u'[' && t.back() == u']') {
    // For "a[Do it]" `open` is 1 and the size 8, so 5 characters from position 2 are taken: "Do
    // it".
    const QStringView inner = t.sliced(open + 1, t.size() - open - 2);
    if (!hasRegexLineTerminator(inner)) {
      const QString title = text::trimmed(inner);
      const QString id = text::trimmed(t.first(open));
      return MermaidKanbanItem{id.isEmpty() ? title : id, title};
    }
  }
  return MermaidKanbanItem{t.toString(), t.toString()};
}

QHash<QString, QString> MermaidParser::parseKanbanMetadata(QStringView text) {
  QHash<QString, QString> meta;
  for (QStringView piece : text.split(u',')) {
    const qsizetype colon = piece.indexOf(u':');
    // Drops a piece without a colon (-1) and one that starts with it (0). Later colons stay in the
    // value.
    if (colon < 1) continue;
    const QString key = text::trimmed(piece.first(colon));
    const QString value = unquote(piece.sliced(colon + 1));
    if (key.isEmpty() || value.isEmpty()) continue;
    // A repeated key replaces the earlier value.
    meta.insert(key, value);
  }
  return meta;
}

std::optional<ChatMermaidKanbanCard> MermaidParser::parseKanbanCard(QStringView text) {
  QStringView t = text::trimmedView(text);
  QHash<QString, QString> meta;
  // @\{(.*)\}\s*$ on a trimmed text: it ends with "}", and the first "@{" after the last line
  // terminator that leaves room for that "}" starts the match.
  if (t.endsWith(u'}')) {
    const qsizetype from = lastRegexLineTerminator(t) + 1;
    const qsizetype at = t.indexOf(u"@{", from);
    if (at >= 0 && at + 2 <= t.size() - 1) {
      // For "Do @{a:b}" `at` is 3 and the size 9, so the block is the 3 characters from position
      // 5: "a:b".
      meta = parseKanbanMetadata(t.sliced(at + 2, t.size() - 1 - (at + 2)));
      t = text::trimmedView(t.first(at));
    }
  }
  const auto item = parseKanbanItem(t);
  if (!item) return std::nullopt;
  return ChatMermaidKanbanCard{item->title, metadataValue(meta, u"assigned"_s),
                               metadataValue(meta, u"ticket"_s),
                               metadataValue(meta, u"priority"_s)};
}

ChatMermaidParseResult MermaidParser::parseKanban(const QStringList& lines) {
  auto board = std::make_shared<ChatMermaidKanban>();
  std::optional<qsizetype> columnLevel;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView t = text::trimmedView(lines[i]);
    if (t.isEmpty() || isComment(t)) continue;
    const qsizetype indent = text::leadingSpaceCount(lines[i]);
    // The first line equals its own level and so opens a column, which is why last() has one when
    // a card arrives.
    if (!columnLevel) columnLevel = indent;
    if (indent <= *columnLevel) {
      // The dereference relies on the blank-line check above: parseKanbanItem returns nothing only
      // for an empty text.
      board->columns.append({parseKanbanItem(t)->title, {}});
    } else if (auto card = parseKanbanCard(t)) {
      board->columns.last().cards.append(std::move(*card));
    }
  }
  if (board->columns.isEmpty()) return ChatMermaidParseResult::failure(u"kanban has no columns"_s);
  return ChatMermaidParseResult::success(std::move(board));
}

} // namespace yorb::diagrams
