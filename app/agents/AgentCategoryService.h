#pragma once

// The permanent service that holds the user's agent categories, keeps a copy in the preferences
// (so that the agents tab shows the tree at once after a start) and sends the category requests.
// Registered as "AgentCategoryService".

#include "agents/AgentCategory.h"
#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "core/prefs/Preferences.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::agents {

class AgentCategoryService : public QObject {
  Q_OBJECT
public:
  using PreferencesSource = std::function<core::Preferences::Opened()>;

  // The client starts on the built-in REST base URL with 10 s connect and receive limits.
  explicit AgentCategoryService(QObject* parent = nullptr);
  ~AgentCategoryService() override;

  // Hands the client to the authentication service (AuthService.bindHttpClient); the cache is
  // kept per signed-in user, whose id `currentUserId` gives (empty when signed out).
  AgentCategoryService* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient,
                                 std::function<QString()> currentUserId);
  http::HttpClient* client() const { return client_; }
  // Where the preference store comes from: the profile's store unless replaced.
  void setPreferencesSource(PreferencesSource source) { preferences_ = std::move(source); }

  core::ObservableList<AgentCategory> categories; // flat, in the order of the last reply or cache
  core::Observable<bool> loaded{false}; // a list came from the service or a non-empty cache
  // Text of the last failed create, update or delete; outlives resetState.
  const QString& errorText() const { return errorText_; }

  // "agent_categories_" + the trimmed user id.
  QString cacheKey() const;
  // Reads the cache once per service life (and again after resetState).
  core::Task<void> restoreCachedCategories();
  // Joins the load in progress or starts one. Never fails.
  core::Task<void> refreshCategories();
  core::Task<void> loadCategories();
  core::Task<std::optional<AgentCategory>> createCategory(QString name, QString parentId);
  // Sends `sort_order` only when one is given.
  core::Task<std::optional<AgentCategory>> updateCategory(QString categoryId, QString name,
                                                          QString parentId,
                                                          std::optional<qint64> sortOrder = {});
  // Removes only that category; its children stay in the list until the next load.
  core::Task<bool> deleteCategory(QString categoryId);
  // Logout: empty, not loaded, and the next user's cache is read.
  void resetState();

  static QString messageFromBody(const json::Json& body);
  // The body's integer code (JSON integer or integer text), else 50001.
  static qint64 codeFromBody(const json::Json& body);
  static QString describeError(const http::HttpError& error);
  void setError(const QString& text);
  void clearError() { errorText_.clear(); }
  // Unauthorized failures are not logged at all.
  void logFailure(const QString& operation, const QString& message,
                  const http::HttpError& error) const;
  void logFailure(const QString& operation, const QString& message, const json::Json& body) const;
  void logFailure(const QString& operation, const QString& message) const;

private:
  core::Task<http::HttpResult> send(QByteArray method, QString path, http::HttpBody body = {});
  // The category of a successful change reply; none (with the error stored and logged) else.
  std::optional<AgentCategory> changedCategory(const QString& op, const http::HttpResult& result);
  bool changeAccepted(const QString& op, const http::HttpResult& result);
  std::shared_ptr<core::Preferences> preferenceStore();
  void readCache();
  // A failed write is logged: the change itself has happened.
  void writeCache(const QString& op);

  http::HttpClient* client_;
  std::function<QString()> currentUserId_;
  PreferencesSource preferences_;
  core::Task<void> pendingLoad_;
  bool restored_ = false;
  bool prefsWarned_ = false;
  QString errorText_;
};

} // namespace yorb::agents
