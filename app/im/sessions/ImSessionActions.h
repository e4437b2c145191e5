#pragma once

// The local halves of the session actions: the service is asked first (ApiService), and only an
// accepted call changes the store and the list. A pin or unpin the user set is remembered in
// `pendingPins` until the service's list reports the same.

#include "core/async/Task.h"
#include "im/ImPart.h"

#include <QString>

namespace yorb::im {

class ImSessionActions : public ImPart {
public:
  using ImPart::ImPart;

  core::Task<bool> setSessionMuted(QString sessionId, bool muted);
  core::Task<bool> setSessionPinned(QString sessionId, bool pinned);
  core::Task<void> applySessionTitle(QString sessionId, QString title, QString peerId,
                                     qint64 peerType, QString type);
};

} // namespace yorb::im
