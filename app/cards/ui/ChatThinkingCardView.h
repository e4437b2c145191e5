#pragma once

// An agent's reasoning text as a card that folds: expanded the whole text, collapsed its last
// line. With the collapse service every thinking card follows one remembered flag; without it
// each card folds on its own, starting expanded.

#include "cards/ui/ChatCardToggleView.h"
#include "records/cards/ChatMessageCards.h"

#include <QPropertyNotifier>

#include <optional>

namespace yorb::core {
class ChatThinkingCollapseService;
}

namespace yorb::cards {

class ChatCardText;

class ChatThinkingCardView : public ChatCardToggleView {
  Q_OBJECT
public:
  ChatThinkingCardView(ChatThinkingCard card, qreal textScale, QWidget* parent = nullptr);

  const ChatThinkingCard& card() const { return card_; }
  bool collapsed() const;
  // Null when the card shows no body.
  ChatCardText* body() const { return body_; }
  ChatCardText* hint() const { return hint_; }

protected:
  QWidget* buildContent() override;
  void toggle() override;

private:
  ChatThinkingCard card_;
  qreal scale_;
  bool ownCollapsed_ = false;
  QPointer<core::ChatThinkingCollapseService> service_;
  std::optional<QPropertyNotifier> notifier_;
  ChatCardText* body_ = nullptr;
  ChatCardText* hint_ = nullptr;
};

} // namespace yorb::cards
