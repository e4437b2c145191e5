#pragma once

// What the agent pages' controllers are given to reach beyond their own area: the clipboard, the
// private chat with an agent, other routes and their results, closing their own route and toasts.
// The route bindings hand over the application's defaults; each controller keeps the ones it uses
// as plain function members, so a test (or another binding) swaps them.

#include "core/async/Task.h"
#include "core/i18n/Translations.h"
#include "records/Agent.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace yorb::agents {

// The local model endpoint and model the create and edit screens start with.
inline constexpr const char* kDefaultLocalModelEndpoint = "http://127.0.0.1:11434";
inline constexpr const char* kDefaultLocalModelName = "gemma3:4b";

// The peer type of an agent in a private session.
inline constexpr qint64 kAgentPeerType = 2;

using CopyTextToClipboard = std::function<void(QString text)>;
// The private session with a peer, its chat opened; completes with its id once that chat is
// closed, none when nothing was opened.
using EnsurePrivateSession = std::function<core::Task<std::optional<QString>>(
    QString title, QString peerId, qint64 peerType)>;
// The agent's private session with `message` sent there, no chat opened; none when nothing was
// sent.
using SendMessageToAgent = std::function<core::Task<std::optional<QString>>(
    QString message, QString agentName, QString agentId)>;
// Opens a named route and completes with the value it closes with; empty at once when the router
// refused it.
using OpenNamedRoute = std::function<core::Task<QVariant>(QString name, QVariant arguments,
                                                          QMap<QString, QString> parameters)>;
// Closes the current route, handing `result` to its opener.
using CloseWithResult = std::function<void(QVariant result)>;
// A toast of an already translated text.
using ShowToast = std::function<void(QString text, bool isError)>;
// Opens "/agent/setup" for the agent and completes when it has closed.
using OpenAgentSetup = std::function<core::Task<void>(Agent agent)>;

struct AgentPageOperations {
  CopyTextToClipboard copyTextToClipboard;
  EnsurePrivateSession ensurePrivateSession;
  SendMessageToAgent sendMessageToAgent;
  OpenNamedRoute openNamedRoute;
  CloseWithResult closeWithResult;
  ShowToast showToast;
  OpenAgentSetup openAgentSetup;
};

// The root router's named route with `parameters` as its query, and the value it closes with;
// empty at once without a root router or for a name it does not know.
core::Task<QVariant> openNamedRouteOnRoot(QString name, QVariant arguments,
                                          QMap<QString, QString> parameters = {});

// How the agent editor ended, handed to its opener, which shows the value's message as a
// success toast.
enum class AgentEditorResult { saved, deleted };

// The translation key of the value's message.
inline QString agentEditorResultMessageKey(AgentEditorResult result) {
  return result == AgentEditorResult::deleted ? YORB_TR_KEY("ai_agent_deleted")
                                              : YORB_TR_KEY("ai_agent_saved");
}

} // namespace yorb::agents

Q_DECLARE_METATYPE(yorb::agents::AgentEditorResult)
Q_DECLARE_METATYPE(yorb::agents::Agent)
