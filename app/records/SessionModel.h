#pragma once

#include "core/json/JsonReaders.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::im {

struct SessionPatch;

// One session (a row of the `sessions` table) plus the visitor flag that only lives in memory.
// Records are values: a change is a new record made by copyWith.
struct SessionModel {
  QString sessionId;
  QString title; // empty when the session has none or it only repeats the id
  QString type = QStringLiteral("private"); // "private" or "group"
  QString peerId;
  qint64 peerType = 0; // 1 person, 2 agent, 0 not set
  QString peerNickname;
  QString peerUsername;
  qint64 updatedAt = 0; // ms
  bool isPinned = false;
  bool isMuted = false;
  qint64 pinnedAt = 0;
  bool friendIsPinned = false; // the service's second pin flag: carried, never used for order
  qint64 friendPinnedAt = 0;
  bool isVisitor = false; // never stored
  qint64 unreadCount = 0;
  QString lastMessage;
  qint64 lastMessageTime = 0;

  // A row or a map of the same keys. Times are taken as stored (ms); a malformed integer or
  // boolean fails with "SessionModel.<key> expects integer number, got <type>" or
  // "SessionModel.<key> expects bool/int(0|1), got <type>".
  static json::ReadResult<SessionModel> fromDbRow(const nlohmann::json& row);

  // The 16 column keys in table order, booleans as booleans; `is_visitor` is left out.
  nlohmann::ordered_json toMap() const;

  SessionModel copyWith(const SessionPatch& patch) const;

  qint64 activityTime() const { return updatedAt > lastMessageTime ? updatedAt : lastMessageTime; }

  // List order, negative when a comes first: pinned first, then later activity, then (both pinned)
  // later pin time, then session id in code-unit order.
  static int compareForList(const SessionModel& a, const SessionModel& b);

  bool operator==(const SessionModel&) const = default;
};

// Fields for SessionModel::copyWith; a field left unset keeps its value. The id cannot change.
struct SessionPatch {
  std::optional<QString> title{};
  std::optional<QString> type{};
  std::optional<QString> peerId{};
  std::optional<qint64> peerType{};
  std::optional<QString> peerNickname{};
  std::optional<QString> peerUsername{};
  std::optional<qint64> updatedAt{};
  std::optional<bool> isPinned{};
  std::optional<bool> isMuted{};
  std::optional<qint64> pinnedAt{};
  std::optional<bool> friendIsPinned{};
  std::optional<qint64> friendPinnedAt{};
  std::optional<bool> isVisitor{};
  std::optional<qint64> unreadCount{};
  std::optional<QString> lastMessage{};
  std::optional<qint64> lastMessageTime{};
};

// The values a map contributes to a `sessions` row: only the 16 column keys, booleans as 1/0,
// integer columns checked (failing with "sessions.<key> expects integer number, got <type>") and
// the three time columns scaled from seconds; null integers stay null, texts pass unchanged.
json::ReadResult<nlohmann::json> normalizeSessionRow(const nlohmann::json& map);

} // namespace yorb::im
