#pragma once

// Opening the private session with a person or an agent from a contact or agent page: the service
// gives (or makes) the session, a real name becomes its title, and its chat opens. An agent can
// also be sent a first message in its session without a chat being opened.

#include "core/async/Task.h"

#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::chat {

// Opens the chat; completes when it is closed again (openChatPage by default).
using ChatOpener = std::function<core::Task<void>(QString sessionId, QString title, QString type)>;

// The session id, given once the chat page opened for it has closed; none for a blank peer id, a
// peer type below 1, a missing session or chat service, or a refused request.
core::Task<std::optional<QString>> ensurePrivateSession(QString title, QString peerId,
                                                        qint64 peerType,
                                                        core::ServiceRegistry* registry = nullptr,
                                                        ChatOpener open = {});

// The agent's private session, given (or made) by the service and titled with the agent's name
// when it has no real title, with `message` sent there; the chat is not opened and an open message
// list is not told of the message. None for a missing session or chat service or a refused
// request.
core::Task<std::optional<QString>>
ensureAgentSessionAndSend(QString message, QString title, QString agentId,
                          core::ServiceRegistry* registry = nullptr);

} // namespace yorb::chat
