#pragma once

// The call-owner card: an agent asks the user for a voice call; the answer button starts the
// chat's agent voice call.

#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

#include <functional>

class QPushButton;

namespace yorb::cards {

class ChatCallOwnerCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  // Without an accept there is no button.
  ChatCallOwnerCardView(const ChatCallOwnerCard& card, bool own, qreal textScale,
                        std::function<void()> accept, QWidget* parent = nullptr);

  QPushButton* acceptButton() const { return accept_; }
  // The agent's name with the request ("Writer asks you for a voice call"), or the request alone
  // without a name, in the interface's language.
  static QString requestText(const ChatCallOwnerCard& card);

private:
  QPushButton* accept_ = nullptr;
};

} // namespace yorb::cards
