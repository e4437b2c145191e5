// The agent toolbar and the agent session bindings on the chat socket. `agent_toolbar_get` answers
// with the session's toolbar (a stop button, the queue button of the session's agent, the
// working-session list button, a model select of ten options and its two rate limits, the
// five-hour one resetting in two hours, the seven-day one in three days); `agent_toolbar_action` is
// acknowledged and followed by an `agent_toolbar_sync` of the next revision, in which a "select"
// has made its option the value. `agent_session_bindings_list` and `agent_session_bind` answer with
// the request's seq: the agent's working sessions (seeded per agent as "working_sessions", bound,
// unbound or deleted ones), and the chat bound by a bind (the request's own, which leaves any
// working session it had before). The toolbar's command list item and its library skills come from
// the agent's skill host (DevSkillHost); `agent_skill_enable`, `agent_skill_disable` and
// `agent_skill_upload` change the host and answer with the request's seq (an `error` when the host
// refuses), and `agent_skill_refresh` answers with a fresh snapshot of the next revision.
#include "DevContext.h"
#include "DevFrames.h"
#include "DevSkillHost.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <memory>

namespace yorb::devservice {

namespace {

// What the commands remember between frames, one copy for all sockets. Revision and model go by
// chat session, so each member of a session sees the same choice, while bindings and skills go by
// agent.
struct DevToolbarBook {
  QHash<QString, qint64> revisions; // session id -> toolbar revision
  QHash<QString, QString> models;   // session id -> the chosen model option
  // agent id -> its working sessions, as the binding list gives them
  QHash<QString, Json> bindings;
  DevSkillHosts skills;
};

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// The session's agent: the peer of a private session with an agent, else the target asked for.
QString toolbarAgent(const DevState& state, const QString& userId, const QString& sessionId,
                     const QString& target) {
  // An agent named by the client is taken without a search. Otherwise the user's seeded sessions
  // are gone through for the one with this id and an agent as peer. An empty result means there is
  // no toolbar, and callers test for it.
  if (!target.isEmpty()) return target;
  if (const DevAccount* account = state.findById(userId))
    for (const Json& entry : account->sessions)
      if (entry.is_object() && jsonText(entry, "session_id").trimmed() == sessionId &&
          entry.value("peer_type", 0) == 2)
        return jsonText(entry, "peer_id");
  return {};
}

// The check that a command concerns a chat of the user's own. Commands that read or change a
// chat's toolbar or binding make it before they touch the book.
bool isMember(const DevState& state, const QString& userId, const QString& sessionId) {
  return state.membersOfSession(sessionId).contains(userId);
}

// Each name serves as both id and label. The list must go on containing "gpt-5", which
// toolbarSnapshot shows as the value when no model was chosen.
Json modelOptions() {
  Json options = Json::array();
  const char* names[] = {"gpt-5",   "gpt-5-mini",   "gpt-5-nano", "o4-mini",       "o3",
                         "gpt-4.1", "gpt-4.1-mini", "codex-mini", "claude-sonnet", "local-llama"};
  for (const char* name : names)
    options.push_back({{"option_id", name}, {"label", name}});
  return options;
}

// Builds the whole toolbar anew from its arguments and stores nothing, so the caller settles the
// revision and the model beforehand.
Json toolbarSnapshot(const QString& sessionId, const QString& agentId, qint64 revision,
                     const QString& model, const DevSkillHost& skills) {
  // The nested braces rely on the JSON library's rule that a list made only of pairs with a text
  // key becomes an object. The entries of "items" are objects themselves, so "items" stays an
  // array. The two reset times differ in form: the five-hour one is ISO text, the seven-day one is
  // Unix seconds written as text.
  Json snapshot{
      {"session_id", toStd(sessionId)},
      {"agent_id", toStd(agentId)},
      {"toolbar_id", "agent-toolbar:demo:v1"},
      {"revision", revision},
      {"visible", true},
      {"updated_at", nowMs()},
      {"items",
       {{{"item_id", "stop_output"},
         {"kind", "button"},
         {"action_id", "stop_output"},
         {"label", "Stop"},
         {"icon", "stop"},
         {"variant", "danger"}},
        {{"item_id", "show_queue"},
         {"kind", "button"},
         {"action_id", "show_queue"},
         {"local_action", "show_queue"},
         {"label", "Queue"},
         {"icon", "queue"},
         {"variant", "neutral"},
         {"badge_text", ""}},
        {{"item_id", "sessions"},
         {"kind", "button"},
         {"action_id", "list_sessions"},
         {"local_action", "list_sessions"},
         {"label", "Sessions"},
         {"icon", "link"},
         {"variant", "neutral"}},
        {{"item_id", "model"},
         {"group_id", "session"},
         {"kind", "select"},
         {"action_id", "select_model"},
         {"label", "Model"},
         {"icon", "cpu"},
         {"tooltip", "Model"},
         {"value", toStd(model.isEmpty() ? QStringLiteral("gpt-5") : model)},
         {"options", modelOptions()}},
        {{"item_id", "rate_limit_5h"},
         {"kind", "progress"},
         {"local_action", "get_rate_limits"},
         {"center_text", "5h"},
         {"percent", 42.56},
         {"variant", "neutral"},
         {"tooltip", "5-hour limit"},
         {"progress_desc", "5-hour usage limit"},
         {"progress_detail",
          toStd(QDateTime::currentDateTimeUtc().addSecs(2 * 3600).toString(Qt::ISODate))}},
        {{"item_id", "rate_limit_7d"},
         {"kind", "progress"},
         {"local_action", "get_rate_limits"},
         {"center_text", "7d"},
         {"percent", 12},
         {"variant", "neutral"},
         {"tooltip", "7-day limit"},
         {"progress_desc", "7-day usage limit"},
         {"progress_detail", std::to_string(QDateTime::currentSecsSinceEpoch() + 3 * 24 * 3600)}}}},
      {"library_skills", skills.librarySkills()}};
  // The host supplies this item ready made, so it is added after the fixed ones and comes last in
  // the toolbar.
  snapshot["items"].push_back(skills.commandListItem());
  return snapshot;
}

} // namespace

// Fills the bindings from the seed and adds the socket commands. The book lives as long as the
// handlers that share it; the context is held by reference and must outlive them.
void registerAgentToolbarCommands(DevContext& context) {
  auto book = std::make_shared<DevToolbarBook>();
  DevSocketHub& hub = context.hub;
  for (const DevAccount& account : context.state.accounts()) {
    const Json agents = account.seedEntry.value("agents", Json::array());
    if (!agents.is_array()) continue;
    for (const Json& agent : agents) {
      const QString id = jsonText(agent, "id").trimmed();
      if (!agent.is_object() || id.isEmpty()) continue;
      // Read from the account's seed itself. The agent routes remove this field from their own
      // copies, so the bindings commands are the ones that serve it.
      const Json sessions = agent.value("working_sessions", Json());
      if (sessions.is_array()) book->bindings[id] = sessions;
    }
  }

  hub.addCommand(QStringLiteral("agent_toolbar_get"), [&context, book](SocketClient& client,
                                                                       const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString agentId = toolbarAgent(context.state, client.userId, sessionId,
                                         jsonText(payload, "target_agent_id").trimmed());
    // A request for a chat that has no agent, or is not the user's, gets no answer at all, unlike
    // an action, which is acknowledged as refused.
    if (agentId.isEmpty() || !isMember(context.state, client.userId, sessionId)) return;
    qint64& revision = book->revisions[sessionId];
    // The first look at a toolbar starts it at revision 1 and stores that through the reference.
    // Further looks repeat the number, since looking changes nothing.
    if (revision == 0) revision = 1;
    context.hub.send(client, replyFrame("agent_toolbar_get_resp", frame,
                                        {{"snapshot", toolbarSnapshot(sessionId, agentId, revision,
                                                                      book->models.value(sessionId),
                                                                      book->skills.of(agentId))}}));
  });

  hub.addCommand(QStringLiteral("agent_toolbar_action"), [&context, book](SocketClient& client,
                                                                          const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString agentId = toolbarAgent(context.state, client.userId, sessionId,
                                         jsonText(payload, "target_agent_id").trimmed());
    const bool known = !agentId.isEmpty() && isMember(context.state, client.userId, sessionId);
    // Sent for known and unknown toolbars alike. The client's own action id is echoed so that it
    // can match the answer, or null if it sent none.
    Json ack{{"session_id", toStd(sessionId)},
             {"client_action_id", payload.value("client_action_id", Json())},
             {"accepted", known}};
    if (!known) {
      ack["code"] = "invalid_action";
      ack["msg"] = "toolbar not found";
    }
    // The acknowledgement goes out before the sync, so the client learns that its action was
    // accepted before it sees the outcome.
    context.hub.send(client, replyFrame("agent_toolbar_action_ack", frame, ack));
    if (!known) return;
    // Only a choice in the model select is remembered. Other actions leave the book's choice as it
    // was, yet still lead to a new revision and a sync. A blank option makes the snapshot fall
    // back to "gpt-5".
    if (jsonText(payload, "event") == u"select" && jsonText(payload, "item_id") == u"model")
      book->models[sessionId] = jsonText(payload, "option_id").trimmed();
    if (jsonText(payload, "item_id") == u"stop_output") stopSeededTurn(context, sessionId);
    // Raised before the snapshot is built, so the sync carries the new number: 2 after a first
    // look, or 1 if the toolbar was not asked for before.
    const qint64 revision = ++book->revisions[sessionId];
    context.hub.send(client, Json{{"cmd", "agent_toolbar_sync"},
                                  {"seq", nowMs()},
                                  {"payload", toolbarSnapshot(sessionId, agentId, revision,
                                                              book->models.value(sessionId),
                                                              book->skills.of(agentId))}});
  });

  // The skill commands name the agent and a session of the user's.
  auto skillCommand = [&context, book](const char* reply,
                                       std::function<QString(DevSkillHost&, const Json&)> change) {
    // Makes the handler for a command that changes the skill host. The change returns an error
    // text, empty for success. The reply name is kept as a bare pointer, so it must be a string
    // literal or something else that lasts as long as the handler.
    return [&context, book, reply, change](SocketClient& client, const Json& frame) {
      const Json& payload = framePayload(frame);
      const QString agentId = jsonText(payload, "agent_id").trimmed();
      const QString sessionId = jsonText(payload, "session_id").trimmed();
      QString error;
      // The host is not asked until the agent and the session have passed, so a refused request
      // changes no skills.
      if (agentId.isEmpty() || !isMember(context.state, client.userId, sessionId))
        error = QStringLiteral("agent_id and a session of yours are required");
      else
        error = change(book->skills.of(agentId), payload);
      // Success is answered with an empty object; "error" is present only when something was
      // refused.
      Json answer = Json::object();
      if (!error.isEmpty()) answer["error"] = toStd(error);
      context.hub.send(client, replyFrame(reply, frame, answer));
    };
  };
  hub.addCommand(QStringLiteral("agent_skill_enable"),
                 skillCommand("agent_skill_enable_resp", [](DevSkillHost& host, const Json& p) {
                   // The host decides whether the skill may be enabled, and its text goes back as
                   // the error. The three fields are passed on trimmed.
                   return host.enable(jsonText(p, "name").trimmed(), jsonText(p, "scope").trimmed(),
                                      jsonText(p, "force").trimmed());
                 }));
  hub.addCommand(QStringLiteral("agent_skill_disable"),
                 skillCommand("agent_skill_disable_resp", [](DevSkillHost& host, const Json& p) {
                   return host.disable(jsonText(p, "name").trimmed(),
                                       jsonText(p, "scope").trimmed());
                 }));
  hub.addCommand(QStringLiteral("agent_skill_upload"),
                 skillCommand("agent_skill_upload_resp", [](DevSkillHost& host, const Json& p) {
                   return host.upload(jsonText(p, "name").trimmed());
                 }));
  hub.addCommand(QStringLiteral("agent_skill_refresh"), [&context, book](SocketClient& client,
                                                                         const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString agentId = jsonText(payload, "agent_id").trimmed();
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    // Here the agent must be named; it is not worked out from the session as for
    // agent_toolbar_get.
    if (agentId.isEmpty() || !isMember(context.state, client.userId, sessionId)) {
      context.hub.send(client,
                       replyFrame("agent_skill_refresh_resp", frame,
                                  {{"error", "agent_id and a session of yours are required"}}));
      return;
    }
    // Raises the revision, which agent_toolbar_get does not, so the client can tell this snapshot
    // from the one it holds.
    const qint64 revision = ++book->revisions[sessionId];
    context.hub.send(client, replyFrame("agent_skill_refresh_resp", frame,
                                        {{"snapshot", toolbarSnapshot(sessionId, agentId, revision,
                                                                      book->models.value(sessionId),
                                                                      book->skills.of(agentId))}}));
  });

  hub.addCommand(QStringLiteral("agent_session_bindings_list"),
                 [&context, book](SocketClient& client, const Json& frame) {
                   const QString agentId = jsonText(framePayload(frame), "agent_id").trimmed();
                   // An agent without working sessions gets an empty list, not null.
                   const Json bindings = book->bindings.value(agentId, Json::array());
                   context.hub.send(client, replyFrame("agent_session_bindings_list_resp", frame,
                                                       {{"bindings", bindings}}));
                 });

  hub.addCommand(QStringLiteral("agent_session_bind"), [&context, book](SocketClient& client,
                                                                        const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString agentId = jsonText(payload, "agent_id").trimmed();
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString cwd = jsonText(payload, "cwd").trimmed();
    // Checked before the book is touched, so a refused bind leaves no empty list behind for an
    // unknown agent.
    if (agentId.isEmpty() || cwd.isEmpty() || !isMember(context.state, client.userId, sessionId)) {
      context.hub.send(client,
                       replyFrame("agent_session_bind_resp", frame,
                                  {{"error", "agent_id, cwd and a session of yours are required"},
                                   {"code", "invalid_input"}}));
      return;
    }
    QString agentSession = jsonText(payload, "agent_session_id").trimmed();
    // Without an id the client asks for a new working session, and the current time makes up its
    // name.
    if (agentSession.isEmpty()) agentSession = QStringLiteral("as_%1").arg(nowMs());
    const QString title = jsonText(payload, "title").trimmed();
    Json& list = book->bindings[agentId];
    // An agent seen for the first time has null here, which is made an array so that the loops and
    // the push below work on a list.
    if (!list.is_array()) list = Json::array();
    // Points into the list. The clearing loop below only edits entries and so leaves it valid;
    // adding an entry would not.
    Json* existing = nullptr;
    for (Json& entry : list)
      if (entry.is_object() && jsonText(entry, "agentSessionId").trimmed() == agentSession)
        existing = &entry;
    // Refused before the loop below clears anything, so the chat keeps the working session it had.
    if (existing && jsonText(*existing, "workerStatus").trimmed() == u"deleted") {
      context.hub.send(client, replyFrame("agent_session_bind_resp", frame,
                                          {{"error", "the working session was deleted"},
                                           {"code", "session_deleted"}}));
      return;
    }
    // A chat works on one working session at a time.
    for (Json& entry : list)
      if (entry.is_object() && jsonText(entry, "yorbSessionId").trimmed() == sessionId)
        entry["yorbSessionId"] = "";
    // By now the chat has been taken off its former entry. If chat s1 was on as_1 and binds as_2,
    // as_1 is left with an empty yorbSessionId and as_2 gets s1. Only this agent's list is gone
    // through.
    if (!existing) {
      // The working directory and the creation time are written for a new entry only; an existing
      // one keeps its own.
      list.push_back(Json{{"agentSessionId", toStd(agentSession)},
                          {"cwd", toStd(cwd)},
                          {"workerStatus", "active"},
                          {"createdAt", nowMs()},
                          {"archived", false}});
      // Taken after the push, since adding an entry may move the others to new memory.
      existing = &list.back();
    }
    (*existing)["yorbSessionId"] = toStd(sessionId);
    (*existing)["updatedAt"] = nowMs();
    // A bind without a title keeps the one the working session already has.
    if (!title.isEmpty()) (*existing)["title"] = toStd(title);
    const Json binding = *existing;
    context.hub.send(
        client,
        replyFrame("agent_session_bind_resp", frame,
                   {{"session_id", toStd(sessionId)}, {"binding", binding}, {"status", "bound"}}));
  });
}

} // namespace yorb::devservice
