/*
 * Fetches the signed-in user's own and shared agent lists and passes the own agents' names to the
 * session names writer. Loads started by refreshAgents or ensureAgentsLoaded run through
 * loadAgents, which handles the own list, then the shared list, then the names. resetState can run
 * while a load waits for a reply, so each load carries the generation it started with and compares
 * it with loadGeneration_ before storing a list or passing on names.
 */
#include "agents/AgentService.h"

#include "core/async/TaskCombinators.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/text/TextTrim.h"

#include <QSet>

namespace yorb::agents {

namespace {

using json::field;
using json::Json;

// `data` when it is a list, else `data`.`list` when that is one; null when there is none.
const Json& listIn(const Json& data) {
  // Static because the function returns a reference to it.
  static const Json kNone;
  if (data.is_array()) return data;
  const Json& list = field(data, "list");
  return list.is_array() ? list : kNone;
}

// Lets ensureAgentsLoaded, which is no coroutine itself, return a task with nothing left to do.
core::Task<void> settled() {
  co_return;
}

// Both levels must agree: a reply with status 200 but a non-zero code in its body counts as
// failed.
bool replySucceeded(const http::HttpResponse& response) {
  return response.statusCode == 200 && response.data.is_object() &&
         AgentService::codeFromBody(response.data) == 0;
}

// The agents of a successful list reply; an empty list when it holds none.
json::ReadResult<QList<Agent>> agentsOf(const Json& body) {
  const Json& list = listIn(field(body, "data"));
  // A reply without a list means no agents and is not an error, so loadAgents still sets loaded
  // for it.
  if (list.is_null()) return json::ReadResult<QList<Agent>>::success({});
  return Agent::listFromJson(list);
}

} // namespace

// Only the id is escaped; the suffix is added as it stands and brings its own slash: "a1" with
// "/scopes" gives "/agents/a1/scopes".
QString agentPath(const QString& agentId, const QString& suffix) {
  return QStringLiteral("/agents/") + http::pathSegment(agentId) + suffix;
}

// The client is a child of this service, so Qt deletes it with the service.
AgentService::AgentService(QObject* parent)
    : QObject(parent),
      client_(new http::HttpClient(http::HttpClientOptions::serviceDefaults(), this)) {}

AgentService::~AgentService() = default;

AgentService* AgentService::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (bindHttpClient) bindHttpClient(client_);
  return this;
}

core::Task<http::HttpResult> AgentService::send(QByteArray method, QString path,
                                                http::HttpBody body,
                                                QList<QPair<QString, QString>> query) {
  http::HttpRequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  options.body = std::move(body);
  options.query = std::move(query);
  return client_->request(std::move(options));
}

core::Task<void> AgentService::refreshAgents() {
  // Callers during a run share its task, so the list is requested once.
  if (pendingRefresh_.isValid() && !pendingRefresh_.isFinished()) return pendingRefresh_;
  const int generation = ++loadGeneration_;
  core::Task<void> run = loadAgents(generation);
  // A run that is already over is not kept, as there is nothing left to join.
  pendingRefresh_ = run.isFinished() ? core::Task<void>() : run;
  return run;
}

core::Task<void> AgentService::ensureAgentsLoaded() {
  if (pendingRefresh_.isValid() && !pendingRefresh_.isFinished()) return pendingRefresh_;
  // After three attempts that brought no list, a fourth call gets a finished task without a
  // request. Direct calls of refreshAgents are not counted, and resetState starts the count again.
  if (loaded.value() || signInLoadAttempts_ >= kSignInLoadAttempts) return settled();
  ++signInLoadAttempts_;
  return refreshAgents();
}

core::Task<void> AgentService::loadAgents(int generation) {
  co_await core::bindTo(this);
  const QString op = QStringLiteral("loadAgents");
  const http::HttpResult result = co_await send("GET", QStringLiteral("/agents/list"));
  // Each early return on a failure leaves agents and loaded as they were, so an older list stays
  // in use.
  if (!result.ok()) {
    logFailure(op, describeError(result.error()), result.error());
    co_return;
  }
  const http::HttpResponse& response = result.response();
  if (!replySucceeded(response)) {
    logFailure(op, messageFromBody(response.data), response.data);
    co_return;
  }
  auto parsed = agentsOf(response.data);
  if (!parsed.ok()) {
    logFailure(op, parsed.error);
    co_return;
  }
  // A run started as generation 4 finds 5 here after a reset and drops its list.
  if (generation != loadGeneration_) co_return;

  const QList<Agent> fresh = std::move(*parsed.value);
  // The old names must be gathered before agents is replaced below. If agent 7 was "Bo" and
  // arrives as "Bob", previous holds "Bo" and names holds "Bob", so the writer gets both.
  AgentNames previous;
  const QList<Agent> current = agents.value();
  for (const Agent& agent : fresh) {
    const QString id = text::trimmed(agent.id);
    if (id.isEmpty()) continue;
    for (const Agent& old : current) {
      if (old.id != agent.id) continue;
      const QString oldName = text::trimmed(old.agentName);
      if (!oldName.isEmpty()) previous.insert(id, oldName);
      break;
    }
  }
  agents = fresh;
  // Set before the shared list is requested: the own list counts as loaded even if that request
  // fails.
  loaded = true;

  co_await loadSharedWithMe(generation);
  // A reset while the shared list loaded belongs to another sign-in: its sessions are not ours.
  if (generation != loadGeneration_) co_return;

  // Only own agents are named here, not shared ones; a blank name is left out, so it never reaches
  // the writer.
  AgentNames names;
  for (const Agent& agent : fresh) {
    const QString id = text::trimmed(agent.id);
    const QString name = text::trimmed(agent.agentName);
    if (!id.isEmpty() && !name.isEmpty()) names.insert(id, name);
  }
  const QString writeError = co_await applyAgentProfiles(std::move(names), std::move(previous));
  if (!writeError.isEmpty()) logFailure(op, writeError);
}

core::Task<void> AgentService::loadSharedWithMe(int generation) {
  co_await core::bindTo(this);
  const http::HttpResult result = co_await send("GET", QStringLiteral("/agents/shared-with-me"));
  if (!result.ok() || !replySucceeded(result.response())) co_return;
  auto parsed = agentsOf(result.response().data);
  if (!parsed.ok() || generation != loadGeneration_) co_return;
  sharedAgents = std::move(*parsed.value);
}

QList<Agent> AgentService::allAgents() const {
  QList<Agent> out = agents.value();
  const QList<Agent> shared = sharedAgents.value();
  if (shared.isEmpty()) return out;
  QSet<QString> seen;
  for (const Agent& agent : out)
    seen.insert(text::trimmed(agent.id));
  // Own agents go first and win: a shared " 7" is skipped when an own "7" exists.
  for (const Agent& agent : shared) {
    const QString id = text::trimmed(agent.id);
    if (id.isEmpty() || seen.contains(id)) continue;
    seen.insert(id);
    out.append(agent);
  }
  return out;
}

std::optional<Agent> AgentService::upsertAgent(const Agent& agent) {
  QList<Agent> list = agents.value();
  for (Agent& existing : list) {
    // Ids are compared untrimmed here, unlike in allAgents, so "7" and " 7" are separate entries.
    if (existing.id != agent.id) continue;
    // The old record is taken out before the list is moved, because existing refers into that
    // list.
    Agent old = std::exchange(existing, agent);
    agents = std::move(list);
    return old;
  }
  list.append(agent);
  agents = std::move(list);
  return std::nullopt;
}

void AgentService::resetState() {
  agents = QList<Agent>();
  sharedAgents = QList<Agent>();
  loaded = false;
  // Forgetting the old run makes the next refresh start its own request instead of joining one
  // from before the reset.
  pendingRefresh_ = core::Task<void>();
  signInLoadAttempts_ = 0;
  ++loadGeneration_;
}

core::Task<QString> AgentService::applyAgentProfiles(AgentNames names, AgentNames previousNames) {
  // Nothing to write counts as success: loadAgents logs only a non-empty text.
  if (names.isEmpty() || !sessionNames_) co_return QString();
  // The writer is held by this run: replacing it meanwhile cannot free what the run uses.
  core::Task<QString> write =
      core::invokeHeld([writer = sessionNames_, names = std::move(names),
                        previous = std::move(previousNames)] { return writer(names, previous); });
  co_return co_await write;
}

} // namespace yorb::agents
