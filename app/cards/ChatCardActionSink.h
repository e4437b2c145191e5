#pragma once

// What a card view on screen may ask of the open chat: act on a card, open what a card points to,
// whether an approval was already answered, and whether the message that carries a card may act
// at all. The chat hands its sink to every card view through the card context, so the message
// list only passes a tap on and never acts itself.

#include "cards/ChatCardManagedInput.h"
#include "core/async/Task.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardAction.h"

#include <QObject>
#include <QString>

#include <optional>

namespace yorb::cards {

class ChatCardStateStore;

class ChatCardActionSink {
public:
  virtual ~ChatCardActionSink() = default;
  virtual core::Task<ChatMessageCardActionResult>
  performCardAction(ChatMessageCardAction action) = 0;
  virtual core::Task<void> openCard(ChatMessageCard card) = 0;
  virtual bool isApprovalSubmitted(const QString& approvalId) const = 0;
  // Only an agent's message carries cards that act; a person's shows them read-only.
  virtual bool cardActsFor(const QString& messageId) const = 0;
  // Whether the message comes from the chat's own agent peer: only such a card may start a call
  // by itself.
  virtual bool cardFromChatAgent(const QString& messageId) const {
    (void)messageId;
    return false;
  }
  // Where the chat keeps the states of its card views; none keeps them per view.
  virtual ChatCardStateStore* cardStates() { return nullptr; }
  // The chat's hold on a text field inside the card of a message, if it keeps one.
  virtual std::optional<ChatCardManagedInput> managedInputFor(const QString& messageId) {
    (void)messageId;
    return std::nullopt;
  }
};

// The sink a card context's action handler is, or null.
inline ChatCardActionSink* cardActionSinkOf(QObject* actionHandler) {
  return dynamic_cast<ChatCardActionSink*>(actionHandler);
}

} // namespace yorb::cards
