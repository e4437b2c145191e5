/*
 * Works out which conversation tiles slide, and how far, when one version of the list replaces
 * another. Rows of the two versions are first paired by key, then the pairs' old and new tops are
 * compared, and the largest shifts go into a ConversationMoveState. That state lives on between
 * updates: measured tile heights feed the tops of the next comparison, and entries of tiles that
 * are gone are removed. Tile keys are built and read back here as well.
 */
#include "conversations/ConversationTileMoves.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace yorb::conversations {

namespace {

const QString kTilePrefix = QStringLiteral("conversation_tile:");

// An item that moved away or in shows as a row out of step; its partner is looked for this many
// rows ahead before both rows are set aside.
constexpr qsizetype kLookAhead = 8;

// Walks both versions with one cursor each and passes each row once; rows without a partner keep
// -1. Keys have to be unique within a version, as the aside tables hold one row per key. Old A B C
// against new C A B: C is set aside, A and B pair up, then old C finds new row 0, which gives
// oldRowOf 2, 0, 1.
template <class OldKey, class NewKey, class Same>
ConversationRowMatch matchRows(qsizetype oldCount, qsizetype newCount, const OldKey& oldKey,
                               const NewKey& newKey, const Same& same) {
  ConversationRowMatch m;
  m.oldRowOf.assign(std::size_t(newCount), -1);
  m.newRowOf.assign(std::size_t(oldCount), -1);
  // Rows set aside until their partner turns up.
  QHash<QString, int> oldAside;
  QHash<QString, int> newAside;
  const auto pair = [&m](qsizetype i, qsizetype j) {
    m.newRowOf[std::size_t(i)] = int(j);
    m.oldRowOf[std::size_t(j)] = int(i);
  };
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < oldCount || j < newCount) {
    const bool hasOld = i < oldCount;
    const bool hasNew = j < newCount;
    if (hasOld && hasNew && same(i, j)) {
      pair(i++, j++);
      continue;
    }
    // The aside tables are asked before looking ahead, so a row whose partner was passed earlier
    // is paired and not set aside itself.
    if (hasNew) {
      const auto found = oldAside.constFind(newKey(j));
      if (found != oldAside.constEnd()) {
        pair(*found, j++);
        oldAside.erase(found);
        continue;
      }
    }
    if (hasOld) {
      const auto found = newAside.constFind(oldKey(i));
      if (found != newAside.constEnd()) {
        pair(i++, *found);
        newAside.erase(found);
        continue;
      }
    }
    bool skipOld = hasOld;
    bool skipNew = hasNew;
    if (hasOld && hasNew) {
      // At most one of the two flags is cleared, so at least one cursor moves on each round and
      // the loop ends. A partner further than 8 rows away is still found later through the aside
      // tables; looking ahead only keeps fewer rows there.
      for (qsizetype d = 1; d <= kLookAhead; ++d) {
        if (j + d < newCount && oldKey(i) == newKey(j + d)) {
          skipOld = false; // new[j] came in or moved up
          break;
        }
        if (i + d < oldCount && oldKey(i + d) == newKey(j)) {
          skipNew = false; // old[i] went or moved down
          break;
        }
      }
    }
    if (skipNew) {
      newAside.insert(newKey(j), int(j));
      ++j;
    }
    if (skipOld) {
      oldAside.insert(oldKey(i), int(i));
      ++i;
    }
  }
  return m;
}

// Running sums with one entry more than there are keys, the last being the total height: heights
// 60 and 80 give 0, 60, 140. Tiles not measured yet count with kUnmeasuredTileHeight.
std::vector<qreal> topsOf(const QStringList& keys, const ConversationMoveState& state) {
  std::vector<qreal> tops(std::size_t(keys.size()) + 1, 0);
  for (qsizetype i = 0; i < keys.size(); ++i)
    tops[std::size_t(i) + 1] =
        tops[std::size_t(i)] + state.heights.value(keys.at(i), kUnmeasuredTileHeight);
  return tops;
}

} // namespace

ConversationRowMatch matchConversationRows(const QStringList& oldKeys, const QStringList& newKeys) {
  const auto oldKey = [&](qsizetype i) -> const QString& { return oldKeys.at(i); };
  const auto newKey = [&](qsizetype j) -> const QString& { return newKeys.at(j); };
  return matchRows(oldKeys.size(), newKeys.size(), oldKey, newKey,
                   [&](qsizetype i, qsizetype j) { return oldKeys.at(i) == newKeys.at(j); });
}

ConversationRowMatch matchConversationRows(const ConversationItems& oldItems,
                                           const ConversationItems& newItems) {
  const auto oldKey = [&](qsizetype i) -> const QString& { return oldItems.at(i)->key; };
  const auto newKey = [&](qsizetype j) -> const QString& { return newItems.at(j)->key; };
  // An unchanged item is the same shared value in both versions.
  return matchRows(oldItems.size(), newItems.size(), oldKey, newKey, [&](qsizetype i, qsizetype j) {
    const auto& a = oldItems.at(i);
    const auto& b = newItems.at(j);
    return a == b || a->key == b->key;
  });
}

void computeConversationMoves(const QStringList& oldKeys, const QStringList& newKeys,
                              ConversationMoveState& state) {
  // Offsets come from the heights as measured so far, those of items now gone included.
  const std::vector<qreal> oldTops = topsOf(oldKeys, state);
  const std::vector<qreal> newTops = topsOf(newKeys, state);
  // This call removes the heights of tiles that are gone, so both lists of tops have to be built
  // before it.
  computeConversationMoves(
      matchConversationRows(oldKeys, newKeys),
      [&](qsizetype i) -> const QString& { return oldKeys.at(i); }, oldTops,
      [&](qsizetype j) -> const QString& { return newKeys.at(j); }, newTops, state);
}

void computeConversationMoves(const ConversationRowMatch& match, const ConversationKeyAt& oldKey,
                              const std::vector<qreal>& oldTops, const ConversationKeyAt& newKey,
                              const std::vector<qreal>& newTops, ConversationMoveState& state) {
  const qsizetype oldCount = qsizetype(match.newRowOf.size());
  const qsizetype newCount = qsizetype(match.oldRowOf.size());
  // A tile that comes back later starts afresh, without its old height, offset or counter.
  for (qsizetype i = 0; i < oldCount; ++i) {
    if (match.newRowOf[std::size_t(i)] >= 0) continue;
    const QString& gone = oldKey(i);
    state.heights.remove(gone);
    state.offsets.remove(gone);
    state.counters.remove(gone);
    state.stayAtTop.remove(gone);
  }
  // Set only when the same tile is first in both versions; null otherwise, which switches the test
  // in the loop below off.
  const QString firstOfBoth =
      oldCount > 0 && newCount > 0 && match.oldRowOf.front() == 0 ? newKey(0) : QString();

  // The rows that can slide: those among the first of either version that are in both, in the new
  // order.
  std::vector<int> window;
  for (qsizetype j = 0; j < std::min<qsizetype>(kMoveWindow, newCount); ++j)
    if (match.oldRowOf[std::size_t(j)] >= 0) window.push_back(int(j));
  for (qsizetype i = 0; i < std::min<qsizetype>(kMoveWindow, oldCount); ++i) {
    const int j = match.newRowOf[std::size_t(i)];
    // Rows that land inside the window were added by the first loop, so only those that fell out
    // of it are added here. The -1 of a removed row fails this test too.
    if (j >= kMoveWindow) window.push_back(j);
  }
  std::sort(window.begin(), window.end());

  struct Move {
    int row;
    qreal shift;
  };
  QList<Move> moves;
  for (const int j : window) {
    const QString& key = newKey(j);
    if (!firstOfBoth.isNull() && key == firstOfBoth) {
      state.stayAtTop.insert(key);
      continue;
    }
    // A tile that has left the top slides again like any other.
    state.stayAtTop.remove(key);
    // The distance from the new place back to the old one, positive for a tile that moved up: with
    // rows 60 high, going from row 2 to row 1 gives 120 - 60 = 60.
    const qreal shift =
        oldTops[std::size_t(match.oldRowOf[std::size_t(j)])] - newTops[std::size_t(j)];
    if (std::abs(shift) < kMinAnimatedShift) continue;
    moves.append({j, shift});
  }
  // Largest distance first, whichever the direction, so the cut below drops the smallest moves.
  // Equal distances keep their list order.
  std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
    return std::abs(a.shift) > std::abs(b.shift);
  });
  if (moves.size() > kMaxAnimatedMoves) moves.resize(kMaxAnimatedMoves);

  QSet<int> kept;
  for (const Move& m : moves) {
    const QString& key = newKey(m.row);
    kept.insert(m.row);
    state.offsets.insert(key, m.shift);
    // Raised for each move, so a second move by the same shift still changes the state.
    state.counters.insert(key, state.counters.value(key, 0) + 1);
  }
  // Window tiles that do not slide this time, the one staying at the top included, lose the offset
  // of an earlier move.
  for (const int j : window)
    if (!kept.contains(j)) state.offsets.remove(newKey(j));
}

void recordConversationTileHeight(ConversationMoveState& state, const QString& key, qreal height) {
  const auto stored = state.heights.constFind(key);
  // Compared with the stored height, not the last one reported, so small changes that add up are
  // stored once their sum reaches the threshold.
  if (stored != state.heights.constEnd() && std::abs(*stored - height) < kMinAnimatedShift) return;
  state.heights.insert(key, height);
}

QString conversationTileKey(const QString& groupKey) {
  return kTilePrefix + groupKey;
}

// The different prefix means conversationTilePosition does not take a move key for a tile key.
QString conversationMoveKey(const QString& groupKey) {
  return QStringLiteral("conversation_move:") + groupKey;
}

// With group keys a and b, "conversation_tile:b" gives 1. A key without the prefix or of a group
// not in the list gives nothing.
std::optional<int> conversationTilePosition(const QString& tileKey, const QStringList& groupKeys) {
  if (!tileKey.startsWith(kTilePrefix)) return std::nullopt;
  const qsizetype index = groupKeys.indexOf(tileKey.mid(kTilePrefix.size()));
  if (index < 0) return std::nullopt;
  return int(index);
}

} // namespace yorb::conversations
