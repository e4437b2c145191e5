#pragma once

// A session as the service lists it, and the result records of the session reads. Every field of
// a record is always set; a failed read is a record too.

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::im {

struct SessionSnapshot {
  QString sessionId;
  QString title;
  QString type = QStringLiteral("private"); // "group" or "private"
  QString peerId;
  qint64 peerType = 0;
  QString peerNickname;
  QString peerUsername;
  qint64 updatedAt = 0; // ms
  qint64 unread = 0;    // never negative
  QString lastMessage;
  bool isPinned = false;
  qint64 pinnedAt = 0;
  bool isMuted = false;
  bool friendIsPinned = false;
  qint64 friendPinnedAt = 0;
  bool isVisitor = false;

  // One element of a session list; none for an element that is not an object or has no id.
  static std::optional<SessionSnapshot> fromJson(const nlohmann::json& value);

  bool operator==(const SessionSnapshot&) const = default;
};

// The elements of a session array that give a snapshot, in order.
QList<SessionSnapshot> snapshotsFrom(const nlohmann::json& list);

struct SessionListPage {
  QList<SessionSnapshot> items;
  bool ok = false; // for the read of all pages: complete
  bool hasMore = false;
  qint64 nextOffset = 0;
  int httpStatus = 0;
  bool rateLimited = false;
  bool networkError = false;
  qint64 cursor = 0;
};

struct SessionSyncResult {
  QList<SessionSnapshot> sessions;
  QStringList deletedSessionIds;
  bool ok = false;
  qint64 cursor = 0;
  bool hasMore = false;
  int httpStatus = 0;
  bool rateLimited = false;
  bool networkError = false;
};

// Codes: 0 success (without data only with networkError), 10003 no session id (nothing sent),
// 4003 / 4004 HTTP 403 / 404 without a code of the service's own, 50001 any other failure,
// otherwise the service's own code.
struct SessionDetailResult {
  std::optional<nlohmann::json> data;
  qint64 code = 0;
  int httpStatus = 0;
  QString message;
  bool networkError = false;

  bool succeeded() const { return code == 0 && data.has_value(); }
};

inline constexpr qint64 kSessionIdRequiredCode = 10003;
inline constexpr qint64 kSessionForbiddenCode = 4003;
inline constexpr qint64 kSessionNotFoundCode = 4004;
inline constexpr qint64 kSessionFailureCode = 50001;

} // namespace yorb::im
