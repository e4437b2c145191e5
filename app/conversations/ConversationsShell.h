#pragma once

// What the conversations tab needs of the shell that holds it: which home tab shows, and the
// requests to scroll to the first unread conversation, and the agent toolbar switch. The home shell
// implements it.

#include <QBindable>

class QObject;

namespace yorb::conversations {

class ConversationsShell {
public:
  virtual ~ConversationsShell() = default;
  // The shell as an object, so the tab can tell when it is gone.
  virtual QObject* shellObject() = 0;
  virtual QBindable<int> bindableCurrentTabIndex() = 0;
  virtual QBindable<qint64> bindableScrollToUnreadRequests() = 0;
  // Whether the shell shows its agent strip; a shell without one gives an invalid bindable.
  virtual QBindable<bool> bindableAgentToolbarVisible() { return {}; }
};

} // namespace yorb::conversations
