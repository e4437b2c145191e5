#include "UserPointer.h"

#ifdef YORB_TEST_WIDGETS

#include <QApplication>
#include <QWheelEvent>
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

bool dragAsUser(QWidget* widget, QPoint from, QPoint to, int steps) {
  QWindow* window = nullptr;
  QPoint start;
  QPoint end;
  if (!locate(widget, from, &window, &start) || !locate(widget, to, &window, &end)) {
    qWarning("dragAsUser: the drag does not lie in a shown window");
    return false;
  }
  QTest::mousePress(window, Qt::LeftButton, {}, start);
  const int n = steps < 1 ? 1 : steps;
  for (int i = 1; i <= n; ++i)
    QTest::mouseMove(window, start + (end - start) * i / n);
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
  const QPointF local = target->mapFrom(top, QPointF(at));
  QWheelEvent wheel(local, top->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angleDeltaY),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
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
