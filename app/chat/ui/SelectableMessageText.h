#pragma once

// Makes one piece of message content selectable: every message text inside it takes the mouse
// selection, the selection status is followed, and the owner hears when a selection that held
// text was cleared. Each message has its own wrapper, so a copy never takes a neighbour's text.
// Disabled, the wrapper shows its child as it is, with no selection and no menu.

#include "chat/MessageSelectionTracker.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace yorb::chat {

class MessageTextView;

// The selection listener of one wrapper: the combined status of the texts it follows.
class MessageSelectionNotifier : public QObject {
  Q_OBJECT
public:
  explicit MessageSelectionNotifier(QObject* parent = nullptr) : QObject(parent) {}

  void follow(MessageTextView* text);
  // Rich content: one selection across all its flows.
  void follow(richtext::ChatTextSelectionArea* area);
  MessageSelectionStatus status() const;

Q_SIGNALS:
  void statusChanged(yorb::chat::MessageSelectionStatus status);

private:
  void recompute();

  QList<QPointer<MessageTextView>> texts_;
  QList<QPointer<richtext::ChatTextSelectionArea>> areas_;
  MessageSelectionStatus last_ = MessageSelectionStatus::none;
};

class SelectableMessageText : public QWidget {
  Q_OBJECT
public:
  SelectableMessageText(QWidget* child, bool enabled, std::function<void()> onSelectionCleared,
                        QWidget* parent = nullptr);
  // Builds the child already inside the wrapper: a subtree moved into a new parent has its
  // style handed down again, widget by widget, which costs more than building it in place.
  static SelectableMessageText* wrapping(const std::function<QWidget*(QWidget* parent)>& makeChild,
                                         bool enabled, std::function<void()> onSelectionCleared,
                                         QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  bool isSelectionEnabled() const { return enabled_; }
  // Turns selection on or off for the texts inside (off clears what is selected).
  void setSelectionEnabled(bool enabled);
  MessageSelectionNotifier* notifier() const { return notifier_; }
  // The selected text, empty when none.
  QString selectedText() const;
  // The texts inside show no menu of their own and pass the right click on to the message.
  void handContextMenuOn();
  // The selection over rich content (a rendered Markdown body); none for plain texts.
  richtext::ChatTextSelectionArea* area() const { return area_; }
  const MessageSelectionTracker& tracker() const { return tracker_; }

private:
  SelectableMessageText(bool enabled, std::function<void()> onSelectionCleared, QWidget* parent);
  void adopt(QWidget* child);
  QList<MessageTextView*> texts() const;

  QWidget* child_ = nullptr;
  bool enabled_;
  MessageSelectionNotifier* notifier_ = nullptr;
  richtext::ChatTextSelectionArea* area_ = nullptr;
  MessageSelectionTracker tracker_;
};

} // namespace yorb::chat
