#pragma once

// The open list's side of the local message change bus: while a session is open, stored,
// replaced and changed messages of that session reach the open list.

#include "core/async/Task.h"
#include "im/ImPart.h"
#include "im/messages/LocalMessageChangeBus.h"

#include <QString>
#include <QStringList>

namespace yorb::im {

class ImMessageChangeFeed : public ImPart {
public:
  ImMessageChangeFeed(ImService& im, ImState& state);

  // Replaces the one subscription.
  void subscribeMessageChangeBus();
  void cancelMessageChangeSubscription();
  bool isSubscribed() const { return subscription_.isActive(); }

  // Reads the messages by id, one at a time, until the session is no longer the open one.
  core::Task<void> reloadInsertedMessages(QString sid, QStringList msgIds);
  core::Task<void> reloadUpdatedMessage(QString sid, QString msgId);

private:
  void onChange(const LocalMessageChange& change);
  void applyInserted(const LocalMessagesInserted& event);
  void applyUpdated(const LocalMessageUpdated& event);
  bool isOpen(const QString& sid) const;

  LocalMessageSubscription subscription_;
};

} // namespace yorb::im
