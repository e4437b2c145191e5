#pragma once

// FeatureFlagService: the features the service has switched on for this client, as a list of
// names. The last fetched list is cached in the preference store, so it applies from the first
// frame of the next start; it is fetched again at start-up and whenever the user signs in or out.
// A name that is not in the list is off.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/http/HttpClient.h"
#include "core/prefs/Preferences.h"

#include <QObject>
#include <QProperty>
#include <QStringList>

#include <functional>
#include <memory>

namespace yorb::core {

inline constexpr const char* kFeatureFlagsCacheKey = "feature_flags_cache";
inline constexpr const char* kSignedInFeaturesPath = "/users/features";
inline constexpr const char* kSignedOutFeaturesPath = "/features";
// Retries after a failed fetch (2 s, 4 s, 8 s); a fetch makes at most four requests.
inline constexpr int kFeatureFetchRetries = 3;

class FeatureFlagService : public QObject {
  Q_OBJECT
public:
  // What the service needs of the signed-in session: its client bound to the session (token,
  // locale header, base URL) and the signed-in flag it follows.
  struct Session {
    std::function<void(http::HttpClient*)> bindHttpClient;
    QBindable<bool> isLoggedIn;
  };

  explicit FeatureFlagService(QObject* parent = nullptr);

  // Where the waits between retries come from (a test's clock); the system's by default.
  void setTimerSource(TimerSource* timers) { timers_ = timers; }

  // Binds the client, applies the cached list, starts a fetch and follows the signed-in flag for
  // the life of the service. Never fails.
  Task<void> init(Session session);

  bool isEnabled(QStringView name) const { return features_.value().contains(name); }
  QStringList features() const { return features_.value(); }
  bool loaded() const { return loaded_.value(); }
  QBindable<QStringList> bindableFeatures() { return &features_; }
  QBindable<bool> bindableLoaded() { return &loaded_; }

  // Fetches the list of the signed-in user, or of signed-out clients; returns at once.
  void refresh();
  Task<void> fetchFeatures(QString path, int attempt = 0);
  Task<void> loadCache();
  Task<void> saveCache(QStringList names);
  static std::shared_ptr<Preferences> openPreferences();

  http::HttpClient& httpClient() { return client_; }

Q_SIGNALS:
  // The list changed (not emitted for an equal list).
  void featuresChanged();

private:
  enum class FetchReply { applied, ignored, failed };
  FetchReply apply(const http::HttpResult& result, QStringList* names);

  http::HttpClient client_;
  TimerSource* timers_ = &TimerSource::system();
  Session session_;
  QProperty<QStringList> features_;
  QProperty<bool> loaded_{false};
  QPropertyNotifier featuresNotifier_;
  QPropertyNotifier signedInFollower_;
};

} // namespace yorb::core
