/*
 * Strips container markers from raw lines and remembers earlier look-aheads, so that a block
 * syntax can read ahead as if its containers were not there. The cursor's constructor decides
 * whether stripping is needed at all; when it is, peek passes later lines through continuedLine.
 * firstLaterLine keeps its results in the memo's entries.
 */
#include "richtext/MarkdownContainerCursor.h"

#include "richtext/MarkdownText.h"

namespace yorb::richtext::mdblock {

using namespace mdtext;

std::optional<QString> continuedLine(QStringView line, const Block* container) {
  std::vector<const Block*> chain;
  for (const Block* b = container; b; b = b->parent)
    chain.push_back(b);
  QString rest = line.toString();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Block* b = *it;
    if (b->type == BlockType::blockquote) {
      qsizetype i = 0;
      while (i < rest.size() && i < 3 && rest[i] == u' ')
        ++i;
      if (i >= rest.size() || rest[i] != u'>') return std::nullopt;
      ++i;
      if (i < rest.size() && isSpaceOrTab(rest[i].unicode())) ++i;
      rest = rest.sliced(i);
    } else if (b->type == BlockType::item || b->type == BlockType::footnote) {
      // A blank line continues an item or footnote without indentation, but a blockquote further
      // in still finds no ">" and ends the match.
      if (isBlankLine(rest)) {
        rest.clear();
        continue;
      }
      const int need = b->type == BlockType::item ? b->list.markerOffset + b->list.padding : 4;
      int col = 0;
      qsizetype i = 0;
      while (i < rest.size() && col < need && isSpaceOrTab(rest[i].unicode())) {
        col += rest[i] == u'\t' ? 4 - col % 4 : 1;
        ++i;
      }
      if (col < need) return std::nullopt;
      // A tab may reach past the needed column, and the surplus comes back as spaces: with need 2,
      // a tab before "x" gives col 4 and leaves two spaces and "x".
      rest = QString(col - need, u' ') + rest.sliced(i);
    }
  }
  return rest;
}

LookAhead& LookAheadMemo::at(quintptr container, QStringView key) {
  for (Entry* e : recent_)
    if (e && e->container == container && e->key.size() == key.size() && e->key == key)
      return e->state;
  // The raw-data key borrows the caller's characters for the lookup only; the inserted one comes
  // from entry->key, which owns its text.
  const auto known =
      index_.constFind(qMakePair(container, QString::fromRawData(key.data(), key.size())));
  Entry* entry = known != index_.cend() ? *known : nullptr;
  if (!entry) {
    entry = &entries_.emplace_back(Entry{container, key.toString(), {}});
    index_.insert(qMakePair(container, entry->key), entry);
  }
  recent_[nextRecent_] = entry;
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  return entry->state;
}

ContainerCursor::ContainerCursor(const std::vector<QStringView>& lines, int line, QStringView first,
                                 const Block* container, LookAheadMemo& memo)
    : lines_(lines), first_(first), line_(line), container_(container), memo_(memo) {
  for (const Block* b = container; b; b = b->parent)
    if (b->type != BlockType::document && b->type != BlockType::list) plain_ = false;
}

} // namespace yorb::richtext::mdblock
