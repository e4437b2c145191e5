// The single agent requests. A reply succeeds only with HTTP 200 and body code 0. Four families
// report failures differently: create and update store an error text, most others only log,
// the share calls stay silent on a refused reply, and the connection and scope calls return an
// ApiResult that carries the failure to the screen.
#include "agents/AgentService.h"

#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QMimeDatabase>

namespace yorb::agents {

namespace {

using http::ApiResult;
using http::HttpResult;
using http::JsonBody;
using json::field;
using json::Json;

// The business code of results that are refused locally, before a request is sent.
constexpr qint64 kRefusedInput = 10003;

// Both conditions are strict: a 201 or 204 counts as a failure even when the body carries code 0.
// The body must be known to be an object before its code is read.
bool replySucceeded(const http::HttpResponse& response) {
  return response.statusCode == 200 && response.data.is_object() &&
         AgentService::codeFromBody(response.data) == 0;
}

// Readers of a successful reply's `data`.
json::ReadResult<bool> accepted(const Json&) {
  // Ignores `data`: once the reply has succeeded there is nothing more to read. The bool calls
  // therefore look at whether a value is present, not at the value itself.
  return json::ReadResult<bool>::success(true);
}
json::ReadResult<std::monostate> nothing(const Json&) {
  return json::ReadResult<std::monostate>::success({});
}
// AgentScopes::fromJson cannot fail, but readResult expects a ReadResult from its parser, so the
// value is wrapped as a success.
json::ReadResult<AgentScopes> scopesOf(const Json& data) {
  return json::ReadResult<AgentScopes>::success(AgentScopes::fromJson(data));
}

// Returns a plain list instead of a ReadResult because readQuiet hands the parser's value straight
// on. A missing or malformed list is the same as no shares.
QStringList shareListOf(const Json& data) {
  QStringList out;
  const Json& list = field(data, "list");
  if (!list.is_array()) return out;
  for (const Json& item : list) {
    const QString id = json::textForm(field(item, "shared_to"));
    if (!id.isEmpty()) out << id;
  }
  return out;
}

// Looks like a service refusal with HTTP status 400, so a screen can treat bad input and a refused
// reply alike. The message is the translation of `key`.
template <class T> ApiResult<T> refused(const char* key) {
  return ApiResult<T>::failure(i18n::tr(QString::fromLatin1(key)), kRefusedInput, 400);
}

} // namespace

// --- family readers ---

template <class T, class Parse>
std::optional<T> AgentService::readWithError(const QString& op, const HttpResult& result,
                                             Parse parse) {
  // Three stages can fail: no response, a refused reply, and `data` the parser rejects. Each one
  // stores its text with setError, logs it and returns none, so the caller finds the reason in the
  // service's error state.
  if (!result.ok()) {
    const QString text = describeError(result.error());
    setError(text);
    logFailure(op, text, result.error());
    return std::nullopt;
  }
  const http::HttpResponse& response = result.response();
  if (!replySucceeded(response)) {
    const QString text = messageFromBody(response.data);
    codeFromBody(response.data); // read as the service sends it; not kept
    setError(text);
    logFailure(op, text, response.data);
    return std::nullopt;
  }
  auto parsed = parse(field(response.data, "data"));
  if (!parsed.ok()) {
    setError(parsed.error);
    logFailure(op, parsed.error);
    return std::nullopt;
  }
  // `parse` must return a ReadResult whose value is an optional T; after ok() it is moved out
  // without another check.
  return std::move(parsed.value);
}

template <class T, class Parse>
std::optional<T> AgentService::readLogged(const QString& op, const HttpResult& result,
                                          Parse parse) {
  // Same three stages as readWithError but without setError. An error text stored by an earlier
  // create or update therefore stays as it was.
  if (!result.ok()) {
    logFailure(op, describeError(result.error()), result.error());
    return std::nullopt;
  }
  const http::HttpResponse& response = result.response();
  if (!replySucceeded(response)) {
    logFailure(op, messageFromBody(response.data), response.data);
    return std::nullopt;
  }
  auto parsed = parse(field(response.data, "data"));
  if (!parsed.ok()) {
    logFailure(op, parsed.error);
    return std::nullopt;
  }
  return std::move(parsed.value);
}

template <class T, class Parse>
std::optional<T> AgentService::readQuiet(const QString& op, const HttpResult& result, Parse parse) {
  // Only the lack of a response is logged. A refused reply gives none without a trace, so callers
  // can't tell the two apart.
  if (!result.ok()) {
    logFailure(op, describeError(result.error()), result.error());
    return std::nullopt;
  }
  if (!replySucceeded(result.response())) return std::nullopt;
  // The parser's result is returned as it is, with no ok() check; `parse` must yield a T and deal
  // with odd data itself.
  return parse(field(result.response().data, "data"));
}

template <class T, class Parse>
ApiResult<T> AgentService::readResult(const QString& op, const HttpResult& result, Parse parse) {
  if (!result.ok()) {
    const QString text = describeError(result.error());
    logFailure(op, text, result.error());
    // kNoBusinessCode with status 0 marks a failure that has no service code. The parse failure
    // below uses the same pair, so only the message separates the two.
    return ApiResult<T>::failure(text, http::kNoBusinessCode, 0);
  }
  const http::HttpResponse& response = result.response();
  if (!replySucceeded(response)) {
    // Keeps the service's own message, code and HTTP status: a 200 reply with body code 7 arrives
    // as a failure with code 7 and status 200. Unlike the other two failures it is not logged
    // here.
    return ApiResult<T>::failure(messageFromBody(response.data), codeFromBody(response.data),
                                 response.statusCode);
  }
  auto parsed = parse(field(response.data, "data"));
  if (!parsed.ok()) {
    logFailure(op, parsed.error);
    return ApiResult<T>::failure(parsed.error, http::kNoBusinessCode, 0);
  }
  // A call without a payload succeeds with empty data, so its callers must test `success` and not
  // `data`.
  if constexpr (std::is_same_v<T, std::monostate>)
    return ApiResult<T>::ok(std::nullopt, response.statusCode);
  else
    return ApiResult<T>::ok(std::move(parsed.value), response.statusCode);
}

// --- create and update ---

core::Task<std::optional<Agent>> AgentService::createAgent(JsonBody body) {
  co_await core::bindTo(this);
  // Clears the old error before sending, so that a text found after the reply belongs to this call
  // or a later one, not to an earlier one.
  clearError();
  const HttpResult result =
      co_await send("POST", QStringLiteral("/agents/create"), std::move(body));
  std::optional<Agent> agent =
      readWithError<Agent>(QStringLiteral("createAgent"), result, &Agent::fromJson);
  // The agent from the reply goes into the list, not the submitted fields, so values set by the
  // service are included.
  if (agent) upsertAgent(*agent);
  co_return agent;
}

// The parameters are taken by value because the coroutine suspends: a reference could outlive the
// caller's string, while a copy lives in the coroutine's frame.
core::Task<std::optional<Agent>> AgentService::updateAgent(QString agentId, JsonBody fields) {
  co_await core::bindTo(this);
  clearError();
  const HttpResult result = co_await send("PUT", agentPath(agentId), std::move(fields));
  std::optional<Agent> agent =
      readWithError<Agent>(QStringLiteral("updateAgent"), result, &Agent::fromJson);
  if (!agent) co_return agent;
  // upsertAgent returns the entry it replaced. This is the place to get the old name, because the
  // list already holds the new agent afterwards.
  const std::optional<Agent> replaced = upsertAgent(*agent);
  const QString id = text::trimmed(agent->id);
  AgentNames names{{id, text::trimmed(agent->agentName)}};
  AgentNames previous;
  // Renaming "Ann" to "Bea" gives names {id: "Bea"} and previous {id: "Ann"}. An agent that was
  // not listed, or had a blank name, leaves `previous` empty.
  if (replaced && !text::trimmed(replaced->agentName).isEmpty())
    previous.insert(id, text::trimmed(replaced->agentName));
  const QString writeError = co_await applyAgentProfiles(std::move(names), std::move(previous));
  // The service has already accepted the update, so a failed profile write is only logged and the
  // agent is still returned.
  if (!writeError.isEmpty()) logFailure(QStringLiteral("updateAgent"), writeError);
  co_return agent;
}

// --- logged failures ---

core::Task<std::optional<Agent>> AgentService::getAgent(QString agentId) {
  co_await core::bindTo(this);
  // Only fetches: unlike create, update and key rotation, the result is not merged into the agent
  // list.
  const HttpResult result = co_await send("GET", agentPath(agentId));
  co_return readLogged<Agent>(QStringLiteral("getAgent"), result, &Agent::fromJson);
}

core::Task<std::optional<Agent>> AgentService::rotateAgentApiKey(QString agentId) {
  co_await core::bindTo(this);
  const HttpResult result =
      co_await send("POST", agentPath(agentId, QStringLiteral("/api/key/rotate")));
  std::optional<Agent> agent =
      readLogged<Agent>(QStringLiteral("rotateAgentApiKey"), result, &Agent::fromJson);
  // The reply is a whole agent, so the listed entry is replaced along with its key data.
  if (agent) upsertAgent(*agent);
  co_return agent;
}

core::Task<bool> AgentService::deleteAgent(QString agentId) {
  co_await core::bindTo(this);
  const HttpResult result = co_await send("DELETE", agentPath(agentId));
  if (!readLogged<bool>(QStringLiteral("deleteAgent"), result, &accepted)) co_return false;
  // The list is copied after the reply has arrived, so changes made while waiting are kept. The
  // edited copy is then assigned as a whole.
  QList<Agent> list = agents.value();
  // Compares the ids exactly, without trimming. An id that is not in the list removes nothing, and
  // the call still reports success.
  list.removeIf([&](const Agent& a) { return a.id == agentId; });
  agents = std::move(list);
  co_return true;
}

core::Task<bool> AgentService::updateContext(QString agentId, QString contextFile) {
  co_await core::bindTo(this);
  JsonBody body{{"context_file", contextFile.toStdString()}};
  const HttpResult result =
      co_await send("PUT", agentPath(agentId, QStringLiteral("/context")), std::move(body));
  co_return readLogged<bool>(QStringLiteral("updateContext"), result, &accepted).has_value();
}

core::Task<bool> AgentService::batchSortAgents(QList<AgentSortItem> items) {
  co_await core::bindTo(this);
  // Made an array explicitly, so an empty `items` is sent as an empty list.
  JsonBody list = JsonBody::array();
  for (const AgentSortItem& item : items) {
    list.push_back(JsonBody{{"agent_id", item.agentId.toStdString()},
                            {"category_id", item.categoryId.toStdString()},
                            {"sort_order", item.sortOrder}});
  }
  JsonBody body{{"items", std::move(list)}};
  const HttpResult result =
      co_await send("PUT", QStringLiteral("/agents/batch-sort"), std::move(body));
  co_return readLogged<bool>(QStringLiteral("batchSortAgents"), result, &accepted).has_value();
}

core::Task<std::optional<QList<VoiceModel>>> AgentService::getVoiceModels() {
  co_await core::bindTo(this);
  // One malformed model makes the whole result none, because listFromData fails as a whole.
  const HttpResult result = co_await send("GET", QStringLiteral("/agents/voice-models"));
  co_return readLogged<QList<VoiceModel>>(QStringLiteral("getVoiceModels"), result,
                                          &VoiceModel::listFromData);
}

core::Task<std::optional<AgentSetupGuide>> AgentService::getAgentApiInstallGuides() {
  co_await core::bindTo(this);
  const HttpResult result =
      co_await send("GET", QStringLiteral("/agents/agent-api/install-guides"));
  co_return readLogged<AgentSetupGuide>(QStringLiteral("getAgentApiInstallGuides"), result,
                                        &AgentSetupGuide::fromJson);
}

// --- silent failure replies ---

core::Task<QStringList> AgentService::listAgentShares(QString agentId) {
  co_await core::bindTo(this);
  const HttpResult result = co_await send("GET", agentPath(agentId, QStringLiteral("/shares")));
  // A failed request and an agent without shares both come back as an empty list; only the log
  // shows a missing response.
  co_return readQuiet<QStringList>(QStringLiteral("listAgentShares"), result, &shareListOf)
      .value_or(QStringList());
}

core::Task<bool> AgentService::shareAgentTo(QString agentId, QString userId) {
  co_await core::bindTo(this);
  JsonBody body{{"shared_to", userId.toStdString()}};
  const HttpResult result =
      co_await send("POST", agentPath(agentId, QStringLiteral("/shares")), std::move(body));
  co_return readQuiet<bool>(QStringLiteral("shareAgentTo"), result, [](const Json&) {
    return true;
  }).has_value();
}

core::Task<bool> AgentService::revokeAgentShare(QString agentId, QString userId) {
  co_await core::bindTo(this);
  // The user id is part of the path here and so goes through pathSegment, while shareAgentTo sends
  // it in the body.
  const HttpResult result = co_await send(
      "DELETE", agentPath(agentId, QStringLiteral("/shares/") + http::pathSegment(userId)));
  co_return readQuiet<bool>(QStringLiteral("revokeAgentShare"), result, [](const Json&) {
    return true;
  }).has_value();
}

// --- results ---

core::Task<ApiResult<QList<AgentIpRule>>> AgentService::getAgentIPRules(QString agentId) {
  const QString id = text::trimmed(agentId);
  // The check needs only local values, so a refused call ends before bindTo and sends nothing. The
  // trimmed id is the one used in the path.
  if (id.isEmpty()) co_return refused<QList<AgentIpRule>>("ai_agent_conn_target_invalid");
  co_await core::bindTo(this);
  const HttpResult result = co_await send("GET", agentPath(id, QStringLiteral("/ip-rules")));
  co_return readResult<QList<AgentIpRule>>(QStringLiteral("getAgentIPRules"), result,
                                           &itemsFromData<AgentIpRule>);
}

core::Task<ApiResult<QList<AgentConnectionLog>>>
AgentService::getAgentConnectionLogs(QString agentId) {
  const QString id = text::trimmed(agentId);
  if (id.isEmpty()) co_return refused<QList<AgentConnectionLog>>("ai_agent_conn_target_invalid");
  co_await core::bindTo(this);
  // The page is fixed: one request for the first page with a size of 30, and no further pages are
  // fetched.
  QList<QPair<QString, QString>> query{{QStringLiteral("page"), QStringLiteral("1")},
                                       {QStringLiteral("page_size"), QStringLiteral("30")}};
  const HttpResult result =
      co_await send("GET", agentPath(id, QStringLiteral("/connection-logs")), {}, std::move(query));
  co_return readResult<QList<AgentConnectionLog>>(QStringLiteral("getAgentConnectionLogs"), result,
                                                  &itemsFromData<AgentConnectionLog>);
}

core::Task<ApiResult<AgentIpRule>> AgentService::createAgentIPRule(QString agentId,
                                                                   QString address) {
  const QString id = text::trimmed(agentId);
  const QString cidr = text::trimmed(address);
  // Only blankness is checked here; whether the address is a valid range is left to the service.
  if (id.isEmpty() || cidr.isEmpty())
    co_return refused<AgentIpRule>("ai_agent_conn_target_invalid");
  co_await core::bindTo(this);
  // This call creates rules of type "ban" only and sends an empty remark.
  JsonBody body{{"rule_type", "ban"}, {"ip_cidr", cidr.toStdString()}, {"remark", ""}};
  const HttpResult result =
      co_await send("POST", agentPath(id, QStringLiteral("/ip-rules")), std::move(body));
  // Reads `data` that is no object as "no rule" instead of failing, because the service has
  // accepted the request by then. AgentIpRule::fromJson alone would not show the difference.
  const auto rule = [](const Json& data) {
    using Result = json::ReadResult<std::optional<AgentIpRule>>;
    if (!data.is_object()) return Result::success(std::nullopt);
    return Result::success(AgentIpRule::fromJson(data));
  };
  ApiResult<std::optional<AgentIpRule>> read =
      readResult<std::optional<AgentIpRule>>(QStringLiteral("createAgentIPRule"), result, rule);
  // A success without a rule object carries no data.
  ApiResult<AgentIpRule> out{read.success, std::nullopt, read.code, read.httpStatus, read.message};
  // Two layers of optional: the outer one is empty after a failure, the inner one when a success
  // came without a rule. Both must hold before the rule is taken out.
  if (read.data && *read.data) out.data = **read.data;
  co_return out;
}

core::Task<ApiResult<>> AgentService::deleteAgentIPRule(QString agentId, QString ruleId) {
  const QString id = text::trimmed(agentId);
  const QString rule = text::trimmed(ruleId);
  // A blank rule id must not get through: the path would then end in "/ip-rules/" and name no
  // rule.
  if (id.isEmpty() || rule.isEmpty())
    co_return refused<std::monostate>("ai_agent_conn_target_invalid");
  co_await core::bindTo(this);
  const HttpResult result = co_await send(
      "DELETE", agentPath(id, QStringLiteral("/ip-rules/") + http::pathSegment(rule)));
  co_return readResult<std::monostate>(QStringLiteral("deleteAgentIPRule"), result, &nothing);
}

core::Task<ApiResult<AgentScopes>> AgentService::getAgentScopes(QString agentId) {
  const QString id = text::trimmed(agentId);
  if (id.isEmpty()) co_return refused<AgentScopes>("ai_agent_scope_target_invalid");
  co_await core::bindTo(this);
  const HttpResult result = co_await send("GET", agentPath(id, QStringLiteral("/scopes")));
  // A success whose `data` is not a map gives two empty scope lists, not a failure.
  co_return readResult<AgentScopes>(QStringLiteral("getAgentScopes"), result, &scopesOf);
}

core::Task<ApiResult<AgentScopes>> AgentService::replaceAgentScopes(QString agentId,
                                                                    QStringList scopes) {
  const QString id = text::trimmed(agentId);
  if (id.isEmpty()) co_return refused<AgentScopes>("ai_agent_scope_target_invalid");
  co_await core::bindTo(this);
  // An empty `scopes` is not refused; it goes out as an empty list, as a replacement without any
  // scope.
  JsonBody list = JsonBody::array();
  for (const QString& scope : scopes)
    list.push_back(scope.toStdString());
  JsonBody body{{"scopes", std::move(list)}};
  const HttpResult result =
      co_await send("PUT", agentPath(id, QStringLiteral("/scopes")), std::move(body));
  // The result holds the scopes from the reply, which need not equal the ones sent.
  co_return readResult<AgentScopes>(QStringLiteral("replaceAgentScopes"), result, &scopesOf);
}

core::Task<ApiResult<Agent>> AgentService::uploadAgentAvatar(QString agentId, QByteArray bytes,
                                                             QString fileName) {
  const QString id = text::trimmed(agentId);
  // Empty image data is refused like a blank id, both with the general upload message.
  if (id.isEmpty() || bytes.isEmpty()) co_return refused<Agent>("ai_agent_avatar_upload_failed");
  co_await core::bindTo(this);
  QString name = text::trimmed(fileName);
  if (name.isEmpty()) name = QStringLiteral("agent_avatar.jpg");
  // MatchExtension looks at the name alone and never at the bytes. The default name therefore
  // gives image/jpeg, and an unknown extension gives application/octet-stream.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  http::HttpMultipart form;
  form.addBytes("file", bytes, name, mime.name().toLatin1());
  const HttpResult result =
      co_await send("POST", agentPath(id, QStringLiteral("/avatar")), std::move(form));
  ApiResult<Agent> read =
      readResult<Agent>(QStringLiteral("uploadAgentAvatar"), result, &Agent::fromJson);
  // Only a success that carries an agent touches the list, so a failed upload leaves the listed
  // avatar alone.
  if (read.success && read.data) upsertAgent(*read.data);
  // Fills in a general message only when no service code exists and the text is blank. A refusal
  // from the service has its HTTP status and keeps its message even if that is blank.
  if (!read.success && read.code == http::kNoBusinessCode && read.httpStatus == 0 &&
      text::trimmed(read.message).isEmpty())
    read.message = i18n::tr(u"ai_agent_avatar_upload_failed");
  co_return read;
}

} // namespace yorb::agents
