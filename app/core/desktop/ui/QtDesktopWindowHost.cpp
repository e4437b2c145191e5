/*
 * Carries out the controller's window operations on a QWidget it does not own and watches that
 * widget through an event filter. Close requests, moves and resizes pass through eventFilter() and
 * leave by report(), the first queued and the others after a rest. The widget may be destroyed
 * first; window_ then turns null and the operations check for it.
 */
#include "core/desktop/ui/QtDesktopWindowHost.h"

#include "core/async/Debouncer.h"
#include "core/ui/MainWindowFront.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace yorb::core {

namespace {

// Removes one flag and keeps the rest: a window both minimized and maximized comes back maximized
// when only the minimized flag is cleared.
void clearState(QWidget* window, Qt::WindowState state) {
  window->setWindowState(window->windowState() & ~state);
}

} // namespace

QtDesktopWindowHost::QtDesktopWindowHost(QWidget* window, std::function<void()> endApplication)
    : window_(window), endApplication_(std::move(endApplication)),
      moved_(new Debouncer(
          kWindowRestMs, [this] { report(kWindowEventMoved); }, this)),
      resized_(new Debouncer(
          kWindowRestMs, [this] { report(kWindowEventResized); }, this)) {
  if (!endApplication_) endApplication_ = [] { QCoreApplication::quit(); };
  window->installEventFilter(this);
}

QtDesktopWindowHost::~QtDesktopWindowHost() {
  if (window_) window_->removeEventFilter(this);
}

bool QtDesktopWindowHost::isFullScreen() const {
  return window_ && window_->isFullScreen();
}

void QtDesktopWindowHost::leaveFullScreen() {
  if (window_) clearState(window_, Qt::WindowFullScreen);
}

bool QtDesktopWindowHost::isMaximized() const {
  return window_ && window_->isMaximized();
}

void QtDesktopWindowHost::unmaximize() {
  if (window_) clearState(window_, Qt::WindowMaximized);
}

bool QtDesktopWindowHost::isMinimized() const {
  return window_ && window_->isMinimized();
}

void QtDesktopWindowHost::restore() {
  if (window_) clearState(window_, Qt::WindowMinimized);
}

void QtDesktopWindowHost::setSize(QSizeF size) {
  if (window_) window_->resize(size.toSize());
}

QSizeF QtDesktopWindowHost::size() const {
  return window_ ? QSizeF(window_->size()) : QSizeF();
}

void QtDesktopWindowHost::setMinimumSize(QSizeF size) {
  if (window_) window_->setMinimumSize(size.toSize());
}

// move() and pos() both count a top-level window's frame, so a saved position brings the window
// back to the same place.
void QtDesktopWindowHost::setPosition(QPointF position) {
  if (window_) window_->move(position.toPoint());
}

QPointF QtDesktopWindowHost::position() const {
  return window_ ? QPointF(window_->pos()) : QPointF();
}

Outcome<void> QtDesktopWindowHost::setTitle(const QString& title) {
  if (!window_) return Outcome<void>::failure(QStringLiteral("the main window is gone"));
  window_->setWindowTitle(title);
  return Outcome<void>::success();
}

void QtDesktopWindowHost::show() {
  if (window_) window_->show();
}

void QtDesktopWindowHost::focus() {
  if (window_) bringMainWindowToFront(window_);
}

void QtDesktopWindowHost::hide() {
  if (window_) window_->hide();
}

void QtDesktopWindowHost::close() {
  // QWidget::close() returns false when the close event is refused, as it is while the guard is
  // on; the application then keeps running. A widget already gone counts as closed.
  if (window_ && !window_->close()) return;
  endApplication_();
}

void QtDesktopWindowHost::destroy() {
  // Hiding sends no close event, so the guard has no say here.
  if (window_) window_->hide();
  endApplication_();
}

void QtDesktopWindowHost::report(const char* event) {
  if (listener_) listener_(QString::fromLatin1(event));
}

bool QtDesktopWindowHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
  case QEvent::Close:
    if (!preventClose_) return false;
    // The filter keeps the event from the widget, and a close event starts out accepted; without
    // ignore() the window would close anyway.
    event->ignore();
    // Answered after this event: the answer may close the window, which must not happen inside
    // the close event that was just refused.
    QMetaObject::invokeMethod(
        this, [this] { report(kWindowEventClose); }, Qt::QueuedConnection);
    return true;
  case QEvent::Move:
    moved_->schedule();
    return false;
  case QEvent::Resize:
    resized_->schedule();
    return false;
  default:
    return false;
  }
}

} // namespace yorb::core
