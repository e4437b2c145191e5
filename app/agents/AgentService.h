#pragma once

// The permanent service that owns the signed-in user's agent lists (own agents and agents shared
// with the user) and every agent request to the service. Registered as "AgentService".

#include "agents/AgentOperationRecords.h"
#include "core/async/Task.h"
#include "core/http/ApiResult.h"
#include "core/http/HttpTypes.h"
#include "core/state/Observable.h"
#include "records/Agent.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::agents {

// Agent id -> agent name.
using AgentNames = QHash<QString, QString>;

// One entry of a batch sort: the agent's category ("0" for none) and place in it.
struct AgentSortItem {
  QString agentId;
  QString categoryId;
  qint64 sortOrder = 0;
};

class AgentService : public QObject {
  Q_OBJECT
public:
  // The chat service's update of its private agent sessions to the agents' names; completes with
  // the error text of a failed session write, empty when everything was written.
  using SessionNamesWriter =
      std::function<core::Task<QString>(AgentNames names, AgentNames previousNames)>;

  // The client starts on the built-in REST base URL with 10 s connect and receive limits.
  explicit AgentService(QObject* parent = nullptr);
  ~AgentService() override;

  // Hands the client to the authentication service (AuthService.bindHttpClient), which keeps its
  // base URL, bearer token and locale header current.
  AgentService* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }
  // Set by the chat service when it is registered; without one, names reach no session.
  void setSessionNamesWriter(SessionNamesWriter writer) { sessionNames_ = std::move(writer); }

  core::ObservableList<Agent> agents;       // own agents, in the order of the last list reply
  core::ObservableList<Agent> sharedAgents; // agents other users shared with the user
  core::Observable<bool> loaded{false};     // an own-agents list reply was applied

  // Text of the last failed create or update; outlives resetState.
  const QString& errorText() const { return errorText_; }
  int loadGeneration() const { return loadGeneration_; }

  // --- lists ---
  // Joins a refresh in progress, or starts one. Never fails (failures are logged); completes after
  // the shared list and the session names are updated too.
  core::Task<void> refreshAgents();
  // For readers that only need the list to be there (tiles, member loads): joins a refresh in
  // progress; starts one only while no list arrived since the last reset, at most
  // kSignInLoadAttempts times per sign-in. An empty list is an answer like any other.
  core::Task<void> ensureAgentsLoaded();
  static constexpr int kSignInLoadAttempts = 3;
  core::Task<void> loadAgents(int generation);
  // Failures leave the shared list unchanged and are not reported. A list that arrives after a
  // reset (another generation) is dropped.
  core::Task<void> loadSharedWithMe(int generation);
  // Own agents in order, then shared agents whose trimmed id is new.
  QList<Agent> allAgents() const;
  // Replaces the agent with the same id in place (giving the old record) or appends it.
  std::optional<Agent> upsertAgent(const Agent& agent);
  // Logout and the clearing of local data: empty lists, not loaded, and a load still running
  // drops its result.
  void resetState();
  core::Task<QString> applyAgentProfiles(AgentNames names, AgentNames previousNames);

  // --- error reporting ---
  void setError(const QString& text);
  void clearError() { errorText_.clear(); }
  static QString messageFromBody(const json::Json& body);
  static qint64 codeFromBody(const json::Json& body);
  QString describeError(const http::HttpError& error) const;
  void logFailure(const QString& operation, const QString& message,
                  const http::HttpError& error) const;
  void logFailure(const QString& operation, const QString& message, const json::Json& body) const;
  // A failure that is not the HTTP client's (a reply whose data could not be read).
  void logFailure(const QString& operation, const QString& message) const;

  // --- operations: create and update set errorText on failure ---
  core::Task<std::optional<Agent>> createAgent(http::JsonBody body);
  core::Task<std::optional<Agent>> updateAgent(QString agentId, http::JsonBody fields);
  // --- logged failures ---
  core::Task<std::optional<Agent>> getAgent(QString agentId);
  core::Task<std::optional<Agent>> rotateAgentApiKey(QString agentId);
  core::Task<bool> deleteAgent(QString agentId);
  core::Task<bool> updateContext(QString agentId, QString contextFile);
  core::Task<bool> batchSortAgents(QList<AgentSortItem> items);
  core::Task<std::optional<QList<VoiceModel>>> getVoiceModels();
  core::Task<std::optional<AgentSetupGuide>> getAgentApiInstallGuides();
  // --- silent failure replies ---
  core::Task<QStringList> listAgentShares(QString agentId);
  core::Task<bool> shareAgentTo(QString agentId, QString userId);
  core::Task<bool> revokeAgentShare(QString agentId, QString userId);
  // --- results: a blank id is refused before sending (10003, HTTP 400) ---
  core::Task<http::ApiResult<QList<AgentIpRule>>> getAgentIPRules(QString agentId);
  core::Task<http::ApiResult<QList<AgentConnectionLog>>> getAgentConnectionLogs(QString agentId);
  core::Task<http::ApiResult<AgentIpRule>> createAgentIPRule(QString agentId, QString address);
  core::Task<http::ApiResult<>> deleteAgentIPRule(QString agentId, QString ruleId);
  core::Task<http::ApiResult<AgentScopes>> getAgentScopes(QString agentId);
  core::Task<http::ApiResult<AgentScopes>> replaceAgentScopes(QString agentId, QStringList scopes);
  core::Task<http::ApiResult<Agent>> uploadAgentAvatar(QString agentId, QByteArray bytes,
                                                       QString fileName);

private:
  core::Task<http::HttpResult> send(QByteArray method, QString path, http::HttpBody body = {},
                                    QList<QPair<QString, QString>> query = {});
  // Family readers: what each family makes of one request's outcome. `parse` reads `data`.
  template <class T, class Parse>
  std::optional<T> readWithError(const QString& op, const http::HttpResult& result, Parse parse);
  template <class T, class Parse>
  std::optional<T> readLogged(const QString& op, const http::HttpResult& result, Parse parse);
  template <class T, class Parse>
  std::optional<T> readQuiet(const QString& op, const http::HttpResult& result, Parse parse);
  template <class T, class Parse>
  http::ApiResult<T> readResult(const QString& op, const http::HttpResult& result, Parse parse);

  void writeFailureLine(const QString& operation, const QString& message, bool unauthorized) const;

  http::HttpClient* client_;
  SessionNamesWriter sessionNames_;
  core::Task<void> pendingRefresh_;
  int loadGeneration_ = 0;
  int signInLoadAttempts_ = 0;
  QString errorText_;
};

// "/agents/" + the id as one path segment.
QString agentPath(const QString& agentId, const QString& suffix = {});

} // namespace yorb::agents
