#pragma once

// The derived view of the open message list that the chat list, its rows and the selection read:
// built once per change of the list, so rows look things up instead of scanning the messages.

#include "cards/ChatCardStateResolver.h"
#include "records/MessageModel.h"

#include <QHash>
#include <QList>
#include <QString>

namespace yorb::chat {

struct ChatMessageView {
  QList<im::MessageModel> messages; // oldest first
  cards::ChatCardOverrides cardStates;
  // The closest earlier message shown as a bubble, -1 when none (and for entries that are no
  // bubbles themselves).
  QList<qsizetype> previousShownIndex;
  QHash<QString, qsizetype> indexByKey; // message identity key -> index (the lower one wins)
  // Trimmed message id and client message id -> index (the lower one wins).
  QHash<QString, qsizetype> indexById;
  // A later message has a sender type other than 1.
  QList<bool> answeredLater;

  bool isEmpty() const { return messages.isEmpty(); }
  qsizetype size() const { return messages.size(); }
  const im::MessageModel* messageById(const QString& id) const;
};

// Builds the view; an empty list gives the empty view and resets the resolver.
ChatMessageView buildChatMessageView(const QList<im::MessageModel>& messages, const QString& selfId,
                                     cards::ChatCardStateResolver& resolver);

// The list never shows these rows: control messages of cards (from agents or the user's own
// clients) and the messages merged into an earlier card.
bool isHiddenRow(const ChatMessageView& view, qsizetype index, const QString& selfId);

} // namespace yorb::chat
