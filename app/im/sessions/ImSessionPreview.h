#pragma once

// A session's preview (`last_message`, `last_message_time`) and order field (`updated_at`) follow
// its messages, in the store and in the live list: a single new message touches the session, a
// change of its newest messages recomputes the preview from the store, and a pulled page applies
// one delta per session.

#include "core/async/Outcome.h"
#include "im/ImPart.h"
#include "records/MessageModel.h"
#include "store/SessionDelta.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace yorb::im {

class ImSessionPreview : public ImPart {
public:
  ImSessionPreview(ImService& im, ImState& state);

  // Store failures are the caller's to log (it runs this under its own operation label).
  core::Task<core::Outcome<void>> touchSession(MessageModel message, bool countUnread);
  core::Task<core::Outcome<void>> updateSessionListEntry(QString sessionId, QString preview,
                                                         qint64 timeMs, bool countUnread,
                                                         QString sessionType, QString peerId,
                                                         qint64 peerType);
  // A stored time that is no integer fails it with "<label> must be integer number".
  core::Task<core::Outcome<void>> refreshSessionPreview(QString sessionId, qint64 activityAt,
                                                        bool clearWhenEmpty);
};

} // namespace yorb::im
