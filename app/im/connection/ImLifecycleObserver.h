#pragma once

// What the chat service does when the application moves between foreground and background, and
// what counts as such a move on the desktop: a main window shown again after it was hidden or
// minimised is "resumed", hiding or minimising it is "hidden". A change of focus is not a lifecycle
// change at all, so it never sends re_auth or cuts a handshake that is under way.

#include "core/enums/EnumText.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::im {

YORB_ENUM(AppLifecycleState, detached, resumed, inactive, hidden, paused)

// Every lifecycle change the observer sees, for the others that follow them (open chats).
class AppLifecycleEvents : public QObject {
  Q_OBJECT
public:
  static AppLifecycleEvents& instance();

Q_SIGNALS:
  void changed(yorb::im::AppLifecycleState state);
};

class ImLifecycleObserver {
public:
  // Finds the chat service in the registry at each change; it may be absent.
  explicit ImLifecycleObserver(core::ServiceRegistry& registry) : registry_(registry) {}

  void onLifecycleChanged(AppLifecycleState state);

private:
  core::ServiceRegistry& registry_;
};

// The lifecycle change a window's move from one visibility to another means, if any.
std::optional<AppLifecycleState> lifecycleForVisibility(QWindow::Visibility from,
                                                        QWindow::Visibility to);

// Feeds the visibility changes of one window to an observer.
class ImWindowLifecycleWatcher : public QObject {
public:
  ImWindowLifecycleWatcher(QWindow* window, ImLifecycleObserver& observer);

private:
  QPointer<QWindow> window_;
  ImLifecycleObserver& observer_;
  QWindow::Visibility visibility_;
};

} // namespace yorb::im
