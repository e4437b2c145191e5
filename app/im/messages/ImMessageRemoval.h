#pragma once

// Removing one message from the device: the store, the open list, the streamed text and the
// stream bookkeeping; announced on the change bus. Every revoke goes through here.

#include "core/async/Task.h"
#include "im/ImPart.h"

#include <QString>

#include <optional>

namespace yorb::im {

class ImMessageRemoval : public ImPart {
public:
  ImMessageRemoval(ImService& im, ImState& state);

  // `label` names the store delete in its log lines ("deleteMessage(push_revoke)"). False when
  // the store delete failed or timed out (or the user changed meanwhile); the rest still runs.
  core::Task<bool> deleteMessage(QString label, QString msgId, bool refreshPreview,
                                 QString sessionId, std::optional<qint64> unreadCount);
};

} // namespace yorb::im
