#pragma once

// How the tiles of the conversation list slide when the list changes: each item that moved gets
// its shift as a start offset and a new move counter, which its tile animates back to 0.

#include "conversations/ConversationListItem.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace yorb::conversations {

inline constexpr qreal kUnmeasuredTileHeight = 82;
inline constexpr int kMaxAnimatedMoves = 12;
inline constexpr qreal kMinAnimatedShift = 0.5;
// Only the first 80 items of the old and the new list can slide.
inline constexpr int kMoveWindow = 80;

// What the list keeps per group key between two versions of the list.
struct ConversationMoveState {
  QHash<QString, qreal> heights; // measured tile heights
  QHash<QString, qreal> offsets; // start offsets of the current slides
  QHash<QString, int> counters;  // move counters; a change starts a slide
  QSet<QString> stayAtTop;       // first in both lists: shown without a slide
};

// Where each row of one version of the list went in the next.
struct ConversationRowMatch {
  std::vector<int> oldRowOf; // per new row: its old row, or -1 for an item new to the list
  std::vector<int> newRowOf; // per old row: its new row, or -1 for an item gone
};

// Pairs the rows of two versions by key in one walk over both. Rows in step cost a comparison;
// only rows out of step are hashed, so a change costs about as much as the rows that moved.
ConversationRowMatch matchConversationRows(const QStringList& oldKeys, const QStringList& newKeys);
ConversationRowMatch matchConversationRows(const ConversationItems& oldItems,
                                           const ConversationItems& newItems);

// Updates `state` for a change from `oldKeys` to `newKeys` (group keys in list order): forgets
// everything stored for keys that are gone, then gives at most 12 of the items that moved by at
// least half a pixel, largest shift first, their shift and a new move counter.
void computeConversationMoves(const QStringList& oldKeys, const QStringList& newKeys,
                              ConversationMoveState& state);

// The same for a change whose rows `match` pairs, given the tops of each version's rows (one more
// than its rows: the total height last). Only the rows that can slide and those gone are visited.
using ConversationKeyAt = std::function<const QString&(qsizetype row)>;
void computeConversationMoves(const ConversationRowMatch& match, const ConversationKeyAt& oldKey,
                              const std::vector<qreal>& oldTops, const ConversationKeyAt& newKey,
                              const std::vector<qreal>& newTops, ConversationMoveState& state);

// A tile reports its height; a stored height within half a pixel of it is kept.
void recordConversationTileHeight(ConversationMoveState& state, const QString& key, qreal height);

// "conversation_tile:" + the group key, and the list position such a key stands for.
QString conversationTileKey(const QString& groupKey);
QString conversationMoveKey(const QString& groupKey);
std::optional<int> conversationTilePosition(const QString& tileKey, const QStringList& groupKeys);

} // namespace yorb::conversations
