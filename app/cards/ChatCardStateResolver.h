#pragma once

#include "records/cards/ChatMessageCard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::im {
struct MessageModel;
}

namespace yorb::cards {

// How the chat list shows its cards: the card to show at a message index in place of the one
// parsed from its text, and the indexes whose content went into an earlier card.
struct ChatCardOverrides {
  QHash<qsizetype, ChatMessageCard> replacements;
  QSet<qsizetype> hidden;

  bool isEmpty() const { return replacements.isEmpty() && hidden.isEmpty(); }
  const ChatMessageCard* replacementAt(qsizetype index) const {
    const auto it = replacements.constFind(index);
    return it == replacements.cend() ? nullptr : &*it;
  }
};

// Merges the follow-up messages of cards into the cards they follow, over the open chat's list
// (oldest first): exec statuses into their approval, replies and statuses into their question,
// open-session links and statuses into their open-session card, and runs of one agent's tool
// executions into a group. Statuses count only when an agent sent them. Control messages are
// not in the hidden set; the list leaves them out with isHiddenCardControlMessage.
//
// Keeps the cards parsed from the list, by message key, so each text is parsed once.
class ChatCardStateResolver {
public:
  ChatCardOverrides resolve(const QList<im::MessageModel>& messages, QStringView selfId);
  void reset() { cache_.clear(); }
  qsizetype cachedCount() const { return cache_.size(); }

private:
  struct Parsed {
    QString text;
    std::optional<ChatMessageCard> card;
  };
  using Cards = QList<std::optional<ChatMessageCard>>;

  Cards parseAll(const QList<im::MessageModel>& messages);

  QHash<QString, Parsed> cache_;
};

} // namespace yorb::cards
