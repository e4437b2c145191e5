#pragma once

// NotificationPrefsService: on which agent events the service notifies the signed-in user. The
// choices live on the service ("/notification-prefs"); the list here holds the last ones the
// service gave or confirmed. At its start it also tells the native notification side where
// notification actions go.

#include "core/async/Task.h"
#include "core/http/HttpClient.h"
#include "core/push/NotificationPref.h"

#include <QBindable>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>

namespace yorb::core {

inline constexpr const char* kNotifyActionChannel = "pub.qzm.yorb/notify_action";
inline constexpr const char* kNotificationPrefsPath = "/notification-prefs";

// The callback URL of notification actions: the API base without trailing "/" + "/notify-callback".
QString notificationCallbackUrl(const QString& apiBaseUrl);

class NotificationPrefsService : public QObject {
  Q_OBJECT
public:
  struct Session {
    std::function<void(http::HttpClient*)> bindHttpClient;
    // The signed-in user's id; empty when nobody is signed in.
    std::function<QString()> currentUserId;
  };

  explicit NotificationPrefsService(QObject* parent = nullptr);

  // Binds the client, then sends the callback URL (a failure is logged and swallowed).
  Task<void> init(Session session);
  Task<void> setCallbackUrl();

  // The signed-in user's preferences, or an empty list when nobody is signed in.
  Task<void> load();
  Task<void> fetchPrefs();
  // One PUT for the event; true once the service confirmed it. "approval_requested" is always
  // sent enabled. False without a request when the list has no such event.
  Task<bool> updatePref(QString eventKey, bool enabled);
  void reset();

  QList<NotificationPref> prefs() const { return prefs_.value(); }
  bool loading() const { return loading_.value(); }
  QBindable<QList<NotificationPref>> bindablePrefs() { return &prefs_; }
  QBindable<bool> bindableLoading() { return &loading_; }
  http::HttpClient& httpClient() { return client_; }

Q_SIGNALS:
  // The list changed (also when an update put an equal entry in place).
  void prefsChanged();

private:
  void setPrefs(QList<NotificationPref> prefs);

  http::HttpClient client_;
  Session session_;
  QProperty<QList<NotificationPref>> prefs_;
  QProperty<bool> loading_{false};
};

} // namespace yorb::core
