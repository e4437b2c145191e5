#include "conversations/ConversationTileMoves.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace yorb::conversations {

namespace {

const QString kTilePrefix = QStringLiteral("conversation_tile:");

// The top offsets of the window's keys; the walk ends once all of them are found.
QHash<QString, qreal> topOffsets(const QStringList& keys, const QSet<QString>& window,
                                 const ConversationMoveState& state) {
  QHash<QString, qreal> tops;
  qreal top = 0;
  for (const QString& key : keys) {
    if (window.contains(key)) {
      tops.insert(key, top);
      if (tops.size() == window.size()) break;
    }
    top += state.heights.value(key, kUnmeasuredTileHeight);
  }
  return tops;
}

QSet<QString> moveWindow(const QStringList& oldKeys, const QStringList& newKeys) {
  QSet<QString> window;
  for (qsizetype i = 0; i < std::min<qsizetype>(kMoveWindow, oldKeys.size()); ++i)
    window.insert(oldKeys.at(i));
  for (qsizetype i = 0; i < std::min<qsizetype>(kMoveWindow, newKeys.size()); ++i)
    window.insert(newKeys.at(i));
  return window;
}

template <class Map> void forgetGone(Map& map, const QSet<QString>& present) {
  for (auto it = map.begin(); it != map.end();) {
    if (present.contains(it.key()))
      ++it;
    else
      it = map.erase(it);
  }
}

} // namespace

void computeConversationMoves(const QStringList& oldKeys, const QStringList& newKeys,
                              ConversationMoveState& state) {
  // Offsets come from the heights as measured so far, those of items now gone included.
  const QSet<QString> window = moveWindow(oldKeys, newKeys);
  const QHash<QString, qreal> oldTops = topOffsets(oldKeys, window, state);
  const QHash<QString, qreal> newTops = topOffsets(newKeys, window, state);
  const QSet<QString> present(newKeys.begin(), newKeys.end());
  forgetGone(state.heights, present);
  forgetGone(state.offsets, present);
  forgetGone(state.counters, present);
  for (auto it = state.stayAtTop.begin(); it != state.stayAtTop.end();)
    it = present.contains(*it) ? std::next(it) : state.stayAtTop.erase(it);
  const QString firstOfBoth =
      !oldKeys.isEmpty() && !newKeys.isEmpty() && oldKeys.first() == newKeys.first()
          ? newKeys.first()
          : QString();

  struct Move {
    QString key;
    qreal shift;
  };
  QList<Move> moves;
  QStringList common;
  for (const QString& key : newKeys) {
    const auto old = oldTops.constFind(key);
    if (old == oldTops.constEnd() || !newTops.contains(key)) continue;
    common << key;
    if (!firstOfBoth.isNull() && key == firstOfBoth) {
      state.stayAtTop.insert(key);
      continue;
    }
    // A tile that has left the top slides again like any other.
    state.stayAtTop.remove(key);
    const qreal shift = *old - newTops.value(key);
    if (std::abs(shift) < kMinAnimatedShift) continue;
    moves.append({key, shift});
  }
  std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
    return std::abs(a.shift) > std::abs(b.shift);
  });
  if (moves.size() > kMaxAnimatedMoves) moves.resize(kMaxAnimatedMoves);

  QSet<QString> kept;
  for (const Move& m : moves) {
    kept.insert(m.key);
    state.offsets.insert(m.key, m.shift);
    state.counters.insert(m.key, state.counters.value(m.key, 0) + 1);
  }
  for (const QString& key : common)
    if (!kept.contains(key)) state.offsets.remove(key);
}

void recordConversationTileHeight(ConversationMoveState& state, const QString& key, qreal height) {
  const auto stored = state.heights.constFind(key);
  if (stored != state.heights.constEnd() && std::abs(*stored - height) < kMinAnimatedShift) return;
  state.heights.insert(key, height);
}

QString conversationTileKey(const QString& groupKey) {
  return kTilePrefix + groupKey;
}

QString conversationMoveKey(const QString& groupKey) {
  return QStringLiteral("conversation_move:") + groupKey;
}

std::optional<int> conversationTilePosition(const QString& tileKey, const QStringList& groupKeys) {
  if (!tileKey.startsWith(kTilePrefix)) return std::nullopt;
  const qsizetype index = groupKeys.indexOf(tileKey.mid(kTilePrefix.size()));
  if (index < 0) return std::nullopt;
  return int(index);
}

} // namespace yorb::conversations
