/*
 * Converts a notification preference between the service's JSON and NotificationPref, and holds
 * the fixed table of events for the settings page. Reading is tolerant: a missing or unusable
 * field falls back to a default. The table uses the same event keys that the preferences carry.
 */
#include "core/push/NotificationPref.h"

#include "core/i18n/Translations.h"

namespace yorb::core {

NotificationPref NotificationPref::fromJson(const json::Json& value) {
  NotificationPref pref;
  const json::Json& key = json::field(value, "event_key");
  pref.eventKey = key.is_null() ? QString() : json::textForm(key);
  const json::Json& enabled = json::field(value, "enabled");
  // The number 1 or the text "true" does not count and leaves the preference off.
  pref.enabled = enabled.is_boolean() && enabled.get<bool>();
  const json::Json& channels = json::field(value, "channels");
  if (channels.is_array()) {
    QStringList read;
    for (const json::Json& entry : channels) {
      const QString channel = json::trimmedOrEmpty(entry);
      if (!channel.isEmpty()) read << channel;
    }
    // The default is replaced only when something was read: [" email ", ""] gives ["email"], while
    // [""] or [] keeps ["push"].
    if (!read.isEmpty()) pref.channels = read;
  }
  return pref;
}

nlohmann::ordered_json NotificationPref::toJson() const {
  // Started as an array so that an empty channel list is written as [] and not null; fromJson
  // reads that back as ["push"].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const QString& channel : channels)
    list.push_back(channel.toStdString());
  return nlohmann::ordered_json{
      {"event_key", eventKey.toStdString()}, {"enabled", enabled}, {"channels", list}};
}

const QList<NotificationEventRow>& notificationEventRows() {
  // Built on the first call and kept, so the reference stays valid. Rows hold translation keys,
  // not texts, and need no rebuilding for another language.
  static const QList<NotificationEventRow> rows{
      {QString::fromLatin1(kApprovalRequestedEvent), YORB_TR_KEY("agent_notif_ev_approval_title"),
       YORB_TR_KEY("agent_notif_ev_approval_desc")},
      {QStringLiteral("agent_question"), YORB_TR_KEY("agent_notif_ev_question_title"),
       YORB_TR_KEY("agent_notif_ev_question_desc")},
      {QStringLiteral("task_completed"), YORB_TR_KEY("agent_notif_ev_completed_title"),
       YORB_TR_KEY("agent_notif_ev_completed_desc")},
      {QStringLiteral("task_failed"), YORB_TR_KEY("agent_notif_ev_failed_title"),
       YORB_TR_KEY("agent_notif_ev_failed_desc")},
      {QStringLiteral("task_stopped_unexpected"), YORB_TR_KEY("agent_notif_ev_stopped_title"),
       YORB_TR_KEY("agent_notif_ev_stopped_desc")},
      {QStringLiteral("agent_online"), YORB_TR_KEY("agent_notif_ev_online_title"),
       YORB_TR_KEY("agent_notif_ev_online_desc")},
      {QStringLiteral("agent_offline"), YORB_TR_KEY("agent_notif_ev_offline_title"),
       YORB_TR_KEY("agent_notif_ev_offline_desc")},
  };
  return rows;
}

} // namespace yorb::core
