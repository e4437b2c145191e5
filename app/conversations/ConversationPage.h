#pragma once

// One page of the service's conversations ("/sessions/conversations", 20 per page, continued by
// a cursor): the conversations as the service groups them, read leniently except for integers,
// where a malformed value fails the whole page.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "records/SessionModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::im {
class SessionService;
}

namespace yorb::conversations {

inline constexpr int kConversationPageLimit = 20;

// One entry of a conversation page.
struct Conversation {
  QString groupKey;
  std::optional<QString> conversationType;
  QString latestSessionId;
  std::optional<QString> title;
  std::optional<QString> peerId;
  qint64 peerType = 0;
  std::optional<QString> peerNickname;
  std::optional<QString> peerUsername;
  qint64 sessionType = 1;
  bool isVisitor = false;
  std::optional<QString> lastMessage;
  qint64 lastMessageTime = 0; // ms
  qint64 unread = 0;
  qint64 badgeUnread = 0;
  qint64 updatedAt = 0;      // ms
  qint64 latestActiveAt = 0; // ms
  bool isPinned = false;
  qint64 pinnedAt = 0; // ms
  bool isMuted = false;
  qint64 threadCount = 1;

  // Fails with "Conversation.<key> expects integer number, got <type>" for a malformed integer.
  static json::ReadResult<Conversation> fromJson(const nlohmann::json& object);
  // Missing or null: the fallback; else parseRequiredInt labelled "Conversation." + key.
  static json::ReadResult<qint64> readInt(const nlohmann::json& value, const char* key,
                                          qint64 fallback);
  // Missing or null: false; a boolean as is; else true only for a non-zero integer reading.
  static bool readBool(const nlohmann::json& value);
  // 0 or below: 0; below 10^11: seconds, scaled to ms; else ms.
  static qint64 normalizeTime(qint64 value);

  im::SessionModel toSessionModel() const;
  bool operator==(const Conversation&) const = default;
};

// The outcome of one page request.
struct ConversationPage {
  QList<Conversation> items;
  bool success = false;
  bool hasMore = false;
  QString nextCursor;
  int statusCode = 0; // 0 without a response
  bool rateLimited = false;
  bool noResponse = false;
};

// One page request with `limit` 20 and the trimmed cursor when it is not empty. Never raises:
// every failure is folded into the page.
core::Task<ConversationPage> fetchConversations(im::SessionService& service,
                                                QString cursor = QString());
// The reading of a 200 reply's body: entries without a group key or a latest session id are
// dropped; a malformed integer field fails with its error text.
json::ReadResult<ConversationPage> readConversationPage(const nlohmann::json& body);

} // namespace yorb::conversations
