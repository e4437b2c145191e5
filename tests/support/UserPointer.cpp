#include "UserPointer.h"

#ifdef YORB_TEST_WIDGETS

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest/QtTest>

namespace yorb::test {

namespace {

bool locate(QWidget* widget, QPoint pos, QWindow** window, QPoint* inWindow) {
  if (!widget) return false;
  QWidget* top = widget->window();
  QWindow* handle = top ? top->windowHandle() : nullptr;
  if (!handle || !handle->isVisible()) return false;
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

QWidget* widgetUnderPointer(QWidget* widget, QPoint pos) {
  QWindow* window = nullptr;
  QPoint at;
  if (!locate(widget, pos, &window, &at)) return nullptr;
  return widget->window()->childAt(at);
}

bool pointerReaches(QWidget* widget, QPoint pos) {
  QWidget* under = widgetUnderPointer(widget, pos);
  return under && (under == widget || widget->isAncestorOf(under));
}

} // namespace yorb::test

#endif
