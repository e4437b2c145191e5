#pragma once

// The state behind a pairing card (whether its code was copied) and behind a voice-call card (its
// automatic accept while the call is fresh).

#include "cards/ChatCardState.h"
#include "records/cards/ChatMessageCards.h"

#include <QSet>
#include <QString>

namespace yorb::cards {

class AgentPairingCardState : public ChatCardState {
  Q_OBJECT
public:
  // Puts plain text on the system clipboard.
  using CopyText = std::function<core::Task<void>(QString)>;

  AgentPairingCardState(ChatAgentPairingCard card, CopyText copy, CardStateClock clock,
                        QObject* parent = nullptr);

  bool copied() const { return copied_; }
  void update(ChatAgentPairingCard card) { card_ = std::move(card); }

  core::Task<void> copyPairingCode();

  // The system clipboard.
  static CopyText systemClipboard();

private:
  ChatAgentPairingCard card_;
  CopyText copy_;
  bool copied_ = false;
};

class CallOwnerCardState : public ChatCardState {
  Q_OBJECT
public:
  using Accept = std::function<core::Task<ChatMessageCardActionResult>()>;

  struct Inputs {
    ChatCallOwnerCard card;
    // The card's message is the user's own.
    bool own = false;
    // The card's message comes from the chat's own agent peer (sender type 2, sender id the
    // private chat's peer id): only such a card starts a call by itself.
    bool fromChatAgent = false;
    Accept accept; // null: the card cannot accept
  };

  // A call card older than this is not accepted by itself.
  static constexpr qint64 kAutoAcceptWindowMs = 90000;

  CallOwnerCardState(Inputs inputs, CardStateClock clock, QObject* parent = nullptr);

  void update(Inputs inputs) { in_ = std::move(inputs); }
  // Once after the first frame that shows the card: accepts a fresh call from the chat's agent,
  // at most once per process for each call. True when it accepted.
  bool autoAcceptRecent();

  // The calls accepted automatically so far ("session_id:ts"); never emptied while the process
  // runs.
  static QSet<QString>& autoAccepted();

private:
  Inputs in_;
  bool tried_ = false;
};

} // namespace yorb::cards
