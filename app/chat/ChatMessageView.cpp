/*
 * Turns the message list into lookup tables in two passes. The forward pass links each bubble to
 * the bubble before it and needs the resolver's hidden rows in place first. The backward pass
 * fills the id maps and the flags for messages answered later.
 */
#include "chat/ChatMessageView.h"

#include "cards/CardControlMessages.h"
#include "core/text/TextTrim.h"
#include "records/MessageIdentityKey.h"

namespace yorb::chat {

const im::MessageModel* ChatMessageView::messageById(const QString& id) const {
  // The pointer leads into `messages`, so it must not be kept once the view is rebuilt.
  const auto it = indexById.constFind(text::trimmed(id));
  return it == indexById.cend() ? nullptr : &messages.at(*it);
}

bool isHiddenRow(const ChatMessageView& view, qsizetype index, const QString& selfId) {
  // An index out of range counts as hidden.
  if (index < 0 || index >= view.size()) return true;
  return cards::isHiddenCardControlMessage(view.messages.at(index), selfId) ||
         view.cardStates.hidden.contains(index);
}

ChatMessageView buildChatMessageView(const QList<im::MessageModel>& messages, const QString& selfId,
                                     cards::ChatCardStateResolver& resolver) {
  ChatMessageView view;
  if (messages.isEmpty()) {
    resolver.reset();
    return view;
  }
  const qsizetype n = messages.size();
  view.messages = messages;
  view.cardStates = resolver.resolve(messages, selfId);

  view.previousShownIndex.fill(-1, n);
  qsizetype shown = -1;
  // Rows bubble, hidden, bubble, type 3, bubble give -1, -1, 0, -1, -1.
  for (qsizetype j = 0; j < n; ++j) {
    if (isHiddenRow(view, j, selfId)) continue;
    if (messages.at(j).msgType == 3) {
      shown = -1; // a note ends the sender group
      continue;
    }
    view.previousShownIndex[j] = shown;
    shown = j;
  }

  view.answeredLater.fill(false, n);
  view.indexByKey.reserve(n);
  view.indexById.reserve(2 * n);
  bool answered = false;
  // Backwards, so the lower index overwrites a duplicate.
  for (qsizetype j = n - 1; j >= 0; --j) {
    const im::MessageModel& m = messages.at(j);
    view.indexByKey.insert(im::messageIdentityKey(m), j);
    const QString msgId = text::trimmed(m.msgId);
    if (!msgId.isEmpty()) view.indexById.insert(msgId, j);
    const QString clientId = text::trimmed(m.clientMsgId.value_or(QString()));
    if (!clientId.isEmpty()) view.indexById.insert(clientId, j);
    // Stored before this message itself is counted: sender types 1, 2, 1 give true, false, false.
    view.answeredLater[j] = answered;
    if (m.senderType != 1) answered = true;
  }
  return view;
}

} // namespace yorb::chat
