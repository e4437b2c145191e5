/*
 * Decides from a card's type and its sender's type whether the card may act; a kind not listed in
 * the switch counts as having no actions.
 */
#include "records/cards/ChatMessageCardAction.h"

namespace yorb::cards {

bool isActionableCardType(ChatMessageCardType type) {
  switch (type) {
  case ChatMessageCardType::execApproval:
  case ChatMessageCardType::agentQuestion:
  case ChatMessageCardType::agentOpenSession:
  case ChatMessageCardType::callOwner:
    return true;
  default:
    return false;
  }
}

bool cardActsForSender(ChatMessageCardType type, qint64 senderType) {
  return !isActionableCardType(type) || senderType == 2;
}

} // namespace yorb::cards
