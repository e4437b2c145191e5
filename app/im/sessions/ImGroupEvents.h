#pragma once

// Group changes the service announces with `session_member_changed`: the session is deleted when
// the user is no longer in the group, its stored title and type follow a rename or a conversion,
// and most changes leave a local system message (type 3, never sent) in the user's language. Also
// the session-header operations these share with the session actions: storing a title and type,
// restoring a session into the list from its stored row, and making sure a session is listed.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QSet>
#include <QString>

namespace yorb::im {

class ImGroupEvents : public ImPart {
public:
  using ImPart::ImPart;

  core::Task<void> applySessionSystemEvent(QString sessionId, json::Json payload);
  core::Task<void> buildSystemEventMessage(QString sessionId, QString action, json::Json payload);
  core::Task<bool> restoreSessionFromStore(QString sessionId);
  core::Task<bool> ensureSessionListed(QString sessionId);
  core::Task<void> upsertSessionHeader(QString sessionId, QString title, QString type,
                                       QString peerId, qint64 peerType);
  bool isSessionActive(const QString& sessionId) const;
};

// A list's elements as trimmed texts, empty ones left out; anything else gives the empty set.
QSet<QString> toTrimmedIdSet(const json::Json& value);

// The time of a group event in ms: seconds (below 10^10) scaled, 0 or less (or none) is `nowMs`.
qint64 systemEventTimeMs(const json::Json& updatedAt, qint64 nowMs);

} // namespace yorb::im
