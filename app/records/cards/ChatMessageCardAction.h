#pragma once

// What the user did on a card of the open chat, and how it went.

#include "records/cards/ChatMessageCard.h"

#include <QString>

namespace yorb::cards {

struct ChatMessageCardAction {
  ChatMessageCard card;
  // The decision (exec approval), the reply link (question), the open-session link (open-session
  // card) or "accept" (voice-call card).
  QString value;
  // The chat message that carries the card; may be empty.
  QString messageId;
};

// In this order.
enum class ChatMessageCardActionStatus { submitted, ignored, failed };

struct ChatMessageCardActionResult {
  ChatMessageCardActionStatus status = ChatMessageCardActionStatus::ignored;
  // For `failed`, the error text already shown as a toast, or empty; otherwise empty.
  QString message;

  static ChatMessageCardActionResult submitted() {
    return {ChatMessageCardActionStatus::submitted, {}};
  }
  static ChatMessageCardActionResult ignored() {
    return {ChatMessageCardActionStatus::ignored, {}};
  }
  static ChatMessageCardActionResult failed(QString message = {}) {
    return {ChatMessageCardActionStatus::failed, std::move(message)};
  }
  bool operator==(const ChatMessageCardActionResult&) const = default;
};

// Cards whose actions send something in the user's name: an exec decision, a question reply, an
// open-session link or a voice call.
bool isActionableCardType(ChatMessageCardType type);

// An actionable card acts only when an agent (sender type 2) posted it; from anyone else it is
// read-only, so that a person cannot make the user send a command of theirs by tapping it.
// Other cards have no actions to guard.
bool cardActsForSender(ChatMessageCardType type, qint64 senderType);

} // namespace yorb::cards
