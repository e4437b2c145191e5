#pragma once

// What a card view on screen may ask of the open chat: act on a card, open what a card points to,
// whether an approval was already answered, and whether the message that carries a card may act
// at all. The chat hands its sink to every card view through the card context, so the message
// list only passes a tap on and never acts itself.

#include "core/async/Task.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardAction.h"

#include <QObject>
#include <QString>

namespace yorb::cards {

class ChatCardActionSink {
public:
  virtual ~ChatCardActionSink() = default;
  virtual core::Task<ChatMessageCardActionResult>
  performCardAction(ChatMessageCardAction action) = 0;
  virtual core::Task<void> openCard(ChatMessageCard card) = 0;
  virtual bool isApprovalSubmitted(const QString& approvalId) const = 0;
  // Only an agent's message carries cards that act; a person's shows them read-only.
  virtual bool cardActsFor(const QString& messageId) const = 0;
};

// The sink a card context's action handler is, or null.
inline ChatCardActionSink* cardActionSinkOf(QObject* actionHandler) {
  return dynamic_cast<ChatCardActionSink*>(actionHandler);
}

} // namespace yorb::cards
