#pragma once

// Unread counts are the service's numbers (pushes, pull snapshots, session and conversation pages)
// or stored ones, so they are outside input. No chat has more unread messages than the user ever
// had delivered, and deliveries are numbered below 2^53; a larger count is a broken or forged one.
// It is kept as "very many", so that the chat still shows as unread. Sums of counts stop at the
// same bound: added up in 64 bits, two such counts would wrap negative and hide every badge.

#include <QtGlobal>

#include <algorithm>

namespace yorb::im {

constexpr qint64 kMaxUnreadCount = (qint64(1) << 53) - 1;

// 0 for a negative count, kMaxUnreadCount for a larger one.
constexpr qint64 boundedUnreadCount(qint64 count) {
  return std::clamp<qint64>(count, 0, kMaxUnreadCount);
}

// The sum of two counts, each bounded first; never above kMaxUnreadCount.
constexpr qint64 addUnreadCounts(qint64 total, qint64 count) {
  const qint64 a = boundedUnreadCount(total);
  const qint64 b = boundedUnreadCount(count);
  return a > kMaxUnreadCount - b ? kMaxUnreadCount : a + b;
}

} // namespace yorb::im
