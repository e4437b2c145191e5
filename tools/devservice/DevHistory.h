#pragma once

// Every session's messages as the history pages serve them, oldest first: the seed's, those a
// control route adds, and every message the service pushed, so a client that never pulled its
// inbox (a first sign-in skips it) still reads what it was counted unread for. Edits and revokes
// follow, and the last message left is what the session's preview shows.

#include "DevJson.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace yorb::devservice {

class DevState;

class DevHistory {
public:
  // The "messages" list of each seeded session entry; a session shared by two accounts once.
  void seed(const DevState& state);

  // Newest last. A message whose id the session holds already is not added twice (a push reaches
  // every member with the same id).
  void append(const QString& sessionId, Json message);
  // The edit's fields replace the message's; false when the session holds no such message.
  bool edit(const QString& sessionId, const Json& edited);
  // The message is gone from the history; false when the session never held such a message (true
  // again for each member the revoke reaches).
  bool revoke(const QString& sessionId, const QString& msgId);

  const std::vector<Json>& messagesOf(const QString& sessionId) const;
  // The session's newest message, or null when none is left.
  const Json* latestOf(const QString& sessionId) const;

private:
  Json* find(const QString& sessionId, const QString& msgId);

  QHash<QString, std::vector<Json>> bySession_;
  QHash<QString, QSet<QString>> revoked_; // session id -> ids revoked from the history
};

} // namespace yorb::devservice
