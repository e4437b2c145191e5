#pragma once

// One agent notification preference as the service keeps it, and the events the settings page
// shows, in their order, with their texts.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace yorb::core {

inline constexpr const char* kApprovalRequestedEvent = "approval_requested";
inline constexpr const char* kDefaultNotificationChannel = "push";

struct NotificationPref {
  QString eventKey;
  bool enabled = false;
  QStringList channels{QString::fromLatin1(kDefaultNotificationChannel)};

  // `event_key` as text (absent: empty); `enabled` only for the JSON value true; `channels` the
  // trimmed non-empty texts of a list, ["push"] when that leaves none or there is no list.
  static NotificationPref fromJson(const json::Json& value);
  nlohmann::ordered_json toJson() const;

  bool operator==(const NotificationPref&) const = default;
};

// An event the page shows: its wire name and the translation keys of its title and description.
struct NotificationEventRow {
  QString eventKey;
  QString titleKey;
  QString descriptionKey;
};

// The seven events, in the page's order.
const QList<NotificationEventRow>& notificationEventRows();

} // namespace yorb::core
