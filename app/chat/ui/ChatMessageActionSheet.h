#pragma once

// The bottom sheet of actions on one message: copy of the selected text (when some is), forward,
// select multiple, copy, reply and revoke (each only when its flag is set), a divider and cancel.
// Choosing an entry closes the sheet with that action; cancel and dismissal close it with none. A
// long press on forward runs its own callback and leaves the sheet open.

#include "chat/ChatMessageActionUi.h"
#include "core/async/Task.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::chat {

class ChatMessageActionSheet : public QWidget {
  Q_OBJECT
public:
  ChatMessageActionSheet(ChatMessageMenuFlags flags, std::function<void()> onForwardLongPress,
                         QWidget* parent = nullptr);

  // The entries in their order (cancel last), for tests.
  QList<QWidget*> entries() const { return entries_; }

Q_SIGNALS:
  // None for cancel.
  void chosen(std::optional<ChatMessageMenuAction> action);

private:
  QList<QWidget*> entries_;
};

// showMessageActionMenu: shows the sheet over `context`'s window and gives the chosen action.
core::Task<std::optional<ChatMessageMenuAction>>
showMessageActionMenu(const QWidget* context, ChatMessageMenuFlags flags,
                      std::function<void()> onForwardLongPress);

} // namespace yorb::chat
