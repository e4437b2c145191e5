#pragma once

// The pairing card: the code an agent host shows for pairing, large and monospaced, the command
// that completes the pairing, and a copy button that keeps saying it copied once it did.

#include "cards/AgentPairingCardState.h"
#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

#include <QPointer>

class QPushButton;

namespace yorb::cards {

class ChatAgentPairingCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  // Without a state the code shows without a copy button.
  ChatAgentPairingCardView(const ChatAgentPairingCard& card, bool own, qreal textScale,
                           QPointer<AgentPairingCardState> state, QWidget* parent = nullptr);

  QPushButton* copyButton() const { return copy_; }
  // The command line as shown: the label, ": " and the hint verbatim.
  static QString commandLine(const ChatAgentPairingCard& card);

private:
  void follow();

  QPointer<AgentPairingCardState> state_;
  QPushButton* copy_ = nullptr;
};

} // namespace yorb::cards
