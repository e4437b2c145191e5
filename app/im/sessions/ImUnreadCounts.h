#pragma once

// Unread counts: the counts the service pushes (`unread_sync`, the user's own `session_read_sync`,
// the unread snapshot of the last pull-sync page) and the counts the user's own actions decide,
// which win over pushed ones until the service reports 0 (the overrides). The read positions of
// the other members, the totals and the application badge.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QMap>
#include <QString>

namespace yorb::im {

// The object's entries with a non-empty trimmed key and a count of at least 0 (a count that is
// no number counts as 0); anything but an object gives nothing.
QMap<QString, qint64> parseUnreadSnapshot(const json::Json& value);

class ImUnreadCounts : public ImPart {
public:
  using ImPart::ImPart;

  qint64 sumUnreadCounts(bool includeMuted) const;
  void markSessionUnread(const QString& sessionId);
  void applyUnreadSync(const json::Json& payload);
  void applySessionReadSync(const json::Json& payload);
  core::Task<void> setUnreadCount(QString sessionId, qint64 count);
  QMap<QString, qint64> filterUnreadSnapshot(const QMap<QString, qint64>& snapshot) const;
  core::Task<void> applyUnreadSnapshot(json::Json payload);
  void syncBadge(bool force, bool clearDirty);

  void onRuntimeStateReset() override;

private:
  // A count the service reported for the session (steps shared by both pushes).
  void applyServerCount(const QString& sessionId, qint64 count);
  // Gives the list entry the count; re-sorts only when `resort` and the entry changed.
  void setListCount(const QString& sessionId, qint64 count, bool resort);
};

} // namespace yorb::im
