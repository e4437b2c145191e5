#pragma once

// The main window as the desktop controller drives it: the window manager's operations on one
// window. The application's implementation works on the host's main window (ui/); tests hand in a
// fake that records what was done.

#include "core/async/Outcome.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

namespace yorb::core {

// Window events by name. "close" arrives for a close request while the close guard is on (the
// window stays); "moved" and "resized" once a move or a resize has come to rest. Other names
// (focus, blur, ...) may arrive and mean nothing to the controller.
inline constexpr const char* kWindowEventClose = "close";
inline constexpr const char* kWindowEventMoved = "moved";
inline constexpr const char* kWindowEventResized = "resized";

class DesktopWindowHost {
public:
  using EventListener = std::function<void(const QString& event)>;

  virtual ~DesktopWindowHost() = default;

  virtual bool isFullScreen() const = 0;
  virtual void leaveFullScreen() = 0;
  virtual bool isMaximized() const = 0;
  virtual void unmaximize() = 0;
  virtual bool isMinimized() const = 0;
  virtual void restore() = 0;

  // Logical pixels; the size is that of the window's content.
  virtual void setSize(QSizeF size) = 0;
  virtual QSizeF size() const = 0;
  virtual void setMinimumSize(QSizeF size) = 0;
  virtual void setPosition(QPointF position) = 0;
  virtual QPointF position() const = 0;
  // Places the window in the middle of its screen.
  virtual void center() = 0;
  virtual Outcome<void> setTitle(const QString& title) = 0;

  // With the guard on, a close request does not close the window; it arrives as "close".
  virtual void setPreventClose(bool prevent) = 0;
  virtual void setEventListener(EventListener listener) = 0;

  virtual void show() = 0;
  virtual void focus() = 0;
  virtual void hide() = 0;
  // Closes the main window, which ends the application (hide() is how it stays in the tray).
  virtual void close() = 0;
  // Destroys the main window, which ends the application.
  virtual void destroy() = 0;
};

} // namespace yorb::core
