#pragma once

// UserSettingsService: the signed-in user's settings that live on the service, six chat settings
// and the preferred language, kept in step with GET and PUT "/users/settings". Registered after
// the first frame and kept for the process; nothing loads at sign-in: the first load comes with
// the account settings page or before the first update. Sign-out resets it.

#include "core/async/Task.h"
#include "core/http/HttpTypes.h"

#include <QBindable>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
struct HttpClientOptions;
} // namespace yorb::http

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

// The friend-add policy the service keeps; anything unreadable is needApproval.
enum class FriendAddSetting { needApproval = 1, autoApprove = 2, forbidden = 3 };

// The settings as the service holds them, read leniently from the `data` of a reply.
struct UserSettingsValues {
  QString autoDelegateAgentId;
  QString voiceAutoDelegateAgentId;
  QString voiceBrainAgentId;
  bool voiceBrainRealtime = true;
  QString preferredLanguage = QStringLiteral("zh");
  int friendAddSetting = 1;
  bool allowGroupInvite = true;
  // Whether `data` named a preferred language at all; a reply without one leaves the language.
  bool hasPreferredLanguage = false;

  static UserSettingsValues fromData(const http::Json& data);
  bool operator==(const UserSettingsValues&) const = default;
};

// The language code of a tag or code: trimmed, lower-cased, "-" read as "_", matched against
// "zh", "en", "ja", "ko", "de", "fr", "es", "pt", "ru", "ar", "hi" in that order (equal, or
// followed by "_"); "zh" for anything else, never empty.
QString normalizeLanguageCode(const std::optional<QString>& tag);

// The `data` of a reply the service accepted: HTTP 200, an object body whose `code` is the
// number 0. None otherwise, with the failure's message in `message`.
std::optional<http::Json> acceptedSettingsData(const http::HttpResult& result, QString* message);

class UserSettingsService : public QObject {
  Q_OBJECT
public:
  static constexpr int kTimeoutMs = 10000;

  // What the service needs of the signed-in session.
  struct Session {
    // AuthService.bindHttpClient: base URL, bearer token, locale header, refresh and retry.
    std::function<void(http::HttpClient*)> bindHttpClient;
    // The signed-in user's id; empty when nobody is signed in.
    std::function<QString()> currentUserId;
  };

  // On the service's REST base URL with 10 s to connect and 10 s to receive.
  explicit UserSettingsService(QObject* parent = nullptr);
  explicit UserSettingsService(const http::HttpClientOptions& options, QObject* parent = nullptr);
  ~UserSettingsService() override;

  // Binds the client to the session; runs once at registration.
  UserSettingsService* bindAuth(Session session);
  http::HttpClient* client() const { return client_; }

  // Completes when the state belongs to the signed-in user: nobody signed in resets it; a load
  // already running for that user is joined; values already loaded for that user are kept unless
  // forced. A failed load is tried again by the next call.
  core::Task<void> ensureLoaded(bool force = false);
  core::Task<void> load();
  // Every setting to its default, no user, no load, not loading or saving; synchronous.
  void resetToDefaults();

  // Each sends one member in a PUT and applies the whole reply; true only when the service
  // accepted it. No value changes before the reply.
  core::Task<bool> updatePreferredLanguage(QString tagOrCode);
  core::Task<bool> updateAllowGroupInvite(bool allow);
  core::Task<bool> updateFriendAddSetting(int setting);
  core::Task<bool> updateVoiceBrainRealtime(bool realtime);
  core::Task<bool> updateVoiceBrainAgentId(std::optional<QString> agentId);
  core::Task<bool> updateVoiceAutoDelegateAgentId(std::optional<QString> agentId);
  core::Task<bool> updateAutoDelegateAgentId(std::optional<QString> agentId);

  QString autoDelegateAgentId() const { return autoDelegateAgentId_.value(); }
  QString voiceAutoDelegateAgentId() const { return voiceAutoDelegateAgentId_.value(); }
  QString voiceBrainAgentId() const { return voiceBrainAgentId_.value(); }
  bool voiceBrainRealtime() const { return voiceBrainRealtime_.value(); }
  QString preferredLanguage() const { return preferredLanguage_.value(); }
  int friendAddSetting() const { return friendAddSetting_.value(); }
  bool allowGroupInvite() const { return allowGroupInvite_.value(); }
  bool isLoading() const { return isLoading_.value(); }
  bool isSaving() const { return isSaving_.value(); }
  // True while the values are the service's for loadedUserId, false while they are only the
  // defaults (nothing loaded yet, or the load failed), so pages can tell the two apart.
  bool hasLoadedValues() const { return hasLoadedValues_.value(); }
  QString loadedUserId() const { return loadedUserId_; }

  QBindable<QString> bindableAutoDelegateAgentId() { return &autoDelegateAgentId_; }
  QBindable<QString> bindableVoiceAutoDelegateAgentId() { return &voiceAutoDelegateAgentId_; }
  QBindable<QString> bindableVoiceBrainAgentId() { return &voiceBrainAgentId_; }
  QBindable<bool> bindableVoiceBrainRealtime() { return &voiceBrainRealtime_; }
  QBindable<QString> bindablePreferredLanguage() { return &preferredLanguage_; }
  QBindable<int> bindableFriendAddSetting() { return &friendAddSetting_; }
  QBindable<bool> bindableAllowGroupInvite() { return &allowGroupInvite_; }
  QBindable<bool> bindableIsLoading() { return &isLoading_; }
  QBindable<bool> bindableIsSaving() { return &isSaving_; }
  QBindable<bool> bindableHasLoadedValues() { return &hasLoadedValues_; }

  // Applies the `data` of an accepted reply in full, then the language step below.
  void applySettingsReply(const http::Json& data);

Q_SIGNALS:
  void stateReset();

private:
  QString signedInUserId() const;
  void restoreDefaultValues();
  // Switches the application to the service's language only on a device where none was chosen.
  void applyPreferredLanguageToApp(const QString& code);
  core::Task<bool> update(QString operation, http::JsonBody body, bool logRefusals = true);

  http::HttpClient* client_;
  Session session_;
  QProperty<QString> autoDelegateAgentId_;
  QProperty<QString> voiceAutoDelegateAgentId_;
  QProperty<QString> voiceBrainAgentId_;
  QProperty<bool> voiceBrainRealtime_{true};
  QProperty<QString> preferredLanguage_{QStringLiteral("zh")};
  QProperty<int> friendAddSetting_{1};
  QProperty<bool> allowGroupInvite_{true};
  QProperty<bool> isLoading_{false};
  QProperty<bool> isSaving_{false};
  QProperty<bool> hasLoadedValues_{false};
  QString loadedUserId_;
  // The running load that concurrent ensureLoaded calls join, and which run it is.
  core::Task<void> pendingLoad_;
  quint64 pendingRun_ = 0;
  quint64 runs_ = 0;
};

// True when the authentication and user settings services are both registered and a user with a
// non-empty id is signed in.
bool canSyncPreferredLanguage(core::ServiceRegistry& registry);

// Lets the application's language switch reach the service through the registry's services.
void installPreferredLanguageSync(core::ServiceRegistry& registry);

} // namespace yorb::settings
