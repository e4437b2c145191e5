#include "chat/ui/SelectableMessageText.h"

#include "chat/ui/MessageTextView.h"

#include <QVBoxLayout>

namespace yorb::chat {

void MessageSelectionNotifier::follow(MessageTextView* text) {
  texts_.append(text);
  connect(text, &MessageTextView::selectionStatusChanged, this,
          &MessageSelectionNotifier::recompute);
}

MessageSelectionStatus MessageSelectionNotifier::status() const {
  MessageSelectionStatus combined = MessageSelectionStatus::none;
  for (const QPointer<MessageTextView>& text : texts_) {
    if (!text) continue;
    const MessageSelectionStatus s = text->selectionStatus();
    if (s == MessageSelectionStatus::uncollapsed) return s;
    if (s == MessageSelectionStatus::collapsed) combined = s;
  }
  return combined;
}

void MessageSelectionNotifier::recompute() {
  const MessageSelectionStatus now = status();
  if (now == last_) return;
  last_ = now;
  emit statusChanged(now);
}

SelectableMessageText::SelectableMessageText(QWidget* child, bool enabled,
                                             std::function<void()> onSelectionCleared,
                                             QWidget* parent)
    : QWidget(parent), child_(child), enabled_(enabled), tracker_(std::move(onSelectionCleared)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child);
  notifier_ = new MessageSelectionNotifier(this);
  for (MessageTextView* text : texts()) {
    text->setSelectable(enabled);
    notifier_->follow(text);
  }
  connect(notifier_, &MessageSelectionNotifier::statusChanged, this,
          [this](MessageSelectionStatus s) { tracker_.statusChanged(s); });
}

QList<MessageTextView*> SelectableMessageText::texts() const {
  QList<MessageTextView*> found = child_->findChildren<MessageTextView*>();
  if (auto* self = qobject_cast<MessageTextView*>(child_)) found.prepend(self);
  return found;
}

void SelectableMessageText::setSelectionEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  for (MessageTextView* text : texts())
    text->setSelectable(enabled);
}

} // namespace yorb::chat
