/*
 * Turns a position in a widget into events on its top-level window, so that hit testing, popups
 * and the mouse grab take part as they do for a user. Each gesture first resolves the widget and
 * point to a visible window and a point in it; if that fails it warns and returns false with
 * nothing sent. It then sends its events, the wheel and the substitute menu request going to a
 * widget looked up at that point, and processes pending events before returning true. The two
 * queries at the end use the same lookup and send nothing.
 */
#include "UserPointer.h"

#ifdef YORB_TEST_WIDGETS

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/QtTest>

namespace yorb::test {

namespace {

// The out parameters are written before the bounds test, so they can be set even when the result
// is false; callers read them only after true.
bool locate(QWidget* widget, QPoint pos, QWindow** window, QPoint* inWindow) {
  if (!widget) return false;
  QWidget* top = widget->window();
  QWindow* handle = top ? top->windowHandle() : nullptr;
  if (!handle || !handle->isVisible()) return false;
  // QPoint(0, 0) is null too, so the widget's top left corner can't be asked for: in a 100x40
  // widget it means the centre, (49, 19).
  const QPoint at = pos.isNull() ? widget->rect().center() : pos;
  *inWindow = widget->mapTo(top, at);
  *window = handle;
  return top->rect().contains(*inWindow);
}

} // namespace

bool clickAsUser(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) {
    qWarning("clickAsUser: the widget is not in a shown window at that point");
    return false;
  }
  // A popup that is open takes the press, as the window system hands it over.
  QTest::mousePress(window, button, {}, at);
  QTest::mouseRelease(window, button, {}, at);
  QCoreApplication::processEvents();
  return true;
}

namespace {

// Counts the context menu events the window system's pointer brings while it lives.
class ContextMenuWatch : public QObject {
public:
  ContextMenuWatch() { qApp->installEventFilter(this); }
  ~ContextMenuWatch() override { qApp->removeEventFilter(this); }
  int seen = 0;

protected:
  // Installed on the application, so it also sees a menu event that goes to a popup or another
  // window. It returns false to let each event through.
  bool eventFilter(QObject*, QEvent* event) override {
    // One event travels up the parents; count the first delivery only.
    if (event->type() == QEvent::ContextMenu && event != last_) {
      // The address is only compared, never followed, so it may outlive the event.
      last_ = event;
      ++seen;
    }
    return false;
  }

private:
  QEvent* last_ = nullptr;
};

} // namespace

bool rightClickAsUser(QWidget* widget, QPoint pos) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) {
    qWarning("rightClickAsUser: the widget is not in a shown window at that point");
    return false;
  }
  // In place before the press, because a platform may send the menu event on the press or on the
  // release.
  ContextMenuWatch watch;
  QTest::mousePress(window, Qt::RightButton, {}, at);
  QTest::mouseRelease(window, Qt::RightButton, {}, at);
  QCoreApplication::processEvents();
  if (watch.seen == 0) {
    // A platform whose window sent none: the menu request a window system sends with a click.
    QWidget* top = widget->window();
    QWidget* target = top->childAt(at);
    if (!target) target = top;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, target->mapFrom(top, at),
                           top->mapToGlobal(at));
    QApplication::sendEvent(target, &menu);
    QCoreApplication::processEvents();
  }
  return true;
}

bool longPressAsUser(QWidget* widget, QPoint pos, int holdMs) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) {
    qWarning("longPressAsUser: the widget is not in a shown window at that point");
    return false;
  }
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QTest::qWait(holdMs);
  QTest::mouseRelease(window, Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  return true;
}

bool tapAsUser(QWidget* widget, QPoint pos) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) {
    qWarning("tapAsUser: the widget is not in a shown window at that point");
    return false;
  }
  // One touch device is registered on first use and shared by later taps. Each touchEvent()
  // sequence is sent when its temporary ends, so press and release must stay two statements to
  // arrive as two events.
  static QPointingDevice* const screen = QTest::createTouchDevice();
  QTest::touchEvent(window, screen).press(0, at);
  QTest::touchEvent(window, screen).release(0, at);
  QCoreApplication::processEvents();
  return true;
}

bool doubleClickAsUser(QWidget* widget, QPoint pos) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) {
    qWarning("doubleClickAsUser: the widget is not in a shown window at that point");
    return false;
  }
  QTest::mouseDClick(window, Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  return true;
}

bool dragAsUser(QWidget* widget, QPoint from, QPoint to, QWidget* target) {
  QWindow* window = nullptr;
  QPoint start;
  QPoint end;
  QWindow* endWindow = nullptr;
  // One window must hold both ends, since the press, the moves and the release are all sent to it.
  if (!locate(widget, from, &window, &start) ||
      !locate(target ? target : widget, to, &endWindow, &end) || endWindow != window) {
    qWarning("dragAsUser: the points are not in one shown window");
    return false;
  }
  QTest::mousePress(window, Qt::LeftButton, {}, start);
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing keeps rounding from adding up: from (10, 10) to (70, 40) the
    // first move is at (20, 15) and the sixth exactly at the end.
    const QPoint at = start + (end - start) * i / kSteps;
    // A move with the button held: QTest's mouseMove carries no buttons.
    QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     {});
    QCoreApplication::sendEvent(window, &move);
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, end);
  QCoreApplication::processEvents();
  return true;
}

bool wheelAsUser(QWidget* widget, int angleDeltaY, QPoint pos) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) {
    qWarning("wheelAsUser: the widget is not in a shown window at that point");
    return false;
  }
  QWidget* top = widget->window();
  QWidget* target = top->childAt(at);
  if (!target) target = top;
  // A wheel event that a program sends does not travel up to the parents (only the window
  // system's do), so the walk up is done here: a label over a scroll area passes it on.
  QPointF local = target->mapFrom(top, QPointF(at));
  const QPointF global = top->mapToGlobal(QPointF(at));
  for (QWidget* receiver = target; receiver;) {
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, angleDeltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &wheel);
    // QWidget ignores a wheel event it has no use for, so an unaccepted one goes on to the parent,
    // as a new event with the position mapped: (5, 5) in a label placed at (20, 30) becomes (25,
    // 35).
    if (wheel.isAccepted() || receiver->isWindow() ||
        receiver->testAttribute(Qt::WA_NoMousePropagation))
      break;
    local = receiver->mapToParent(local);
    receiver = receiver->parentWidget();
  }
  QCoreApplication::processEvents();
  return true;
}

QWidget* widgetUnderPointer(QWidget* widget, QPoint pos) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) return nullptr;
  return widget->window()->childAt(at);
}

bool pointerReaches(QWidget* widget, QPoint pos) {
  QWidget* under = widgetUnderPointer(widget, pos);
  // A child counts as well: a label inside a card is what lies under the pointer, yet the press is
  // still the card's.
  return under && (under == widget || widget->isAncestorOf(under));
}

} // namespace yorb::test

#endif
