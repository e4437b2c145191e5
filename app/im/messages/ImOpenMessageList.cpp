/*
 * Keeps the open session's rows sorted and merged while messages arrive, stream in, get
 * acknowledged or are removed. An upsert looks a message up in two id sets, fills its gaps from
 * the rows it replaces, puts the result at its sorted place, then refreshes the sets and the
 * placeholder index. The sets answer membership only and row positions come from the list itself,
 * so upserts, trims and removals have to bring the sets up to date as well. Upserting does not
 * limit the list: after a batch, capWindowAfterInsert trims one end and recomputes the bounds.
 */
#include "im/messages/ImOpenMessageList.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/MessageOrder.h"
#include "im/messages/StreamingTextStore.h"

#include <algorithm>

namespace yorb::im {

namespace {

bool isBlankOpt(const std::optional<QString>& value) {
  return !value || text::isBlank(*value);
}

// ImOutbox builds its stub ids with the same "temp_" prefix, so "temp_ab" and a blank id both give
// false here.
bool hasServerId(const MessageModel& message) {
  const QString id = text::trimmed(message.msgId);
  return !id.isEmpty() && !id.startsWith(u"temp_");
}

// The insertion position over the rows, leaving out the row `skip` when it is not -1 (a message
// about to move). Appending the newest message, the common case, costs one comparison.
qsizetype insertionIndex(const QList<MessageModel>& rows, const MessageModel& message,
                         qsizetype skip = -1) {
  // Positions are counted as if the skipped row were already gone: with skip 2, position 1 reads
  // row 1 and position 2 reads row 3. The result is therefore an index into the list without that
  // row.
  const qsizetype n = rows.size() - (skip >= 0 ? 1 : 0);
  const auto at = [&](qsizetype i) -> const MessageModel& {
    return rows.at(skip >= 0 && i >= skip ? i + 1 : i);
  };
  // The empty test has to come first, because at(n - 1) needs a row.
  if (n == 0 || compareMessages(at(n - 1), message) <= 0) return n;
  if (compareMessages(message, at(0)) <= 0) return 0;
  qsizetype lo = 0;
  qsizetype hi = n;
  // Finds the first row that compares after the message, so equal rows stay in front of it. For
  // rows ranking 1, 3, 3, 5 and a message ranking 3, mid 2 moves lo to 3, mid 3 moves hi to 3, and
  // the result is 3.
  while (lo < hi) {
    const qsizetype mid = lo + (hi - lo) / 2;
    if (compareMessages(at(mid), message) > 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

} // namespace

MessageModel mergeMessageFrom(MessageModel message, const MessageModel& entry) {
  if (text::isBlank(message.sessionId) && !text::isBlank(entry.sessionId))
    message.sessionId = entry.sessionId;
  // This tests for empty, not blank: content made only of spaces counts as content and is kept.
  if (message.content.isEmpty() && !entry.content.isEmpty()) message.content = entry.content;
  if (isBlankOpt(message.agentDeliveryStatus) && !isBlankOpt(entry.agentDeliveryStatus))
    message.agentDeliveryStatus = entry.agentDeliveryStatus;
  if (isBlankOpt(message.status) && !isBlankOpt(entry.status)) {
    // The prefix test also covers longer forms such as "failed_delegate". A message with id
    // "temp_1" may take over "sending"; one with a server id keeps its blank status instead, since
    // it has already reached the service.
    const bool local = entry.status->startsWith(u"sending") || entry.status->startsWith(u"failed");
    if (!(local && hasServerId(message))) message.status = entry.status;
  }
  if (isBlankOpt(message.clientMsgId) && !isBlankOpt(entry.clientMsgId))
    message.clientMsgId = entry.clientMsgId;
  if (message.extra->empty() && !entry.extra->empty()) message.extra = entry.extra;
  if (isBlankOpt(message.quotedMessageId) && !isBlankOpt(entry.quotedMessageId))
    message.quotedMessageId = entry.quotedMessageId;
  if ((!message.visibleTo || message.visibleTo->isEmpty()) && entry.visibleTo &&
      !entry.visibleTo->isEmpty())
    message.visibleTo = entry.visibleTo;
  return message;
}

ImOpenMessageList::ImOpenMessageList(ImService& im, ImState& state) : ImPart(im, state) {}

void ImOpenMessageList::upsertCurrentMessage(MessageModel message) {
  ImMessageState& s = state_.messages;
  MessageListModel& list = s.openList;
  // A final message ends the stream bookkeeping of its id.
  if (message.msgType != 4) im_.forgetStreamingMessage(message.msgId);
  const bool hasId = !message.msgId.isEmpty();
  const bool hasClientId = message.clientMsgId && !message.clientMsgId->isEmpty();
  // Either id is enough to make the message known. The sets spare a new message both searches
  // through the rows.
  const bool known = (hasId && s.messageIdIndex.contains(message.msgId)) ||
                     (hasClientId && s.clientIdIndex.contains(*message.clientMsgId));
  if (!known) {
    list.insert(insertionIndex(list.items(), message), message);
  } else {
    // The two ids can point at two different rows, for example a local stub found by client id and
    // the service's copy found by message id. When both lead to the same row, the contains check
    // keeps it from being listed, and later removed, twice.
    QList<qsizetype> positions;
    if (hasId) {
      const qsizetype p = list.indexOfMsgId(message.msgId);
      if (p >= 0) positions << p;
    }
    if (hasClientId) {
      const qsizetype p = list.indexOfClientMsgId(*message.clientMsgId);
      if (p >= 0 && !positions.contains(p)) positions << p;
    }
    // Merging has to happen while the old rows are still in the list. The row found by message id
    // comes first, so its values fill the gaps before those of the row found by client id.
    for (const qsizetype p : positions)
      message = mergeMessageFrom(std::move(message), list.at(p));
    if (positions.size() == 1) {
      const qsizetype p = positions.front();
      // The old row's ids leave the sets first because the new copy may carry others: after an
      // acknowledgement the "temp_" id is gone for good. addToIndexes below enters the ids that
      // now apply.
      removeFromIndexes(list.at(p));
      // The row may stay where it is if it still sorts between its neighbours; the first and last
      // rows have only one neighbour to check. Otherwise its new index is computed without
      // counting row p itself.
      const bool fits = (p == 0 || compareMessages(list.at(p - 1), message) <= 0) &&
                        (p == list.size() - 1 || compareMessages(message, list.at(p + 1)) <= 0);
      if (fits)
        list.replaceAt(p, message);
      else
        list.moveTo(p, insertionIndex(list.items(), message, p), message);
    } else {
      // Removing from the highest index down keeps the remaining positions valid: with 2 and 5,
      // taking out 2 first would shift the other row to 4. This branch also serves a set entry
      // that has no row, where the loop does nothing and the message is simply inserted.
      std::sort(positions.begin(), positions.end(), std::greater<>());
      for (const qsizetype p : positions) {
        removeFromIndexes(list.at(p));
        list.removeAt(p);
      }
      list.insert(insertionIndex(list.items(), message), message);
    }
  }
  // The ids are entered only now because merging may have filled in the client id from a replaced
  // row.
  addToIndexes(message);
  im_.trackStreamingMessage(message);
}

qsizetype ImOpenMessageList::insertionIndexOf(const MessageModel& message) const {
  return insertionIndex(state_.messages.openList.items(), message);
}

void ImOpenMessageList::trimOldest() {
  ImMessageState& s = state_.messages;
  if (s.openList.size() <= kMessageWindowCap) return;
  // Rows ascend, so the oldest are at the front. With 203 rows and a cap of 200, the first 3 go,
  // and hasMoreOlder records that the window no longer reaches back to them.
  s.openList.removeRange(0, s.openList.size() - kMessageWindowCap);
  rebuildMessageIdIndex();
  s.hasMoreOlder = true;
}

void ImOpenMessageList::trimNewest() {
  ImMessageState& s = state_.messages;
  if (s.openList.size() <= kMessageWindowCap) return;
  // The surplus is cut from the back here: with 203 rows and a cap of 200, the rows at 200 to 202
  // go.
  s.openList.removeRange(kMessageWindowCap, s.openList.size() - kMessageWindowCap);
  rebuildMessageIdIndex();
  s.hasMoreNewer = true;
}

// Picks the end to trim from where the batch landed relative to the row that was first before it.
// If no inserted message sorts after that row, the batch extended the list backwards, and trimming
// the oldest end would throw away what was just loaded. Without a previous first row the oldest
// end is trimmed.
void ImOpenMessageList::capWindowAfterInsert(const QList<MessageModel>& inserted,
                                             const std::optional<MessageModel>& previousFirst) {
  if (inserted.isEmpty()) return;
  // A mixed insertion trims the oldest end.
  const bool afterFirst =
      !previousFirst || std::any_of(inserted.begin(), inserted.end(), [&](const MessageModel& m) {
        return compareMessages(m, *previousFirst) > 0;
      });
  if (afterFirst)
    im_.trimOldest();
  else
    im_.trimNewest();
  // This runs even when nothing was trimmed, since the insertion alone can move the bounds.
  im_.recomputeWindowAnchors();
}

void ImOpenMessageList::recomputeWindowAnchors() {
  ImMessageState& s = state_.messages;
  const QList<MessageModel>& rows = s.openList.items();
  // Rows without an id and rows of type 4, the type kept as stream placeholders, cannot serve as a
  // bound.
  const auto anchors = [](const MessageModel& m) { return !m.msgId.isEmpty() && m.msgType != 4; };
  const auto first = std::find_if(rows.begin(), rows.end(), anchors);
  // Without an anchor the bounds and both "more" flags are cleared, even if placeholder rows
  // remain. Past this point the search from the back must succeed, as at least one row qualifies.
  if (first == rows.end()) {
    s.oldestBound.reset();
    s.newestBound.reset();
    s.hasMoreOlder = false;
    s.hasMoreNewer = false;
    return;
  }
  const auto last = std::find_if(rows.rbegin(), rows.rend(), anchors);
  s.oldestBound = MessageWindowBound{first->createdAt, first->msgId};
  s.newestBound = MessageWindowBound{last->createdAt, last->msgId};
}

// Needed after a range removal, where the ids of the dropped rows are not taken out one by one.
void ImOpenMessageList::rebuildMessageIdIndex() {
  clearCurrentMessageIdIndex();
  for (const MessageModel& m : state_.messages.openList.items())
    addToIndexes(m);
}

void ImOpenMessageList::clearCurrentMessageIdIndex() {
  state_.messages.messageIdIndex.clear();
  state_.messages.clientIdIndex.clear();
}

// Sets the paging state back to its start, where older messages are assumed to exist and newer
// ones are not. Rows and id sets are left alone.
void ImOpenMessageList::resetMessageWindow() {
  ImMessageState& s = state_.messages;
  s.oldestBound.reset();
  s.newestBound.reset();
  s.hasMoreOlder = true;
  s.hasMoreNewer = false;
  s.loadingOlder = false;
  s.loadingNewer = false;
}

void ImOpenMessageList::removeMessageFromView(const QString& msgId) {
  if (text::isBlank(msgId)) return;
  ImMessageState& s = state_.messages;
  const qsizetype p = s.openList.indexOfMsgId(msgId);
  if (p >= 0) s.openList.removeAt(p);
  s.messageIdIndex.remove(msgId);
  // The rebuild also drops the removed row's client id, which removing the message id alone would
  // leave behind.
  rebuildMessageIdIndex();
  recomputeWindowAnchors();
  s.placeholderIndex.remove(text::trimmed(msgId));
}

bool ImOpenMessageList::isMessageInView(const QString& msgId) const {
  const QString id = text::trimmed(msgId);
  return !id.isEmpty() && state_.messages.messageIdIndex.contains(id);
}

// A row of the open list wins over a placeholder. An id that is in the set but has no row still
// falls through to the placeholder lookup.
std::optional<MessageModel> ImOpenMessageList::findLiveMessage(const QString& msgId) const {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return std::nullopt;
  const ImMessageState& s = state_.messages;
  if (s.messageIdIndex.contains(id)) {
    const qsizetype p = s.openList.indexOfMsgId(id);
    if (p >= 0) return s.openList.at(p);
  }
  const auto placeholder = s.placeholderIndex.constFind(id);
  if (placeholder != s.placeholderIndex.constEnd()) return placeholder.value();
  return std::nullopt;
}

void ImOpenMessageList::trackStreamingMessage(const MessageModel& message) {
  const QString id = text::trimmed(message.msgId);
  if (id.isEmpty()) return;
  // A type 4 message with a session replaces the placeholder stored under its id. Any other
  // message with that id removes it, so the final copy of a streamed message ends its placeholder.
  if (message.msgType == 4 && !text::isBlank(message.sessionId))
    state_.messages.placeholderIndex.insert(id, message);
  else
    state_.messages.placeholderIndex.remove(id);
}

qint64 ImOpenMessageList::resolveStreamCreatedAt(const json::Json& rawCreatedAt,
                                                 const QString& msgId) const {
  const ImMessageState& s = state_.messages;
  // The indexed placeholder's time, then the open list's, then now (on the service's clock).
  const auto known = [&](const QString& id) -> std::optional<qint64> {
    // A time of 0 or less counts as unknown and passes the question on to the next source.
    const auto placeholder = s.placeholderIndex.constFind(id);
    if (placeholder != s.placeholderIndex.constEnd() && placeholder->createdAt > 0)
      return placeholder->createdAt;
    const qsizetype p = id.isEmpty() ? -1 : s.openList.indexOfMsgId(id);
    if (p >= 0 && s.openList.at(p).createdAt > 0) return s.openList.at(p).createdAt;
    return state_.nowMs();
  };
  return MessageModel::resolveStreamCreatedAt(rawCreatedAt, text::trimmed(msgId), known);
}

void ImOpenMessageList::forgetMessage(const QString& msgId, const QString& sessionId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  state_.messages.streamingMessageIds.remove(id);
  im_.dropStreamState(id);
  im_.clearStreamTracking(id);
  StreamingTextStore::complete(id, QString());
  state_.messages.placeholderIndex.remove(id);
  // The stream traces above are dropped whichever session the message belongs to; the row is
  // touched only if that session is open.
  if (im_.isOpenSession(sessionId)) im_.removeMessageFromView(id);
}

void ImOpenMessageList::applySendAckToList(const QString& clientMsgId, const QString& serverMsgId,
                                           qint64 createdAt) {
  if (clientMsgId.isEmpty()) return;
  const MessageListModel& list = state_.messages.openList;
  const qsizetype p = list.indexOfClientMsgId(clientMsgId);
  if (p < 0) return;
  const MessageModel& entry = list.at(p);
  // The copy keeps the client id, and that is how the upsert finds the stub's row again and swaps
  // its "temp_" id for the server's. If the service's own copy is already listed, the same upsert
  // folds both into one. An acknowledged time below 1 keeps the entry's time; a different one may
  // move the row.
  MessageModel acked = entry.copyWith({.msgId = serverMsgId,
                                       .createdAt = createdAt < 1 ? entry.createdAt : createdAt,
                                       .status = QStringLiteral("success")});
  im_.upsertCurrentMessage(std::move(acked));
}

void ImOpenMessageList::addToIndexes(const MessageModel& message) {
  ImMessageState& s = state_.messages;
  if (!message.msgId.isEmpty()) s.messageIdIndex.insert(message.msgId);
  if (message.clientMsgId && !message.clientMsgId->isEmpty())
    s.clientIdIndex.insert(*message.clientMsgId);
}

void ImOpenMessageList::removeFromIndexes(const MessageModel& message) {
  ImMessageState& s = state_.messages;
  if (!message.msgId.isEmpty()) s.messageIdIndex.remove(message.msgId);
  if (message.clientMsgId && !message.clientMsgId->isEmpty())
    s.clientIdIndex.remove(*message.clientMsgId);
}

void ImOpenMessageList::onChannelClosed() {
  // Only the set of streaming ids is emptied; rows and placeholders survive a lost channel.
  state_.messages.streamingMessageIds.clear();
}

void ImOpenMessageList::onRuntimeStateReset() {
  ImMessageState& s = state_.messages;
  s.currentSessionId = QString();
  s.openList.clear();
  s.streamingMessageIds.clear();
  s.placeholderIndex.clear();
}

} // namespace yorb::im
