#pragma once

// The voice delegates the chat service keeps for the chat screen's menu: which agent answers
// voice calls for the user in a session.

#include "core/json/JsonReaders.h"

#include <QHash>
#include <QString>

namespace yorb::calls {

// Session id to agent id.
using VoiceDelegates = QHash<QString, QString>;

// The map after a `call:voice_delegate_ack`: only the boolean true in `active` stores the agent
// (empty when the ack names none); any other value removes the session's entry; an ack without a
// session id changes nothing.
VoiceDelegates voiceDelegatesAfterAck(VoiceDelegates delegates, const json::Json& payload);

} // namespace yorb::calls
