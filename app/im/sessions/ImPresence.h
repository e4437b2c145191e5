#pragma once

// Presence: who is viewing a session and who is composing in it, and what agents are doing.
// The service pushes the activities of everybody in a session, one at a time or as a full list;
// the user's own viewing (every 4 s) and composing (every 2 s, stopped after 60 s without typing)
// are announced with `session_activity_set`. Activities live in memory only and leave when they
// expire.

#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"
#include "records/SessionActivity.h"

#include <QList>
#include <QString>

#include <vector>

namespace yorb::im {

inline constexpr qint64 kViewingRepeatMs = 4000;
inline constexpr qint64 kComposingRepeatMs = 2000;
inline constexpr qint64 kComposingIdleMs = 60000;
inline constexpr qint64 kActivityExpiryMinMs = 50;
inline constexpr qint64 kActivityExpiryMaxMs = 60000;

class ImPresence : public ImPart {
public:
  ImPresence(ImService& im, ImState& state);

  void applySessionActivity(const SessionActivity& activity);
  void applySessionActivityList(const QString& sessionId,
                                const std::vector<SessionActivity>& activities);
  void sendSessionActivity(const QString& sessionId, bool active, const QString& kind, bool force);
  void startViewing(const QString& sessionId);
  void stopViewing(const QString& sessionId);
  void setComposing(const QString& sessionId, bool isComposing);
  void stopComposing(const QString& sessionId);
  void restoreCurrentSessionRealtimeState();
  void requestSessionActivityList(const QString& sessionId);
  void recordActorMessageTime(const QString& sessionId, const QString& senderId,
                              const QString& kind, qint64 createdAt);
  void scheduleActivityExpiry();
  QList<SessionActivity> othersComposing(const QString& sessionId) const;

  void onRuntimeStateReset() override;

private:
  // The session's list (or its removal when empty), then the expiry timer again.
  void storeActivities(const QString& sessionId, QList<SessionActivity> list);
  void pruneExpiredActivities();
  bool isStaleComposing(const SessionActivity& activity) const;

  ImTimer viewingTimer_;
  ImTimer composingRepeatTimer_;
  ImTimer composingIdleTimer_;
  ImTimer expiryTimer_;
};

} // namespace yorb::im
