#pragma once

// The messages this device removed (revoked or deleted), each with the number of its removal. A
// store read or a history page that began before a removal may still hold the message: whoever
// publishes what it read takes a mark when the read begins and leaves out what was removed since,
// so a removed message never comes back into the open list or the store. One log for the process;
// everything runs on the UI thread.

#include "records/MessageModel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace yorb::im {

class MessageRemovalLog {
public:
  using Mark = quint64;
  // Removals kept; a read outlasting this many later removals is not expected.
  static constexpr qsizetype kKept = 512;

  static MessageRemovalLog& instance();

  // Now: removals from here on are "since" this mark.
  Mark mark() const { return removals_; }
  void noteRemoved(const QString& msgId);
  bool removedSince(const QString& msgId, Mark mark) const;
  // Leaves out of `rows` the messages removed since `mark`; says whether any went.
  bool dropRemovedSince(std::vector<MessageModel>& rows, Mark mark) const;
  bool dropRemovedSince(std::vector<nlohmann::json>& rows, Mark mark) const;

private:
  MessageRemovalLog() = default;

  Mark removals_ = 0;
  QHash<QString, Mark> removedAt_;
  QList<QString> order_; // oldest removal first
};

} // namespace yorb::im
