/*
 * Gives a session the key of the tile it belongs to and puts the finished tiles in order, either
 * strictly or in the calmer order of an animated list. For the calmer order, conversationPositions
 * must be taken from the old list before the new one is sorted, since those positions settle ties.
 * Both comparers end with the key, so tiles with different keys do not tie.
 */
#include "conversations/ConversationListItem.h"

#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::conversations {

namespace {

constexpr qint64 kActivityBucketMs = 2000;
// Larger than a real list index, so a tile missing from the previous list goes behind the known
// ones of its bucket.
constexpr int kNoPreviousPosition = 1 << 30;

template <class T> int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool ConversationListItem::isPrivate() const {
  // A private session without a peer id gets a "session:" key, so the type is checked as well.
  return key.startsWith(QLatin1StringView("private:")) ||
         latest.type == QLatin1StringView("private");
}

QString conversationGroupKey(const im::SessionModel& session) {
  if (session.isVisitor) return QString(kVisitorGroupKey);
  const QString peer = text::trimmed(session.peerId);
  // Type 1 with peer " u7 " gives "private:1:u7"; a blank peer falls through to the session key,
  // so unknown peers are not merged into one tile.
  if (text::trimmed(session.type).toLower() == QLatin1StringView("private") && !peer.isEmpty())
    return QStringLiteral("private:") + QString::number(session.peerType) + u':' + peer;
  return QStringLiteral("session:") + session.sessionId;
}

int compareConversationItems(const ConversationListItem& a, const ConversationListItem& b) {
  if (a.pinned != b.pinned) return a.pinned ? -1 : 1;
  if (const int c = threeWay(b.latest.activityTime(), a.latest.activityTime())) return c;
  if (const int c = im::SessionModel::compareForList(a.latest, b.latest)) return c;
  if (a.pinned && b.pinned)
    if (const int c = threeWay(b.pinnedAt, a.pinnedAt)) return c;
  return threeWay(a.key, b.key);
}

int compareConversationItemsStable(const ConversationListItem& a, const ConversationListItem& b,
                                   const QHash<QString, int>& previous) {
  if (a.pinned != b.pinned) return a.pinned ? -1 : 1;
  // Times 2000 and 3999 both fall in bucket 1 and count as equal; 4000 starts bucket 2 and sorts
  // ahead.
  const qint64 bucketA = a.latest.activityTime() / kActivityBucketMs;
  const qint64 bucketB = b.latest.activityTime() / kActivityBucketMs;
  if (const int c = threeWay(bucketB, bucketA)) return c;
  if (a.pinned && b.pinned)
    if (const int c = threeWay(b.pinnedAt, a.pinnedAt)) return c;
  if (const int c = threeWay(previous.value(a.key, kNoPreviousPosition),
                             previous.value(b.key, kNoPreviousPosition)))
    return c;
  return threeWay(a.key, b.key);
}

void sortConversationItems(ConversationItems& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const ConversationItemPtr& a, const ConversationItemPtr& b) {
                     return compareConversationItems(*a, *b) < 0;
                   });
}

void sortConversationItemsStable(ConversationItems& items, const QHash<QString, int>& previous) {
  std::stable_sort(items.begin(), items.end(),
                   [&previous](const ConversationItemPtr& a, const ConversationItemPtr& b) {
                     return compareConversationItemsStable(*a, *b, previous) < 0;
                   });
}

QHash<QString, int> conversationPositions(const ConversationItems& items) {
  QHash<QString, int> positions;
  positions.reserve(items.size());
  for (int i = 0; i < items.size(); ++i)
    positions.insert(items.at(i)->key, i);
  return positions;
}

} // namespace yorb::conversations
