/*
 * Gives each removal a rising number and keeps the latest number per message id, so a reader
 * holding an earlier counter value can tell which of its rows were removed meanwhile.
 */
#include "im/messages/MessageRemovalLog.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::im {

MessageRemovalLog& MessageRemovalLog::instance() {
  // Never destroyed: a read that ends during exit still finds it.
  static auto* log = new MessageRemovalLog;
  return *log;
}

void MessageRemovalLog::noteRemoved(const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  // A repeated removal moves the id to the newest end. A stale older position would let the trim
  // below drop the fresh number too early.
  if (removedAt_.contains(id)) order_.removeOne(id);
  // Counted up before it is stored: after a mark of 4 the next removal gets 5, and 5 > 4 makes it
  // later than the mark.
  removedAt_.insert(id, ++removals_);
  order_.append(id);
  while (order_.size() > kKept)
    removedAt_.remove(order_.takeFirst());
}

bool MessageRemovalLog::removedSince(const QString& msgId, Mark mark) const {
  if (removedAt_.isEmpty()) return false;
  const auto at = removedAt_.constFind(text::trimmed(msgId));
  return at != removedAt_.constEnd() && *at > mark;
}

bool MessageRemovalLog::dropRemovedSince(std::vector<MessageModel>& rows, Mark mark) const {
  // An unchanged counter means no removal since the mark, so the rows need no scan.
  if (mark == removals_) return false;
  const auto gone = std::remove_if(
      rows.begin(), rows.end(), [&](const MessageModel& m) { return removedSince(m.msgId, mark); });
  const bool dropped = gone != rows.end();
  rows.erase(gone, rows.end());
  return dropped;
}

bool MessageRemovalLog::dropRemovedSince(std::vector<nlohmann::json>& rows, Mark mark) const {
  if (mark == removals_) return false;
  const auto gone = std::remove_if(rows.begin(), rows.end(), [&](const nlohmann::json& row) {
    return removedSince(json::textForm(json::field(row, "msg_id")), mark);
  });
  const bool dropped = gone != rows.end();
  rows.erase(gone, rows.end());
  return dropped;
}

} // namespace yorb::im
