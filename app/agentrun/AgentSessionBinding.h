#pragma once

// Binding a chat to one of an agent's own working sessions: the records of the replies, the two
// socket requests (the binding list, 15 s; a bind, 20 s) matched by their sequence number, and the
// list loader and binder the session list dialog is given.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/connection/ImPendingRequests.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::im {
class ImService;
} // namespace yorb::im

namespace yorb::agentrun {

inline constexpr im::ImRequestKind kSessionBindingsListRequest{
    "agent_session_bindings_list", 15000, "发送会话列表请求失败", "会话列表请求超时"};
inline constexpr im::ImRequestKind kSessionBindRequest{"agent_session_bind", 20000,
                                                       "发送会话绑定请求失败", "会话绑定请求超时"};

// One of the agent's working sessions (its JSON keys are camel case). Texts trimmed, "null" read
// as empty; times from numbers or numeric text.
struct AgentSessionBinding {
  QString yorbSessionId; // the chat bound to it; empty when unbound
  QString agentSessionId;
  QString cwd;
  QString workerStatus = QStringLiteral("inactive"); // "deleted" marks a removed session
  qint64 createdAt = 0;
  qint64 updatedAt = 0;
  bool archived = false;
  std::optional<QString> title;

  static AgentSessionBinding fromJson(const json::Json& map);
  bool operator==(const AgentSessionBinding&) const = default;
};

struct AgentSessionBindResult {
  QString sessionId; // the chat now bound to the agent session
  static AgentSessionBindResult fromJson(const json::Json& map);
};

using AgentSessionListLoader =
    std::function<core::Task<core::Outcome<QList<AgentSessionBinding>>>(QString agentId)>;
using AgentSessionBinder = std::function<core::Task<core::Outcome<AgentSessionBindResult>>(
    QString cwd, QString agentSessionId, QString title)>;

// Sends the request; its seq, or 0 when the socket refused it.
qint64 requestAgentSessionBindings(im::ImService& im, const QString& agentId,
                                   const QString& sessionId);
qint64 sendAgentSessionBind(im::ImService& im, const QString& agentId,
                            const QString& agentSessionId, const QString& cwd,
                            const QString& sessionId, const QString& title);
// The binding maps, or the reply's error, a send failure or the time-out.
core::Task<core::Outcome<json::Json>> fetchAgentSessionBindings(im::ImService& im, QString agentId,
                                                                QString sessionId);
// The reply payload, or its error ("<code>: <error>" with a code), a send failure or the time-out.
core::Task<core::Outcome<json::Json>> bindAgentSession(im::ImService& im, QString agentId,
                                                       QString agentSessionId, QString cwd,
                                                       QString sessionId, QString title);

// For the dialog of the chat `sessionId`: bindings to chats the session list does not know are
// left out, bound ones carry the title of their chat.
AgentSessionListLoader agentSessionListLoader(im::ImService& im, QString sessionId);
AgentSessionBinder agentSessionBinder(im::ImService& im, QString agentId, QString sessionId);

} // namespace yorb::agentrun
