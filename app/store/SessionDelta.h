#pragma once

#include <QString>

namespace yorb::store {

// What one page of pulled messages adds to one session: the newest previewable content and
// creation time seen, how many of the messages count as unread, and the peer of a private session
// (the first qualifying sender).
struct SessionDelta {
  QString lastContent;
  qint64 lastCreatedAt = 0;
  qint64 unreadInc = 0;
  QString peerId;
  qint64 peerType = 0;
};

} // namespace yorb::store
