/*
 * Puts one child widget in a margin-free layout and merges the selection states of the texts in it
 * into a single status. Text views found in the child are followed one by one; a child without any
 * gets one selection area instead, so a wrapper uses one way or the other. A change in a followed
 * source leads to a fresh merge, and a status that differs from the last goes on to the tracker,
 * which was given the owner's callback. The child has to be adopted before the other methods run,
 * since they read it unchecked.
 */
#include "chat/ui/SelectableMessageText.h"

#include "chat/ui/MessageTextView.h"

#include <QStringList>
#include <QVBoxLayout>

namespace yorb::chat {

void MessageSelectionNotifier::follow(MessageTextView* text) {
  texts_.append(text);
  connect(text, &MessageTextView::selectionStatusChanged, this,
          &MessageSelectionNotifier::recompute);
}

void MessageSelectionNotifier::follow(richtext::ChatTextSelectionArea* area) {
  areas_.append(area);
  connect(area, &richtext::ChatTextSelectionArea::statusChanged, this,
          &MessageSelectionNotifier::recompute);
}

// The strongest state wins: one uncollapsed source ends the search, and a collapsed one outranks
// none. States none, collapsed, none give collapsed. Sources that were destroyed have a null
// pointer and are skipped.
MessageSelectionStatus MessageSelectionNotifier::status() const {
  MessageSelectionStatus combined = MessageSelectionStatus::none;
  for (const QPointer<richtext::ChatTextSelectionArea>& area : areas_) {
    if (!area) continue;
    const richtext::TextSelectionStatus s = area->status();
    if (s == richtext::TextSelectionStatus::uncollapsed) return MessageSelectionStatus::uncollapsed;
    if (s == richtext::TextSelectionStatus::collapsed) combined = MessageSelectionStatus::collapsed;
  }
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
  // A source may change without changing the merged status, for example when one text collapses
  // while another still holds a selection; listeners then hear nothing.
  if (now == last_) return;
  last_ = now;
  emit statusChanged(now);
}

SelectableMessageText::SelectableMessageText(QWidget* child, bool enabled,
                                             std::function<void()> onSelectionCleared,
                                             QWidget* parent)
    : SelectableMessageText(enabled, std::move(onSelectionCleared), parent) {
  adopt(child);
}

SelectableMessageText::SelectableMessageText(bool enabled, std::function<void()> onSelectionCleared,
                                             QWidget* parent)
    : QWidget(parent), enabled_(enabled), tracker_(std::move(onSelectionCleared)) {}

SelectableMessageText*
SelectableMessageText::wrapping(const std::function<QWidget*(QWidget* parent)>& makeChild,
                                bool enabled, std::function<void()> onSelectionCleared,
                                QWidget* parent) {
  auto* wrapper = new SelectableMessageText(enabled, std::move(onSelectionCleared), parent);
  // The wrapper has to exist first, as it is the parent the child is built with.
  wrapper->adopt(makeChild(wrapper));
  return wrapper;
}

void SelectableMessageText::adopt(QWidget* child) {
  child_ = child;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child);
  notifier_ = new MessageSelectionNotifier(this);
  // The search runs once here, so the child must already hold its texts; one added later is not
  // followed.
  const QList<MessageTextView*> plain = texts();
  for (MessageTextView* text : plain) {
    text->setSelectable(enabled_);
    notifier_->follow(text);
  }
  // Rich content lays its text out in flows of its own: one selection runs across them.
  if (plain.isEmpty()) {
    area_ = new richtext::ChatTextSelectionArea(child, enabled_);
    notifier_->follow(area_);
  }
  connect(notifier_, &MessageSelectionNotifier::statusChanged, this,
          [this](MessageSelectionStatus s) { tracker_.statusChanged(s); });
}

// findChildren looks at descendants only, so the child is tested separately and put first when it
// is a text view itself.
QList<MessageTextView*> SelectableMessageText::texts() const {
  QList<MessageTextView*> found = child_->findChildren<MessageTextView*>();
  if (auto* self = qobject_cast<MessageTextView*>(child_)) found.prepend(self);
  return found;
}

QString SelectableMessageText::selectedText() const {
  if (!enabled_) return {};
  if (area_) return area_->selectedText();
  // Texts with nothing selected are left out, so "a", "" and "b" give two lines with no blank one
  // between.
  QStringList parts;
  for (MessageTextView* text : texts())
    if (const QString part = text->selectedText(); !part.isEmpty()) parts << part;
  return parts.join(u'\n');
}

void SelectableMessageText::handContextMenuOn() {
  for (MessageTextView* text : texts())
    text->setContextMenuHandedOn(true);
  if (area_) area_->setContextMenuHandedOn(true);
}

void SelectableMessageText::setSelectionEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  for (MessageTextView* text : texts())
    text->setSelectable(enabled);
  if (area_) area_->setEnabled(enabled);
}

} // namespace yorb::chat
