#pragma once

// One tool call of an agent: its summary, and its details behind a tap when it has any; and a
// run of such calls as one group card that shows its last call until expanded into a numbered
// list. Both start collapsed and fold on their own.

#include "cards/ui/ChatCardToggleView.h"
#include "records/cards/ChatMessageCards.h"

namespace yorb::cards {

class ChatCardText;
class ChatCardLabeledBlock;
class ChatCardCountBadge;
class ChatCardNumberedList;

class ChatToolExecutionCardView : public ChatCardToggleView {
  Q_OBJECT
public:
  ChatToolExecutionCardView(ChatToolExecutionCard card, bool own, qreal textScale,
                            QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  ChatCardText* summary() const { return summary_; }
  ChatCardText* hint() const { return hint_; }
  ChatCardLabeledBlock* details() const { return details_; }

protected:
  QWidget* buildContent() override;
  void toggle() override;

private:
  ChatToolExecutionCard card_;
  qreal scale_;
  bool expanded_ = false;
  ChatCardText* summary_ = nullptr;
  ChatCardText* hint_ = nullptr;
  ChatCardLabeledBlock* details_ = nullptr;
};

class ChatToolExecutionGroupCardView : public ChatCardToggleView {
  Q_OBJECT
public:
  ChatToolExecutionGroupCardView(ChatToolExecutionGroupCard card, bool own, qreal textScale,
                                 QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  ChatCardCountBadge* count() const { return count_; }
  // The collapsed line; null while expanded.
  ChatCardText* lastSummary() const { return last_; }
  // Null while collapsed.
  ChatCardNumberedList* list() const { return list_; }

protected:
  QWidget* buildContent() override;
  void toggle() override;

private:
  ChatToolExecutionGroupCard card_;
  qreal scale_;
  bool expanded_ = false;
  ChatCardCountBadge* count_ = nullptr;
  ChatCardText* last_ = nullptr;
  ChatCardNumberedList* list_ = nullptr;
};

} // namespace yorb::cards
