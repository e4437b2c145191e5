#pragma once

// The small decisions the pushed-message and stream handlers share: which agent notices are
// dropped, how a session's type is read from a frame, who sent a message, and which malformed
// optional fields of a frame are set aside.

#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::im {

// The notice that elevated tools are unavailable: "elevated is not available right now" with
// "tools.elevated" or "fix-it keys", in any letter case.
bool isElevatedUnavailableError(const QString& text);
// An agent's (sender type 2) notice that elevated tools are unavailable, which is not shown.
bool isSuppressedAgentNotice(const QString& content, qint64 senderType);
// The map's `content` and `sender_type` given to isSuppressedAgentNotice; false without content.
bool payloadIsSuppressedAgentNotice(const json::Json& message);

// 2 or "group" is a group, 1 or "private" a private session; anything else names none.
std::optional<QString> sessionTypeOf(const json::Json& raw);
// sessionTypeOf, else the fallback normalised ("group" stays, everything else is "private").
QString sessionTypeFromCode(const json::Json& raw, const QString& fallback);

// The message was relayed for a delegate (`extra.delegate_origin` is the boolean true).
bool isDelegateOrigin(const json::Json& extra);

// "agent" for sender type 2, "human" otherwise.
QString senderKindName(qint64 senderType);

// The message map without the optional fields that would keep it from being read or stored: a
// `sender_type`, `msg_type` or `inbox_seq` that is no integer, and an `extra` that is no object
// (JSON text of an object becomes the object). Those fields then read as absent.
json::Json withoutMalformedOptionalFields(json::Json message);

// A pushed message is an approval request the banner may announce: it carries an exec-approval
// card link. Whether its sender is someone else is the caller's test.
bool mayRaiseApprovalBanner(const QString& content);

} // namespace yorb::im
