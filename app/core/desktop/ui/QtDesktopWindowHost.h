#pragma once

// The desktop window host over the host program's main window. A close request while the guard
// is on is refused and reported as "close"; moves and resizes are reported once the window has
// rested for a moment (Qt reports every step of a drag), as "moved" and "resized".

#include "core/desktop/DesktopWindowHost.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace yorb::core {

class Debouncer;

// How long a window must rest after a move or a resize before it is reported.
inline constexpr int kWindowRestMs = 400;

class QtDesktopWindowHost : public QObject, public DesktopWindowHost {
  Q_OBJECT
public:
  // `endApplication` ends the event loop (QCoreApplication::quit unless given).
  explicit QtDesktopWindowHost(QWidget* window, std::function<void()> endApplication = {});
  ~QtDesktopWindowHost() override;

  bool isFullScreen() const override;
  void leaveFullScreen() override;
  bool isMaximized() const override;
  void unmaximize() override;
  bool isMinimized() const override;
  void restore() override;
  void setSize(QSizeF size) override;
  QSizeF size() const override;
  void setMinimumSize(QSizeF size) override;
  void setPosition(QPointF position) override;
  QPointF position() const override;
  // The window manager places a new window itself (usually centred); a position of our own would
  // be a guess about its frame and panels.
  void center() override {}
  Outcome<void> setTitle(const QString& title) override;
  void setPreventClose(bool prevent) override { preventClose_ = prevent; }
  void setEventListener(EventListener listener) override { listener_ = std::move(listener); }
  void show() override;
  void focus() override;
  void hide() override;
  // Closes the window and, once it has closed, ends the event loop like destroy(): the host
  // keeps running without windows only for the tray, which a hide() is for.
  void close() override;
  // Hides the window and ends the event loop: the host program returns and the process ends.
  void destroy() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void report(const char* event);

  QPointer<QWidget> window_;
  EventListener listener_;
  std::function<void()> endApplication_;
  bool preventClose_ = false;
  Debouncer* moved_;
  Debouncer* resized_;
};

} // namespace yorb::core
