#pragma once

// One tile of the conversation list: all sessions with one private peer, one group session, or
// every visitor session together. Items are immutable and shared: a change makes a new item, and
// two lists are equal when they hold the same item objects in the same order.

#include "records/SessionModel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::conversations {

inline constexpr QLatin1StringView kVisitorGroupKey{"visitor:group"};

struct ConversationListItem {
  QString key;
  im::SessionModel latest;          // the session with the newest activity
  QList<im::SessionModel> sessions; // in list order
  qint64 unreadCount = 0;           // muted sessions included
  bool hasUnreadMention = false;
  qint64 badgeUnreadCount = 0; // unmuted sessions only
  bool hasMutedUnread = false;
  bool allMuted = false;
  bool pinned = false;
  qint64 pinnedAt = 0;               // ms; 0 when not pinned
  std::optional<qint64> threadCount; // only for items the service's conversation pages made

  bool isPrivate() const;
  bool operator==(const ConversationListItem&) const = default;
};

using ConversationItemPtr = std::shared_ptr<const ConversationListItem>;
// QList's == compares the shared pointers, that is identity.
using ConversationItems = QList<ConversationItemPtr>;

// The group key of a session: "visitor:group", "private:<peer type>:<peer id>" or
// "session:<id>".
QString conversationGroupKey(const im::SessionModel& session);

// The list order, negative when a comes first: pinned first, newer latest activity, the latest
// sessions' list order, newer pin time (both pinned), key.
int compareConversationItems(const ConversationListItem& a, const ConversationListItem& b);
// The order of an animated list: activity counts in two-second buckets and the previous position
// (`previous`, by key) decides within one, so tiles do not jump for activity close together.
int compareConversationItemsStable(const ConversationListItem& a, const ConversationListItem& b,
                                   const QHash<QString, int>& previous);

void sortConversationItems(ConversationItems& items);
void sortConversationItemsStable(ConversationItems& items, const QHash<QString, int>& previous);

// Each key's position in the list.
QHash<QString, int> conversationPositions(const ConversationItems& items);

} // namespace yorb::conversations
