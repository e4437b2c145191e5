#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::im {

// One presence entry of one actor in one session ("viewing", "composing", or an agent's own kind).
struct SessionActivity {
  QString sessionId;
  QString kind;
  bool active = false;
  QString actorId;
  QString actorType; // "human", "agent", ...
  QString executorId;
  QString executorType;
  QString source;
  QString refMsgId;
  QString refEventId;
  QString statusText;
  qint64 updatedAt = 0; // ms, never scaled from seconds
  qint64 expiresAt = 0; // ms; 0 means no expiry

  // Never fails: malformed fields read as empty texts and zero times; `active` is true only for
  // the boolean true.
  static SessionActivity fromMap(const nlohmann::json& map);
  // The thirteen wire keys.
  nlohmann::ordered_json toMap() const;

  bool isExpired(qint64 nowMs) const { return expiresAt > 0 && nowMs >= expiresAt; }

  // Whether the entry is the actor's own (actor type and id) or, failing that, names it as its
  // executor. Types compare trimmed and lower-cased; stored ids as stored against the trimmed id.
  bool matchesActor(const QString& id, const QString& type) const;

  bool operator==(const SessionActivity&) const = default;
};

// trimmed session id + ":" + lower-cased trimmed actor type + ":" + trimmed actor id.
QString activityKey(const QString& sessionId, const QString& actorId, const QString& actorType);

} // namespace yorb::im
