#pragma once

#include <QString>

namespace yorb::store {

// A session found by the local search; missing values are empty, a missing type is "private".
struct LocalSessionHit {
  QString sessionId;
  QString title;
  QString type;
  QString peerNickname;
  QString peerUsername;
  QString lastMessage;
  bool operator==(const LocalSessionHit&) const = default;
};

// A message found by the local search; missing values are empty.
struct LocalMessageHit {
  QString sessionId;
  QString content;
  bool operator==(const LocalMessageHit&) const = default;
};

} // namespace yorb::store
